/*
 * Creates the controls of the details screen once, in the constructor, and leaves nearly all
 * geometry to layoutSubviews. That method works from the top down: header strip, cover with the
 * texts beside it, player row, then whatever height remains, each offset built on the one before.
 * Its inputs are the metrics object and the current bounds, so a new size needs only another
 * layout pass. No button gets a handler here and no label a pack's text; that is left to the users
 * of the public members.
 */
#include "Common/Views/Store/DVExpansionStoreDetailsView.h"

#include "Common/Additional/UIColor+DVAdditional.h"

#include <algorithm>

namespace {

// Room kept for the player row: its 44-point buttons with 2 points above and 2 below.
constexpr double kPlayerRow = 48;

// The spoken name is passed apart from the title because some titles are only arrow glyphs. The
// button gets no frame here, so each one made this way needs its line in layoutSubviews.
ui::Ref<ui::Button> textButton(ui::View& parent, const std::string& title, const std::string& name)
{
    auto button = ui::make<ui::Button>();
    button->setTitle(title, ui::kStateNormal);
    button->setTitleFont(ui::Font::bold(13));
    button->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    button->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    button->setTitleColor(UIColorDVAdditional::buttonGreyTextColorDisabled(), ui::kStateDisabled);
    button->accessibilityLabel = name;
    parent.addSubview(button);
    return button;
}

} // namespace

// The metrics are held by reference, here and in the bundle list's model, so they must outlive
// this view. Widths taken from the frame are starting values that the first layout replaces.
DVExpansionStoreDetailsView::DVExpansionStoreDetailsView(const DVStoreMetrics& metrics, ui::Rect frame)
    : ui::View(frame), m_metrics(metrics)
{
    const DVStoreMetrics& m = m_metrics;
    setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    const ui::Color dim = ui::Color::fromWhite(1, 0.6);

    albumImageView = ui::make<ui::ImageView>(DVStoreArtwork::image("ExpansionsOverviewLargeImagePreloader"));
    styleStoreCover(*albumImageView);
    addSubview(albumImageView);
    titleAlbumLabel = makeStoreLabel(*this, ui::Font::bold(m.detailsTitleFontSize), ui::Color::white());
    shortDetails = makeStoreLabel(*this, ui::Font::system(12), dim);
    shortDetails->setNumberOfLines(m.detailsInfoLines);
    shortDetails->setLineBreakMode(ui::LineBreakMode::WordWrap);

    actionArea = ui::make<ui::View>();
    addSubview(actionArea);
    downloadProgress = ui::make<DVProgressView>();
    actionArea->addSubview(downloadProgress);
    downloadProgressLabel = ui::make<DVUpdatingLabel>();
    downloadProgressLabel->setFont(ui::Font::bold(12));
    downloadProgressLabel->setTextColor(dim);
    downloadProgressLabel->setBackgroundColor(ui::Color::clear());
    actionArea->addSubview(downloadProgressLabel);
    finishedCheckMark = ui::make<ui::ImageView>(DVStoreArtwork::image("ExpansionsCheckMark"));
    actionArea->addSubview(finishedCheckMark);
    // layoutSubviews places the action area and the bar, but not this button, the state label or
    // the check mark. The button keeps this 110 by 30 size until other code sets its frame.
    actionButton = ui::make<ui::Button>(ui::Rect{0, 0, 110, 30});
    actionButton->setTitleFont(ui::Font::bold(13));
    actionButton->setTitleColor(ui::Color::white(), ui::kStateNormal);
    actionButton->setTitleColor(ui::Color::fromWhite(0.7), ui::kStateDisabled);
    actionButton->setTitleEdgeInsets({0, 14, 0, 14});
    actionButton->accessibilityLabel = "Action";
    actionArea->addSubview(actionButton);

    previousButton = textButton(*this, "\u25C0\u25C0", "Previous");
    playPauseButton = ui::make<PlayPauseButton>(ui::Rect{0, 0, 44, 44});
    addSubview(playPauseButton);
    nextButton = textButton(*this, "\u25B6\u25B6", "Next");
    trackNumberLabel = makeStoreLabel(*this, ui::Font::bold(12), dim);
    prehearTrackLabel = makeStoreLabel(*this, ui::Font::system(13), ui::Color::white());

    // The page and the bundle list both start hidden and later get the same rectangle, so showing
    // one means hiding the other.
    descriptionView = ui::make<ui::WebView>(ui::Rect{0, 0, frame.width(), 100});
    descriptionView->setHidden(true);
    addSubview(descriptionView);
    bundleListView = ui::make<DVExpansionStoreListView>(m);
    bundleListView->setHidden(true);
    addSubview(bundleListView);

    headerContainer = ui::make<ui::View>(ui::Rect{0, 0, frame.width(), m.headerHeight});
    headerContainer->setBackgroundColor(UIColorDVAdditional::greyMainMenuHeaderColor());
    addSubview(headerContainer);
    backButton = textButton(*headerContainer, "BACK", "Back");
    titleLabel = makeStoreLabel(*headerContainer, ui::Font::bold(m.headerTitleFontSize),
                                UIColorDVAdditional::textViewHeaderColor());
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
}

void DVExpansionStoreDetailsView::layoutSubviews()
{
    const ui::Rect b = bounds();
    const DVStoreMetrics& m = m_metrics;
    const double h = m.headerHeight;
    const double margin = m.detailsMargin;
    // The strip keeps its current x, so a sideways shift set elsewhere survives a layout pass; y,
    // width and height are reset.
    headerContainer->setFrame({headerContainer->frame().x(), 0, b.width(), h});
    backButton->setFrame({4, 0, 64, h});
    // Taking 72 points off both sides keeps the title centred on the screen although only the left
    // side holds a button.
    titleLabel->setFrame({72, 0, std::max(b.width() - 144, 0.0), h});

    const double side = m.detailsCoverSide;
    const double top = h + margin;
    albumImageView->setFrame({margin, top, side, side});
    const double textX = margin * 2 + side;
    const double textWidth = std::max(b.width() - textX - margin, 0.0);
    titleAlbumLabel->setFrame({textX, top, textWidth, 24});
    // 26 points clear the title line and 36 the action area, which leaves a gap of 6. With a cover
    // side of 100 the text is 38 high, from 26 to 64, and the action area starts at 70.
    shortDetails->setFrame({textX, top + 26, textWidth, std::max(side - 26 - 36, 0.0)});
    // The action area's own height is the button's; labels hang a few points below it.
    actionArea->setFrame({textX, top + side - 30, textWidth, 30});
    // The bar takes 45% of the text column up to 160 points: 90 for a column of 200, 160 for one
    // of 400.
    downloadProgress->setFrame({0, 0, std::min(textWidth * 0.45, 160.0), 10});

    const double playerTop = top + side + margin;
    previousButton->setFrame({margin, playerTop + 2, 44, 44});
    playPauseButton->setFrame({margin + 48, playerTop + 2, 44, 44});
    nextButton->setFrame({margin + 96, playerTop + 2, 44, 44});
    // Buttons stand 48 points apart, so the last one ends at margin + 140 and the labels start 10
    // points further on.
    trackNumberLabel->setFrame({margin + 150, playerTop + 4, 60, 20});
    prehearTrackLabel->setFrame(
        {margin + 150, playerTop + 24, std::max(b.width() - margin * 2 - 150, 0.0), 20});

    const double listTop = playerTop + kPlayerRow + margin;
    // With a header of 44, a margin of 10 and a cover of 100, the player starts at 164 and this
    // area at 222. A view shorter than that gets height 0 instead of a negative one.
    const ui::Rect lower{0, listTop, b.width(), std::max(b.height() - listTop, 0.0)};
    descriptionView->setFrame(lower);
    bundleListView->setFrame(lower);
}
