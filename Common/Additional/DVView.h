#pragma once
// Views that log their changes, for tracing a view's geometry and visibility from a layout. Each does what
// its base does first, then logs.
#include "platform/ui/ImageView.h"

// An image view logging "setHidden: %d" and "setAlpha: %f" (frame and centre pass through unlogged).
class DVImageView : public ui::ImageView
{
public:
    using ui::ImageView::ImageView;
    void setFrame(ui::Rect frame) override;
    void setCenter(ui::Point center) override;
    void setHidden(bool hidden) override;
    void setAlpha(double alpha) override;
};

// A plain view logging "setFrame: %g, %g" (origin), "setCenter: %g, %g", "setHidden: %d" and "setAlpha: %f".
class DVView : public ui::View
{
public:
    using ui::View::View;
    void setFrame(ui::Rect frame) override;
    void setCenter(ui::Point center) override;
    void setHidden(bool hidden) override;
    void setAlpha(double alpha) override;
};
