/*
 * A grid cell that shows a node's title until its artwork is supplied, then the artwork over a
 * soft shadow. configure puts the cell back to the title state, and setExpansionImage must follow
 * it, since configure clears the image. The shadow is drawn once per item size and screen scale,
 * cut into four strips and shared by the cells; layoutSubviews hands the strips to the image
 * views.
 */
#include "Common/Views/SoundBrowser/DVExpansionCell.h"

#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

DVExpansionCell::DVExpansionCell(std::string reuseIdentifier, ui::Rect frame)
    : ui::CollectionViewCell(std::move(reuseIdentifier), frame),
      m_expansionImageView(ui::make<ui::ImageView>()), m_highlightView(ui::make<ui::View>()),
      m_shadowView(ui::make<ui::View>()), m_titleLabel(ui::make<ui::Label>())
{
    // The artwork arrives with its rounded corners and black edge drawn in (see the grid's loader): a
    // masked, bordered layer would cost every frame what the worker does once.
    m_expansionImageView->setContentMode(ui::ContentMode::ScaleAspectFit);

    // One view for each strip, filled by index in the order shadowPieces returns them: top,
    // bottom, left, right.
    for (int i = 0; i < 4; ++i) {
        m_shadowPieces.push_back(ui::make<ui::ImageView>());
        m_shadowView->addSubview(m_shadowPieces.back());
    }
    m_shadowView->setHidden(true);

    m_highlightView->setBackgroundColor(ui::Color::fromWhite(0, 0.5));
    m_highlightView->layer().cornerRadius = kCornerRadius;
    m_highlightView->layerChanged();
    m_highlightView->setHidden(true);

    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", 14));
    m_titleLabel->setTextColor(ui::Color::fromWhite(1, 0.7));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);

    // Later subviews lie on top, so the order puts the shadow at the back and the highlight over
    // the artwork.
    for (const ui::Ref<ui::View>& view : std::initializer_list<ui::Ref<ui::View>>{
             m_shadowView, m_titleLabel, m_expansionImageView, m_highlightView})
        contentView().addSubview(view);
    layer().shouldRasterize = true;
    layerChanged();
    // The shadow view reaches kShadowPad beyond the bounds on each side, and clipping would cut it
    // off.
    setClipsToBounds(false);
}

// Dropping the old image keeps a reused cell from showing the previous node's artwork while the
// new one is on its way. A null node gives an empty title.
void DVExpansionCell::configure(const DVNodePtr& node)
{
    m_node = node;
    m_expansionImageView->setImage(nullptr);
    m_expansionImageView->setHidden(true);
    m_shadowView->setHidden(true);
    m_titleLabel->setText(node ? node->title() : std::string());
    m_titleLabel->setHidden(false);
    accessibilityLabel = node ? node->title() : std::string();
}

// Expects a loaded image, because the title is hidden whatever is passed.
void DVExpansionCell::setExpansionImage(const ui::Ref<ui::Image>& image)
{
    m_expansionImageView->setImage(image);
    m_expansionImageView->setHidden(false);
    m_shadowView->setHidden(false);
    m_titleLabel->setHidden(true);
}

void DVExpansionCell::setHighlighted(bool highlighted)
{
    ui::CollectionViewCell::setHighlighted(highlighted);
    m_highlightView->setHidden(!highlighted);
    // The shadow only goes with shown artwork.
    m_shadowView->setHidden(highlighted || m_expansionImageView->isHidden());
}

void DVExpansionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect all = contentView().bounds();
    for (ui::View* view : std::initializer_list<ui::View*>{m_expansionImageView.get(), m_highlightView.get()})
        view->setFrame(all);
    m_titleLabel->setFrame(all.insetBy(6, 6));
    m_shadowView->setFrame(all.insetBy(-kShadowPad, -kShadowPad));
    // The strips depend on the item size, so a layout pass at the same size can keep them.
    if (m_shadowSize == all.size) return;
    m_shadowSize = all.size;
    const std::vector<ShadowPiece>& pieces = shadowPieces(all.size);
    for (std::size_t i = 0; i < m_shadowPieces.size() && i < pieces.size(); ++i) {
        m_shadowPieces[i]->setFrame(pieces[i].frame);
        m_shadowPieces[i]->setImage(pieces[i].image);
    }
}

const std::vector<DVExpansionCell::ShadowPiece>& DVExpansionCell::shadowPieces(ui::Size itemSize)
{
    // One set per item size and screen scale; a grid has one item size per device.
    static std::map<std::tuple<double, double, double>, std::vector<ShadowPiece>> drawn;
    // The lookup creates an empty entry on first use, and empty means not drawn yet. Adding other
    // sizes later does not move a map's values, so the returned reference stays valid.
    std::vector<ShadowPiece>& pieces = drawn[{itemSize.width, itemSize.height, ui::Screen::main().scale}];
    if (!pieces.empty()) return pieces;
    const ui::Size padded{itemSize.width + 2 * kShadowPad, itemSize.height + 2 * kShadowPad};
    ui::ImageContext whole(padded, false);
    // Black at half strength, 1 point down, a 4-point radius, under a rounded rectangle of the item.
    whole.context().setShadow({0, 1}, 4, ui::Color::black().withAlpha(0.5));
    whole.context().setFillColor(ui::Color::black());
    whole.context().fill(
        ui::Path::roundedRect({kShadowPad, kShadowPad, itemSize.width, itemSize.height}, kCornerRadius));
    const ui::Ref<ui::Image> shadow = whole.image();
    // The strips reach past the rounded corners, which the artwork does not cover.
    const double band = std::min({kShadowPad + kCornerRadius, padded.width / 2, padded.height / 2});
    // The strips meet without overlapping, as a doubled area would look darker. With a padded
    // height of 120 and a band of 20, the top covers 0 to 20, the sides 20 to 100 and the bottom
    // 100 to 120. The middle is left out.
    const ui::Rect strips[] = {
        {0, 0, padded.width, band},
        {0, padded.height - band, padded.width, band},
        {0, band, band, padded.height - 2 * band},
        {padded.width - band, band, band, padded.height - 2 * band},
    };
    for (const ui::Rect& strip : strips) {
        ui::ImageContext piece(strip.size, false);
        // Shifting the whole picture by minus the strip's origin brings that part to the corner of
        // the small context: a strip at y = 100 draws the picture at y = -100, and what falls
        // outside is cut off.
        piece.context().drawImage(*shadow, {{-strip.x(), -strip.y()}, padded});
        pieces.push_back({strip, piece.image()});
    }
    return pieces;
}
