/*
 * Builds the main menu's rows from images: an icon, a title drawn as a picture, right-hand marks
 * and a notification badge. Setters store the normal and selected variants and then call
 * showContent, which picks between them by the row's current state; highlight and selection
 * changes end there too. registerLayouts supplies the factories through which the layout system
 * makes this row and the expansions row, each with the metrics of its device profile. Those
 * metrics only move the badge, which is placed anew at each layout.
 */
#include "Common/Views/Controls/DVMainMenuCell.h"

#include "Common/Views/Controls/DVMainMenuExpansionsCell.h"
#include "platform/ui/Layouts.h"

#include <cmath>

namespace {

// The row as the menus build it; hosts stretch it to their width.
constexpr double kMenuRowWidth = 320, kMenuRowHeight = 54;

// The badge's centre lies near the top edge on tablets, 1 point down, and 6 points down on phones.
constexpr DVMainMenuCell::Metrics kTabletRow{.badgeRightInset = 3, .badgeCentreY = 1};
constexpr DVMainMenuCell::Metrics kPhoneRow{.badgeRightInset = 6, .badgeCentreY = 6};

ui::Ref<ui::ImageView> addImageView(ui::View& parent, ui::Rect frame, unsigned mask)
{
    auto view = ui::make<ui::ImageView>(frame);
    view->setContentMode(ui::ContentMode::Center);
    view->setAutoresizingMask(mask);
    parent.addSubview(view);
    return view;
}

} // namespace

// A frame without width is replaced as a whole by the 320 by 54 menu row, so its origin and height
// are dropped as well.
DVMainMenuCell::DVMainMenuCell(std::string reuseIdentifier, ui::Rect frame)
    : DVGroupedCellBackground(std::move(reuseIdentifier),
                              frame.size.width > 0 ? frame : ui::Rect(0, 0, kMenuRowWidth, kMenuRowHeight))
{
    ui::View& content = contentView();
    // Set before the children are added: their frames are written for 320 by 54, and the
    // autoresizing masks adapt them from that size when the content is resized.
    content.setFrame({0, 0, kMenuRowWidth, kMenuRowHeight});
    const unsigned vertical = ui::kFlexibleTopMargin | ui::kFlexibleBottomMargin;
    m_icon = addImageView(content, {10, 10, 34, 34}, vertical);
    m_title = addImageView(content, {52, 12, 210, 30}, vertical | ui::kFlexibleWidth);
    m_title->setContentMode(ui::ContentMode::ScaleAspectFit);
    // At 320 wide this spans 258 to 282 and the arrow 288 to 308. The flexible left margin keeps
    // these distances from the right edge as the row widens.
    m_markImage = addImageView(content, {kMenuRowWidth - 62, 15, 24, 24}, vertical | ui::kFlexibleLeftMargin);
    m_arrowImage =
        addImageView(content, {kMenuRowWidth - 32, 15, 20, 24}, vertical | ui::kFlexibleLeftMargin);
    m_arrowImage->setImage(ui::Image::named("NavigationMarkArrow"));
    m_arrowImage->setHighlightedImage(ui::Image::named("NavigationMarkArrowSelected"));
    // Shares the arrow's frame; setNavigationMark shows at most one of the two.
    m_dotsImage = addImageView(content, {kMenuRowWidth - 32, 15, 20, 24}, vertical | ui::kFlexibleLeftMargin);
    m_dotsImage->setImage(ui::Image::named("NavigationMarkDots"));
    m_dotsImage->setHighlightedImage(ui::Image::named("NavigationMarkDotsSelected"));
    m_notificonView = ui::make<DVNotificonView>();
    content.addSubview(m_notificonView);
    // Hides both marks, which have their images by now, until a host asks for one.
    setNavigationMark(kMarkNone);
    setNotificationCount(0);
}

DVMainMenuCell::Metrics DVMainMenuCell::metrics(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<Metrics>(profile, ui::tabletAndPhones(kTabletRow, kPhoneRow));
}

void DVMainMenuCell::setMetrics(const Metrics& metrics)
{
    m_metrics = metrics;
    // The metrics are read only in layoutSubviews, so the badge moves at the next layout.
    setNeedsLayout();
}

void DVMainMenuCell::registerLayouts()
{
    // The static's initialiser runs once, so repeated calls do not register the layouts again.
    static const bool registered = [] {
        const std::vector<std::string> outlets{"icon",      "title",     "arrowImage",
                                               "dotsImage", "markImage", "notificonView"};
        ui::layouts().addCell<DVMainMenuCell>(
            kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto cell = ui::make<DVMainMenuCell>();
                // Has to precede recordOutlets, which lays the row out and places the badge with
                // these metrics.
                cell->setMetrics(metrics(ctx.profile()));
                cell->recordOutlets(ctx);
                return cell;
            },
            outlets);
        // The expansions row offers the same outlets plus its own label; the names listed here
        // match those its factory records.
        std::vector<std::string> expansionOutlets = outlets;
        expansionOutlets.push_back("countOfNewItemsLabel");
        ui::layouts().addCell<DVMainMenuExpansionsCell>(
            DVMainMenuExpansionsCell::kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto cell = ui::make<DVMainMenuExpansionsCell>();
                cell->setMetrics(metrics(ctx.profile()));
                cell->recordOutlets(ctx);
                ctx.outlet("countOfNewItemsLabel", cell->m_countOfNewItemsLabel,
                           cell->m_countOfNewItemsLabel);
                return cell;
            },
            expansionOutlets);
        return true;
    }();
    (void)registered;
}

void DVMainMenuCell::recordOutlets(ui::LayoutContext& ctx)
{
    ctx.outlet("icon", m_icon, m_icon);
    ctx.outlet("title", m_title, m_title);
    ctx.outlet("arrowImage", m_arrowImage, m_arrowImage);
    ctx.outlet("dotsImage", m_dotsImage, m_dotsImage);
    ctx.outlet("markImage", m_markImage, m_markImage);
    ctx.outlet("notificonView", m_notificonView, m_notificonView);
    // The menus are at most a phone's width; the tablet shows them in a 320-point panel.
    setFrame({0, 0, std::min(kMenuRowWidth, ctx.profile().screen.width), frame().height()});
    // Done at once, so the recorded views already have their frames for the width set above.
    layoutIfNeeded();
}

void DVMainMenuCell::setNormalIcon(const std::string& normal, const std::string& selected)
{
    // Both images are replaced together, and the current state decides at once which one shows.
    m_iconImage = ui::Image::named(normal);
    m_iconSelectedImage = ui::Image::named(selected);
    showContent();
}

void DVMainMenuCell::setNormalIconPath(const std::string& normalPath, const std::string& selectedPath)
{
    m_iconImage = ui::Image::fromFile(normalPath);
    m_iconSelectedImage = ui::Image::fromFile(selectedPath);
    showContent();
}

void DVMainMenuCell::setIconImage(ui::Ref<ui::Image> image)
{
    m_iconImage = std::move(image);
    showContent();
}

void DVMainMenuCell::setIconSelectedImage(ui::Ref<ui::Image> image)
{
    m_iconSelectedImage = std::move(image);
    showContent();
}

void DVMainMenuCell::setNormalText(const std::string& normal, const std::string& selected)
{
    // These are image names, not text to draw. An empty selected name keeps the normal title in
    // both states.
    m_normalText = normal;
    m_selectedText = selected;
    showContent();
}

void DVMainMenuCell::setNavigationMark(std::int32_t mark)
{
    // Any value other than arrow or dots hides both marks.
    m_arrowImage->setHidden(mark != kMarkArrow);
    m_dotsImage->setHidden(mark != kMarkDots);
}

void DVMainMenuCell::setNotificationCount(std::int32_t count)
{
    m_notificonView->setNumberOfItems(count);
}

void DVMainMenuCell::setHighlighted(bool highlighted, bool animated)
{
    // The base goes first: it repaints the background and records the state that showContent then
    // reads.
    DVGroupedCellBackground::setHighlighted(highlighted, animated);
    showContent();
}

void DVMainMenuCell::setSelected(bool selected, bool animated)
{
    DVGroupedCellBackground::setSelected(selected, animated);
    showContent();
}

// The selected look while touched or selected: the selected icon and title image when there are, the
// highlighted marks.
void DVMainMenuCell::showContent()
{
    const bool on = isSelected() || isHighlighted();
    // Without a selected icon the normal one stays, even while the row is lit.
    m_icon->setImage(on && m_iconSelectedImage ? m_iconSelectedImage : m_iconImage);
    const std::string& text = on && !m_selectedText.empty() ? m_selectedText : m_normalText;
    // With no name to show, the title keeps the image it already has.
    if (!text.empty()) m_title->setImage(ui::Image::named(text));
    m_arrowImage->setHighlighted(on);
    m_dotsImage->setHighlighted(on);
}

std::string DVMainMenuCell::backgroundImageName(std::int32_t location, bool selected) const
{
    // Differs from the base in two ways: place 1 falls to the single image instead of the top one,
    // and the lit suffix is longer, as in CellGroupBkgMiddleMenuSelected.
    std::string name;
    switch (location) {
    case kTop:
        name = "CellGroupBkgTop";
        break;
    case kMiddle:
        name = "CellGroupBkgMiddle";
        break;
    case kBottom:
        name = "CellGroupBkgBottom";
        break;
    default:
        name = "CellGroupBkgSingle";
        break; // the menus' place 1 is a single row
    }
    return selected ? name + "MenuSelected" : name;
}

void DVMainMenuCell::layoutSubviews()
{
    DVGroupedCellBackground::layoutSubviews();
    // The badge keeps its own size; only its origin is worked out here.
    const ui::Size badge = m_notificonView->frame().size;
    const double width = bounds().width();
    // Centres the badge on the right edge, then moves it in by the inset. In a row 320 wide, a
    // badge 20 by 20 with the tablet metrics gets x = 310 - 3 = 307 and y = 1 - 10 = -9, so it
    // reaches past the top and right edges.
    const double x = std::floor(static_cast<float>(width - badge.width / 2)) - m_metrics.badgeRightInset;
    const double y = m_metrics.badgeCentreY - std::floor(static_cast<float>(badge.height / 2));
    m_notificonView->setFrame({x, y, badge.width, badge.height});
}
