/*
 * Registers and builds the content panel's root view, which is the full screen height and at most
 * 576 points wide, so a screen 320 points wide gives a 320-point panel.
 */
#include "ipad/Screens/DVMenuRightViewController.h"

#include <algorithm>

namespace {

void build(ui::LayoutContext& ctx, DVMenuRightViewController&)
{
    ui::View& root = ctx.root();
    root.setFrame({0, 0, std::min(DVMenuRightViewController::kWidth, ctx.profile().screen.width),
                   ctx.profile().screen.height});
    root.setBackgroundColor(ui::Color::from255(28, 29, 33));
    root.setClipsToBounds(true);
}

} // namespace

void DVMenuRightViewController::registerLayout()
{
    static const bool registered = [] {
        // The static's initialiser runs once, so later constructions add nothing.
        ui::layouts().add<DVMenuRightViewController>(kLayoutName, &build);
        return true;
    }();
    (void)registered;
}

DVMenuRightViewController::DVMenuRightViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}
