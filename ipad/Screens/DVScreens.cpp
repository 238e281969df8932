/*
 * Registers the performance and menu layouts once and splits a large tablet's bounds into two
 * panels.
 */
#include "ipad/Screens/DVScreens.h"

#include "ipad/Screens/DVPerformanceViewController.h"

#include "platform/ui/Layouts.h"

void registerTabletScreenLayouts()
{
    static const bool registered = [] {
        DVPerformanceViewController::registerLayout();
        DVMenuViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

void DVPadProLayoutHelper::layoutLeft(ui::View& left, ui::View& right, ui::Rect bounds)
{
    const double w = bounds.width();
    const double h = bounds.height();
    // On 1366 by 1024 points, r is 882 and the left panel gets 484.
    const double r = h - kRightPanelInset;
    left.setFrame({0, 0, w - r, h});
    right.setFrame({w - r, 0, r, h});
}
