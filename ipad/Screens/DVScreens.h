#pragma once
// The tablet's main screens as the root holds them (the performance, mixer and menu screens have their own
// headers). Main thread only.
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVMixerViewController.h"
#include "platform/ui/ViewController.h"

// The shared split of the tablet screens on the large tablet: the right panel as wide as the screen is
// tall less 142 points, the left panel the rest. Only the rectangle's size counts.
struct DVPadProLayoutHelper
{
    static constexpr double kRightPanelInset = 142;
    static void layoutLeft(ui::View& left, ui::View& right, ui::Rect bounds);
};

// The three layouts, registered once; the root registers them before it makes its screens.
void registerTabletScreenLayouts();
