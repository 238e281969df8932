#pragma once
// The step from the view tree's surface (points x the device's scale) to a window's pixels (points x the
// window's zoom): only the rectangles a frame repainted are scaled across, so a window host can put up just
// those. Main thread only.
#include "platform/ui/Geometry.h"

#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// A rectangle of whole window pixels.
struct PixelRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The window pixels that show `points` (window points) at `zoom` pixels per point, grown by one pixel for
// the scaling filter's reach and kept inside `width` x `height`; empty rectangles are left out.
std::vector<PixelRect> windowPixelRects(const std::vector<Rect>& points, double zoom, int width, int height);

// Scales those pixels of `source` (an image surface at `scale` pixels per point) into `window` (an image
// surface at `zoom` pixels per point); the rest of `window` keeps what it had. Returns the rectangles drawn.
std::vector<PixelRect> compositeRects(cairo_surface_t* source, double scale, cairo_surface_t* window,
                                      double zoom, const std::vector<Rect>& points);

} // namespace ui
