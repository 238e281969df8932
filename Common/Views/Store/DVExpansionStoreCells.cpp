/*
 * Builds, fills and lays out two kinds of expansion store row: a catalogue row with the small
 * cover and a subtitle, and a latest row, derived from it, with the big cover and the longer
 * product text. Registration gives the layout system a factory for each, sized from the device's
 * metrics. After that, setExpansionItem stores the item and draws its fixed parts, and refresh
 * redraws what changes with download and install state, ending with the missing-in-project text.
 * The m_rowsOnImages flag, taken from the metrics at construction, picks the artwork, line limits
 * and text positions throughout.
 */
#include "Common/Views/Store/DVExpansionStoreCells.h"

#include <algorithm>

namespace {

constexpr double kMargin = 8;
constexpr double kStatusWidth = 92;
constexpr double kProgressWidth = 80;
constexpr double kProgressHeight = 6;
constexpr double kMarkSide = 20;

ui::Ref<ui::View> plainView(const ui::Color& color)
{
    auto view = ui::make<ui::View>();
    view->setBackgroundColor(color);
    view->setOpaque(true);
    return view;
}

} // namespace

// m_rowsOnImages is set here, before the derived constructors run, because they branch on it to
// choose backgrounds and line limits.
DVBaseExpansionStoreCell::DVBaseExpansionStoreCell(const DVStoreMetrics& metrics, std::string reuseIdentifier)
    : DVSelectableCell(std::move(reuseIdentifier)), m_rowsOnImages(metrics.rowsOnImages)
{
    // The store's rows keep their own darker touch colour.
    setHighlightedColor(ui::Color::from255(35, 35, 35));
    if (m_rowsOnImages) setSelectedBackgroundView(plainView(ui::Color::from255(35, 35, 35)));
}

// One call registers both row kinds. The work sits in the initialiser of a function-local static,
// so repeated calls do nothing and concurrent first calls wait for the one that is running.
void DVExpansionStoreCatalogCell::registerLayouts()
{
    static const bool registered = [] {
        // These names match the ones recordOutlets hands to the context; a part added in one place
        // has to be added in the other.
        const std::vector<std::string> outlets{"albumCover",  "titleLabel",    "descriptionLabel",
                                               "statusLabel", "installedMark", "progressView"};
        ui::layouts().addCell<DVExpansionStoreCatalogCell>(
            kLayoutName,
            [](ui::LayoutContext& ctx) {
                const DVStoreMetrics& metrics = DVStoreMetrics::forProfile(ctx.profile());
                auto cell = ui::make<DVExpansionStoreCatalogCell>(metrics);
                cell->recordOutlets(ctx, metrics.catalog.cellHeight);
                return cell;
            },
            outlets);
        // The latest row starts from a copy of the catalogue's names because its factory calls the
        // same recordOutlets, then adds its one extra label.
        std::vector<std::string> latestOutlets = outlets;
        latestOutlets.push_back("shortDescriptionLabel");
        ui::layouts().addCell<DVExpansionStoreLatestCell>(
            DVExpansionStoreLatestCell::kLayoutName,
            [](ui::LayoutContext& ctx) {
                const DVStoreMetrics& metrics = DVStoreMetrics::forProfile(ctx.profile());
                auto cell = ui::make<DVExpansionStoreLatestCell>(metrics);
                cell->recordOutlets(ctx, metrics.featured.cellHeight);
                ctx.outlet("shortDescriptionLabel", cell->m_shortDescriptionLabel,
                           cell->m_shortDescriptionLabel);
                return cell;
            },
            latestOutlets);
        return true;
    }();
    (void)registered;
}

void DVExpansionStoreCatalogCell::recordOutlets(ui::LayoutContext& ctx, double height)
{
    ctx.outlet("albumCover", m_albumCover, m_albumCover);
    ctx.outlet("titleLabel", m_titleLabel, m_titleLabel);
    ctx.outlet("descriptionLabel", m_descriptionLabel, m_descriptionLabel);
    ctx.outlet("statusLabel", m_statusLabel, m_statusLabel);
    ctx.outlet("installedMark", m_installedMark, m_installedMark);
    ctx.outlet("progressView", m_progressView, m_progressView);
    // The row gets the screen's width and its kind's height before the layout pass, since every
    // frame in layoutSubviews is worked out from the bounds.
    setFrame({0, 0, ctx.profile().screen.width, height});
    layoutIfNeeded();
}

DVExpansionStoreCatalogCell::DVExpansionStoreCatalogCell(const DVStoreMetrics& metrics,
                                                         std::string reuseIdentifier)
    : DVBaseExpansionStoreCell(metrics, std::move(reuseIdentifier))
{
    auto& content = contentView();
    m_albumCover = ui::make<ui::ImageView>();
    styleStoreCover(*m_albumCover);
    content.addSubview(m_albumCover);
    m_titleLabel = makeStoreLabel(content, ui::Font::bold(14), ui::Color::white());
    m_descriptionLabel = makeStoreLabel(content, ui::Font::system(12), ui::Color::fromWhite(1, 0.4));
    m_statusLabel = makeStoreLabel(content, ui::Font::bold(12), ui::Color::from255(0, 170, 230));
    m_statusLabel->setTextAlignment(ui::TextAlignment::Right);
    m_installedMark = ui::make<ui::ImageView>(DVStoreArtwork::image("ExpansionsCheckMark"));
    m_installedMark->setHidden(true);
    content.addSubview(m_installedMark);
    m_progressView = ui::make<DVProgressView>();
    m_progressView->setHidden(true);
    content.addSubview(m_progressView);
    if (m_rowsOnImages) {
        auto background = ui::make<ui::ImageView>(DVStoreArtwork::stretchable("ExpansionsCell"));
        background->setFrame(contentView().frame());
        setBackgroundView(background);
        // Replaces the slightly darker selected background that the base constructor has just set
        // for image rows.
        setSelectedBackgroundView(plainView(ui::Color::from255(40, 40, 40)));
        m_descriptionLabel->setNumberOfLines(2);
        m_descriptionLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
}

// Leaves 4 points above and below the centred cover: a 60-point row gives a side of 52. The floor
// of 0 keeps a row that has no height yet from producing a negative size.
double DVExpansionStoreCatalogCell::coverSide() const
{
    return std::max(bounds().height() - 8, 0.0);
}

ui::Ref<ui::Image> DVExpansionStoreCatalogCell::coverFor(const DVExpansionStoreItem& shown) const
{
    return DVStoreArtwork::fileOr(shown.imagePathSmall, "ExpansionsOverviewSmallImagePreloader");
}

// A null item is stored, but the cover and texts already drawn stay as they are. The missing flag
// is read during this call, so it has to be set beforehand to show for the new item.
void DVExpansionStoreCatalogCell::setExpansionItem(const DVExpansionStoreItemPtr& newItem)
{
    m_expansionItem = newItem;
    if (!newItem) return;
    m_albumCover->setImage(coverFor(*newItem));
    m_titleLabel->setText(newItem->productTitle);
    m_descriptionLabel->setText(newItem->productSubtitle);
    accessibilityLabel = newItem->productTitle;
    refresh();
}

void DVExpansionStoreCatalogCell::refresh()
{
    // Hidden up front so that only the loading branch below has to show the bar again.
    m_progressView->setHidden(true);
    if (!m_expansionItem) return;
    const DVExpansionStoreItem& shown = *m_expansionItem;
    if (shown.isInstalled) {
        m_statusLabel->setHidden(true);
        m_installedMark->setHidden(false);
    } else {
        // A package that is downloaded but not yet installed keeps the bar even when its loading
        // state is idle; DOWNLOAD appears only when it is idle and not downloaded.
        if (shown.loadingState() != DVExpansionLoadingStateIdle || shown.isDownloaded) {
            m_statusLabel->setHidden(true);
            m_progressView->setHidden(false);
            m_progressView->setProgress(shown.downloadProgress);
        } else {
            m_statusLabel->setHidden(false);
            m_statusLabel->setText("DOWNLOAD");
        }
        m_installedMark->setHidden(true);
    }
    refreshForMissingStatus();
}

void DVExpansionStoreCatalogCell::refreshForMissingStatus()
{
    if (!m_expansionItem) return;
    if (isMissingForCurrentProject) {
        m_descriptionLabel->setText("Missing in Project");
        m_descriptionLabel->setTextColor(missingColor());
    } else {
        // Text and colour are both put back, otherwise a row that showed the missing notice would
        // keep its colour.
        m_descriptionLabel->setText(m_expansionItem->productSubtitle);
        m_descriptionLabel->setTextColor(ui::Color::fromWhite(1, 0.4));
    }
}

void DVExpansionStoreCatalogCell::layoutSubviews()
{
    DVBaseExpansionStoreCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    const double side = coverSide();
    m_albumCover->setFrame({kMargin, (b.height() - side) / 2, side, side});
    const double textX = kMargin + side + 10;
    const double right = b.width() - kMargin;
    // Stops the text 8 points short of the status column. With a width of 320 and a cover side of
    // 52, textX is 70 and right is 312, so the text is 142 wide and ends at 212, and the status
    // starts at 220.
    const double textWidth = std::max(right - kStatusWidth - 8 - textX, 0.0);
    if (m_rowsOnImages) {
        // Two lines of description under the title.
        m_titleLabel->setFrame({textX, 4, textWidth, 18});
        m_descriptionLabel->setFrame({textX, 22, textWidth, std::max(b.height() - 24, 0.0)});
    } else {
        // The two 18-point lines straddle the middle with a 2-point gap: at height 60 the title
        // covers 11 to 29 and the description 31 to 49.
        m_titleLabel->setFrame({textX, b.height() / 2 - 19, textWidth, 18});
        m_descriptionLabel->setFrame({textX, b.height() / 2 + 1, textWidth, 18});
    }
    m_statusLabel->setFrame({right - kStatusWidth, (b.height() - 18) / 2, kStatusWidth, 18});
    m_progressView->setFrame(
        {right - kProgressWidth, (b.height() - kProgressHeight) / 2, kProgressWidth, kProgressHeight});
    // The mark, the bar and the status label share the right edge and overlap; refresh shows one
    // of them at a time.
    m_installedMark->setFrame({right - kMarkSide, (b.height() - kMarkSide) / 2, kMarkSide, kMarkSide});
    if (backgroundView()) backgroundView()->setFrame(bounds());
}

// The catalogue constructor has already made the shared parts and the background, so this one
// swaps the background's image in place and raises the image rows' description limit from two
// lines to four.
DVExpansionStoreLatestCell::DVExpansionStoreLatestCell(const DVStoreMetrics& metrics)
    : DVExpansionStoreCatalogCell(metrics, kDVExpansionStoreLatestCell)
{
    m_shortDescriptionLabel = makeStoreLabel(contentView(), ui::Font::bold(12), ui::Color::fromWhite(1, 0.7));
    if (m_rowsOnImages) {
        if (auto* background = dynamic_cast<ui::ImageView*>(backgroundView().get()))
            background->setImage(DVStoreArtwork::stretchable("ExpansionsImageCell"));
        m_descriptionLabel->setNumberOfLines(4);
        m_descriptionLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    } else {
        m_descriptionLabel->setNumberOfLines(0);
        m_descriptionLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
}

// Keeps a full margin above and below, so a 120-point row gives a cover side of 104.
double DVExpansionStoreLatestCell::coverSide() const
{
    return std::max(bounds().height() - 2 * kMargin, 0.0);
}

ui::Ref<ui::Image> DVExpansionStoreLatestCell::coverFor(const DVExpansionStoreItem& shown) const
{
    return DVStoreArtwork::fileOr(shown.imagePathBig, "ExpansionsOverviewLargeImagePreloader");
}

void DVExpansionStoreLatestCell::refreshForMissingStatus()
{
    if (!m_expansionItem) return;
    const DVExpansionStoreItem& shown = *m_expansionItem;
    if (isMissingForCurrentProject) {
        m_shortDescriptionLabel->setText(shown.productSubtitle);
        m_descriptionLabel->setText("Missing in Project");
        m_descriptionLabel->setTextColor(missingColor());
        return;
    }
    if (!m_rowsOnImages) m_shortDescriptionLabel->setText(shown.productSubtitle);
    // The body text here is the product's info, where the catalogue row shows its subtitle.
    m_descriptionLabel->setText(shown.productInfo);
    m_descriptionLabel->setTextColor(ui::Color::fromWhite(1, 0.7));
}

void DVExpansionStoreLatestCell::layoutSubviews()
{
    // Has to run first: it places the cover, status, bar, mark and background, and also sets title
    // and description frames that the lines below replace.
    DVExpansionStoreCatalogCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    const double textX = kMargin + coverSide() + 12;
    const double width = std::max(b.width() - kMargin - kStatusWidth - 8 - textX, 0.0);
    m_titleLabel->setFrame({textX, kMargin, width, 18});
    m_shortDescriptionLabel->setFrame({textX, kMargin + 20, width, 16});
    // The phone's row has no short description: the description follows the title.
    const double descriptionTop = kMargin + (m_rowsOnImages ? 22 : 40);
    // The description takes the height left above the bottom margin. At height 120 it starts at 48
    // and is 64 high, or starts at 30 and is 82 high in image rows.
    m_descriptionLabel->setFrame(
        {textX, descriptionTop, width, std::max(b.height() - kMargin - descriptionTop, 0.0)});
}
