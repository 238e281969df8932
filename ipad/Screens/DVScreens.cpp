#include "ipad/Screens/DVScreens.h"

#include "ipad/Screens/DVPerformanceViewController.h"

#include "platform/ui/Layouts.h"

#include <type_traits>

namespace {

const ui::Color kPlainScreenColor = ui::Color::from255(44, 45, 49);
const ui::Color kMenuColor = ui::Color::from255(20, 21, 24);

// Until each screen's own issue the layouts hold only the screen's ground.
template <class C> void buildGround(ui::LayoutContext& ctx, C&)
{
    ctx.root().setBackgroundColor(std::is_same_v<C, DVMenuViewController> ? kMenuColor : kPlainScreenColor);
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
}

} // namespace

void registerTabletScreenLayouts()
{
    static const bool registered = [] {
        ui::layouts().add<DVPerformanceViewController>(DVPerformanceViewController::kLayoutName,
                                                       &buildGround<DVPerformanceViewController>);
        DVMenuViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

void DVPadProLayoutHelper::layoutLeft(ui::View& left, ui::View& right, ui::Rect bounds)
{
    const double w = bounds.width();
    const double h = bounds.height();
    const double r = h - kRightPanelInset;
    left.setFrame({0, 0, w - r, h});
    right.setFrame({w - r, 0, r, h});
}
