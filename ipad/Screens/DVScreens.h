#pragma once
// The tablet's main screens as the root holds them (the performance screen has its own header). The mixer
// and menu screens are plain containers until their own controllers are built; the root's moves, its menu
// slide and its refreshes already go through the calls those controllers will answer. Main thread only.
#include "ipad/Screens/DVMenuViewController.h"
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

class DVMixerViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVMixerViewController";
    DVMixerViewController() : ui::ViewController(kLayoutName) {}
    static void registerLayout() { registerTabletScreenLayouts(); }
    void reload() { ++m_reloads; }
    void willActivateView() { m_active = true; }
    void deactivateView() { m_active = false; }
    int reloadCount() const { return m_reloads; }
    bool isActive() const { return m_active; }

private:
    int m_reloads = 0;
    bool m_active = false;
};
