#include "platform/ui/WindowCompositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

std::vector<PixelRect> windowPixelRects(const std::vector<Rect>& points, double zoom, int width, int height)
{
    std::vector<PixelRect> out;
    out.reserve(points.size());
    for (const Rect& r : points) {
        if (r.isEmpty()) continue;
        const int x0 = std::clamp(int(std::floor(r.minX() * zoom)) - 1, 0, width);
        const int y0 = std::clamp(int(std::floor(r.minY() * zoom)) - 1, 0, height);
        const int x1 = std::clamp(int(std::ceil(r.maxX() * zoom)) + 1, 0, width);
        const int y1 = std::clamp(int(std::ceil(r.maxY() * zoom)) + 1, 0, height);
        if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
}

std::vector<PixelRect> compositeRects(cairo_surface_t* source, double scale, cairo_surface_t* window,
                                      double zoom, const std::vector<Rect>& points)
{
    const std::vector<PixelRect> rects = windowPixelRects(points, zoom, cairo_image_surface_get_width(window),
                                                          cairo_image_surface_get_height(window));
    if (rects.empty()) return rects;
    cairo_surface_flush(source);
    cairo_t* cr = cairo_create(window);
    for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    const double factor = zoom / scale;
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, source, 0, 0);
    // One to one is a copy; otherwise a filter that averages what a window pixel covers, so thin lines and
    // text stay whole when a 2x surface goes to a half-size window.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             std::abs(factor - 1) < 1e-9 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // The filter's reach past the surface's edges sees the edge pixels, not black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(window);
    return rects;
}

} // namespace ui
