/*
 * Builds a row of the feature list, fills it from a feature and lights it while touched or
 * selected. load registers the layout if needed and asks the layout system for a cell; the
 * layout's builder puts the device's fonts and lit grey over the defaults the constructor set.
 * setFeatureInfo and setLayoutMargins change what the row shows and ask for a new layout, and
 * layoutSubviews computes the frames from the content view's size and the left margin.
 */
#include "Common/Views/MenuPages/DVNewFeatureCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Services/FeatureDiscovery/DVFeature.h"
#include "Common/Views/MenuPages/DVMenuPageMetrics.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {
constexpr double kThumbnailEdge = 60;
constexpr double kDisclosureEdge = 20;
// The subtitle's type size: smaller on the 320-point phones, whose rows are narrowest.
constexpr double kSubtitleSize = 16;
constexpr double kNarrowPhoneSubtitleSize = 14;
} // namespace

void DVNewFeatureCell::registerLayout()
{
    // The static's initializer runs once, so load can call this for every cell without registering
    // the layout again.
    static const bool registered = [] {
        ui::layouts().addCell<DVNewFeatureCell>(
            kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto cell = ui::make<DVNewFeatureCell>();
                // The constructor has already made the views, so each outlet is given the view it
                // holds.
                ctx.outlet("thumbnail", cell->m_thumbnail, cell->m_thumbnail);
                ctx.outlet("title", cell->m_title, cell->m_title);
                ctx.outlet("subtitle", cell->m_subtitle, cell->m_subtitle);
                ctx.outlet("disclosureImage", cell->m_disclosure, cell->m_disclosure);
                const DVMenuPageMetrics m = menuPageMetrics(ctx.profile());
                cell->m_title->setFont(ui::Font::bold(m.featureTitleSize));
                cell->m_litWhite = m.featureLitWhite;
                // Replaces the font that awakeFromNib set during construction, so it has to come
                // after the cell is made. Only the "5" variant gets the 14-point size.
                cell->m_subtitle->setFont(ui::Font::named(
                    "HelveticaNeue-Light",
                    ui::variantMetrics<double>(ctx.profile(), {{"", kSubtitleSize},
                                                               {"5", kNarrowPhoneSubtitleSize},
                                                               {"6", kSubtitleSize},
                                                               {"6Plus", kSubtitleSize}})));
                // The cell gets the full screen width and the device's row height, and is laid out
                // at once, so its parts have frames before a table places it.
                cell->setFrame({0, 0, ctx.profile().screen.width, m.featureRowHeight});
                cell->layoutIfNeeded();
                return cell;
            },
            {"thumbnail", "title", "subtitle", "disclosureImage"});
        return true;
    }();
    (void)registered;
}

ui::Ref<DVNewFeatureCell> DVNewFeatureCell::load()
{
    // The layout has to be known before it can be loaded by name. The cast gives null if the
    // layout yields another kind of cell.
    registerLayout();
    return std::dynamic_pointer_cast<DVNewFeatureCell>(ui::layouts().loadCell(kLayoutName));
}

DVNewFeatureCell::DVNewFeatureCell() : ui::TableViewCell(kReuseIdentifier)
{
    m_thumbnail = ui::make<ui::ImageView>();
    m_thumbnail->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView().addSubview(m_thumbnail);
    m_title = ui::make<ui::Label>();
    m_title->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(m_title);
    m_subtitle = ui::make<ui::Label>();
    // Zero sets no limit on the lines, which the line breaks that setFeatureInfo appends rely on.
    m_subtitle->setNumberOfLines(0);
    m_subtitle->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(m_subtitle);
    m_disclosure = ui::make<ui::ImageView>();
    m_disclosure->setContentMode(ui::ContentMode::Center);
    contentView().addSubview(m_disclosure);
    // Has to come last, since it styles the labels made above.
    awakeFromNib();
}

void DVNewFeatureCell::awakeFromNib()
{
    m_title->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_subtitle->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_subtitle->setFont(ui::Font::named("HelveticaNeue-Light", kSubtitleSize));
    setBackgroundColor(ui::Color::clear());
}

// The feature is kept as a bare pointer, so it must outlive the cell's use of it. Null clears the
// pointer only: texts and images stay as they were.
void DVNewFeatureCell::setFeatureInfo(const DVFeature* feature)
{
    m_feature = feature;
    if (!feature) return;
    m_title->setText(feature->title());
    // The trailing breaks keep a short subtitle at the top of its lines.
    m_subtitle->setText(feature->subTitle() + "\n\n\n");
    const std::string icon = feature->iconUrl();
    // A feature without an icon clears the image, so a reused cell does not keep the icon of the
    // feature it showed before.
    m_thumbnail->setImage(icon.empty() ? nullptr
                                       : ui::Image::fromFile(foundation::appendingPathComponent(
                                             foundation::resourcesPath(), icon)));
    m_disclosure->setImage(ui::Image::named("NavigationMarkArrow"));
    setNeedsLayout();
}

void DVNewFeatureCell::setLayoutMargins(ui::EdgeInsets margins)
{
    m_margins = margins;
    setNeedsLayout();
}

// Selection and touch are remembered separately and the row is lit while either holds, so the end
// of a touch does not put out a row that is still selected.
void DVNewFeatureCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    m_selectedOn = selected;
    showLit(m_selectedOn || m_highlightedOn);
}

void DVNewFeatureCell::setHighlighted(bool highlighted, bool animated)
{
    ui::TableViewCell::setHighlighted(highlighted, animated);
    m_highlightedOn = highlighted;
    showLit(m_selectedOn || m_highlightedOn);
}

void DVNewFeatureCell::showLit(bool on)
{
    // An unlit row is clear and lets the background behind the table show.
    setBackgroundColor(on ? ui::Color::from255(m_litWhite, m_litWhite, m_litWhite) : ui::Color::clear());
}

void DVNewFeatureCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    const double left = layoutMargins().left;
    // Centres the icon: in a row 82 high it starts at 11. In a row lower than the icon it starts
    // at 0.
    const double thumbY = std::max((b.height() - kThumbnailEdge) / 2, 0.0);
    m_thumbnail->setFrame({left, thumbY, kThumbnailEdge, kThumbnailEdge});
    const double textX = left + kThumbnailEdge + 12;
    // Leaves room for the arrow: with a width of 320 and a left margin of 13 the text starts at 85
    // and is 199 wide, so it ends at 284, 6 points before the arrow at 290.
    const double textW = std::max(b.width() - textX - kDisclosureEdge - 16, 0.0);
    m_title->setFrame({textX, 10, textW, 22});
    // Starts below the title and ends 6 points above the row's bottom: in a row 82 high it runs
    // from 34 to 76.
    m_subtitle->setFrame({textX, 34, textW, std::max(b.height() - 40, 0.0)});
    m_disclosure->setFrame({b.width() - kDisclosureEdge - 10, (b.height() - kDisclosureEdge) / 2,
                            kDisclosureEdge, kDisclosureEdge});
}
