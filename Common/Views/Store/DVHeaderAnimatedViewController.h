#pragma once
// The base of the store screens: slides the screen's header strip in from the left (fading in) and out
// to the left (fading out) when the tablet menu changes page. Main thread only.
#include "platform/ui/ViewController.h"

class DVHeaderAnimatedViewController : public ui::ViewController
{
public:
    static constexpr double kHeaderAnimationSeconds = 0.25;

    using ui::ViewController::ViewController;

    // The view holding the screen's header; set by the screen's layout. Not owned.
    ui::View* headerContainer = nullptr;

    void showHeader(bool animated);
    void hideHeader(bool animated);

private:
    void slideHeader(bool in, bool animated);
    void placeHeader(double x, double alpha);
};
