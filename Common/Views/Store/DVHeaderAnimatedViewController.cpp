/*
 * Slides a header strip sideways by setting its x and alpha together, either at once or as an
 * animation from the opposite state.
 */
#include "Common/Views/Store/DVHeaderAnimatedViewController.h"

#include "platform/ui/Animation.h"

void DVHeaderAnimatedViewController::placeHeader(double x, double alpha)
{
    const ui::Rect frame = headerContainer->frame();
    headerContainer->setFrame({x, 0, view().bounds().width(), frame.height()});
    headerContainer->setAlpha(alpha);
}

void DVHeaderAnimatedViewController::showHeader(bool animated)
{
    slideHeader(true, animated);
}

void DVHeaderAnimatedViewController::hideHeader(bool animated)
{
    slideHeader(false, animated);
}

void DVHeaderAnimatedViewController::slideHeader(bool in, bool animated)
{
    // The header is unset until a layout has recorded it; until then both calls do nothing.
    if (!headerContainer) return;
    // Shown: in place and opaque; hidden: one screen width to the left and transparent.
    const double width = view().bounds().width();
    const auto placeShown = [this, width](bool shown) { placeHeader(shown ? 0 : -width, shown ? 1 : 0); };
    if (!animated) {
        placeShown(in);
        return;
    }
    // Starting from the opposite state gives the slide its full length: showing at a width of 320
    // runs from x -320, alpha 0 to x 0, alpha 1.
    placeShown(!in);
    ui::AnimationOptions options;
    options.duration = kHeaderAnimationSeconds;
    ui::animate(options, [placeShown, in] { placeShown(in); });
}
