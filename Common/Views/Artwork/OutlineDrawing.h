#pragma once
// A stroked rounded outline of any frame in opaque grey 0.757 (the selection frame of pads and group
// buttons). No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class OutlineDrawing
{
public:
    // The frame inset by 1 pt, with the corner radius, stroked centred with the stroke width. The frame is
    // used as given, origin included.
    static void drawOutlineWithFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, double radius,
                                     double stroke);
    // A canvas of the frame's width and height; a frame without area gives a 1-pixel clear image.
    static ui::Ref<ui::Image> imageOfOutlineWithFrame(const ui::Rect& frame, double radius, double stroke);
};
