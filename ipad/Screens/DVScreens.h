#pragma once
// The tablet's main screens as the root holds them (the performance and mixer screens have their own
// headers). The menu screen is a plain container until its own controller is built; the root's moves, its
// menu slide and its refreshes already go through the calls that controller will answer. Main thread only.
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

class DVMenuViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVMenuViewController";
    DVMenuViewController() : ui::ViewController(kLayoutName) {}
    static void registerLayout() { registerTabletScreenLayouts(); }
    // Shows that have begun and not yet finished their slide; a hide releases the menu only at 0.
    int isBeingShown = 0;
};
