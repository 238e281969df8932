#include "platform/ui/WindowCompositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace ui {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// `src` (w x h pixels of 32 bits, `stride` bytes a row) averaged over 2 x 2 blocks into a new surface of
// w/2 x h/2 in `format`; w and h are even.
Surface halved(const unsigned char* src, int stride, int w, int h, cairo_format_t format)
{
    Surface out(cairo_image_surface_create(format, w / 2, h / 2), &cairo_surface_destroy);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    const int dstStride = cairo_image_surface_get_stride(out.get());
    for (int y = 0; y < h / 2; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(2 * y) * stride);
        const auto* b = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(2 * y + 1) * stride);
        auto* o = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * dstStride);
        for (int x = 0; x < w / 2; ++x) {
            const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            std::uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t sum = 2; // rounds to nearest
                for (const std::uint32_t q : p) sum += (q >> shift) & 0xFFu;
                v |= (sum / 4) << shift;
            }
            o[x] = v;
        }
    }
    cairo_surface_mark_dirty(out.get());
    return out;
}

} // namespace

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
    const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    const unsigned char* pixels = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);

    // Window pixels per source pixel. Shrinking by half or more is done in exact halvings (2 x 2 averages,
    // cheap and sharp); what remains (between one half and one) is bilinear, and one to one is a copy.
    const double factor = zoom / scale;
    int step = 1; // source pixels per pixel of the halved piece, a power of two
    while (factor * step * 2 <= 1 + 1e-9) step *= 2;
    const double rest = factor * step;
    const bool copy = std::abs(rest - 1) < 1e-9;

    cairo_t* cr = cairo_create(window);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (const PixelRect& r : rects) {
        // The source pixels under the rectangle, with the filter's reach, on the halvings' grid.
        const int margin = 2 * step;
        const int x0 = std::max(0, (int(std::floor(r.x / factor)) - margin) / step * step);
        const int y0 = std::max(0, (int(std::floor(r.y / factor)) - margin) / step * step);
        const int x1 = std::min(sw / step * step, int(std::ceil((r.x + r.w) / factor)) + margin);
        const int y1 = std::min(sh / step * step, int(std::ceil((r.y + r.h) / factor)) + margin);
        const int w = (x1 - x0) / step * step, h = (y1 - y0) / step * step;
        if (w <= 0 || h <= 0) continue;
        Surface piece(
            cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels) +
                                                    std::ptrdiff_t(y0) * stride + std::ptrdiff_t(x0) * 4,
                                                cairo_image_surface_get_format(source), w, h, stride),
            &cairo_surface_destroy);
        for (int s = 1; s < step; s *= 2) {
            const int pw = w / s, ph = h / s;
            piece =
                halved(cairo_image_surface_get_data(piece.get()), cairo_image_surface_get_stride(piece.get()),
                       pw, ph, cairo_image_surface_get_format(source));
        }
        cairo_save(cr);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
        cairo_translate(cr, x0 * factor, y0 * factor);
        cairo_scale(cr, rest, rest);
        cairo_set_source_surface(cr, piece.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), copy ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        // The filter's reach past the piece's edges sees the edge pixels, not black.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(window);
    return rects;
}

} // namespace ui
