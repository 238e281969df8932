/*
 * Adds artwork and an artist line to the browser row. setData fills both from the song node,
 * titleFrame moves the title into the upper half when there is an artist, and layoutSubviews
 * places the two views after the base row. The artist text must be set before layout, because
 * titleFrame chooses the title's height by it.
 */
#include "Common/Views/SoundBrowser/DVItunesTrackCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"

#include <algorithm>

namespace {

constexpr double kArtworkX = 8;

} // namespace

DVItunesTrackCell::DVItunesTrackCell(std::string reuseIdentifier)
    : DVSoundBrowserCell(std::move(reuseIdentifier)), m_artworkImageView(ui::make<ui::ImageView>()),
      m_artistLabel(ui::make<ui::Label>())
{
    m_artworkImageView->layer().cornerRadius = 2;
    m_artworkImageView->layerChanged();
    m_artworkImageView->setClipsToBounds(true);
    m_artworkImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_artistLabel->setFont(ui::Font::named("HelveticaNeue", 12));
    m_artistLabel->setTextColor(ui::Color::fromWhite(1, 0.5));
    // Over the album icon, which shows through while a song has no artwork.
    contentView().insertSubview(m_artworkImageView, icoImageView(), ui::Order::Above);
    contentView().addSubview(m_artistLabel);
}

void DVItunesTrackCell::setData(const DVNodePtr& node)
{
    // Compared while data() still gives the previous node; an unchanged node keeps its artwork and
    // artist.
    const bool changed = node != data();
    DVSoundBrowserCell::setData(node);
    if (!changed) return;
    // Cleared first, so the early returns below leave a re-used row without the previous song's
    // artwork and artist.
    m_artworkImageView->setImage(nullptr);
    m_artistLabel->setText({});
    if (!node || node->isFolder() || node->itemCategory() != DVBrowserItemCategoryMediaSong) return;
    const auto* song = dynamic_cast<const DViTunesSongData*>(node.get());
    if (!song) return;
    m_artworkImageView->setImage(song->artworkImageWithSize(kArtworkSide, kArtworkSide));
    UILabelDVAdditional::setTextWithKern(*m_artistLabel, song->artist(), kTitleKern);
}

ui::Rect DVItunesTrackCell::titleFrame(double left, double right) const
{
    // A song without an artist keeps its title in the middle of the row.
    if (m_artistLabel->text().empty()) return DVSoundBrowserCell::titleFrame(left, right);
    // In a row 44 high, half is 22: the title takes 2 to 22 and the artist 22 to 42.
    const double half = bounds().height() / 2;
    return {left, 2, std::max(0.0, right - left), half - 2};
}

void DVItunesTrackCell::layoutSubviews()
{
    DVSoundBrowserCell::layoutSubviews();
    const double height = contentView().bounds().height();
    m_artworkImageView->setFrame({kArtworkX, (height - kArtworkSide) / 2, kArtworkSide, kArtworkSide});
    // Read after the base layout, so the artist shares the title's final left edge and width.
    const ui::Rect title = titleLabel().frame();
    m_artistLabel->setFrame({title.minX(), height / 2, title.width(), height / 2 - 2});
}
