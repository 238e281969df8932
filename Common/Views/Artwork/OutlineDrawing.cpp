/*
 * Strokes one rounded rectangle just inside the given frame, either into the caller's context or
 * into a new image of the frame's size.
 */
#include "Common/Views/Artwork/OutlineDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"

void OutlineDrawing::drawOutlineWithFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, double radius,
                                          double stroke)
{
    // Half of the stroke falls outside this path, so the 1 pt inset keeps strokes up to 2 pt wide
    // within the frame.
    const ui::Rect r{frame.x() + 1, frame.y() + 1, frame.width() - 2, frame.height() - 2};
    // A frame 2 pt or less wide or high draws nothing.
    if (r.width() <= 0 || r.height() <= 0) return;
    ctx.setStrokeColor({0.757, 0.757, 0.757, 1});
    ctx.setLineWidth(stroke);
    ctx.stroke(ui::Path::roundedRect(r, radius));
}

ui::Ref<ui::Image> OutlineDrawing::imageOfOutlineWithFrame(const ui::Rect& frame, double radius,
                                                           double stroke)
{
    return artwork::renderImage(
        frame.size, [&](ui::GraphicsContext& ctx) { drawOutlineWithFrame(ctx, frame, radius, stroke); });
}
