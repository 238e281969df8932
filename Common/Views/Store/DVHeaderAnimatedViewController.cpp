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
    if (!headerContainer) return;
    const double width = view().bounds().width();
    if (!animated) {
        placeHeader(0, 1);
        return;
    }
    placeHeader(-width, 0);
    ui::AnimationOptions options;
    options.duration = kHeaderAnimationSeconds;
    ui::animate(options, [this] { placeHeader(0, 1); });
}

void DVHeaderAnimatedViewController::hideHeader(bool animated)
{
    if (!headerContainer) return;
    const double width = view().bounds().width();
    if (!animated) {
        placeHeader(-width, 0);
        return;
    }
    placeHeader(0, 1);
    ui::AnimationOptions options;
    options.duration = kHeaderAnimationSeconds;
    ui::animate(options, [this, width] { placeHeader(-width, 0); });
}
