#include "platform/ui/WindowCompositor.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ui {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// `piece` (w x h pixels, both even) averaged over 2 x 2 blocks into a new surface of w/2 x h/2: a bilinear
// sample at half size falls exactly between four pixels, and pixman does it fast.
Surface halved(cairo_surface_t* piece, int w, int h)
{
    Surface out(cairo_image_surface_create(cairo_image_surface_get_format(piece), w / 2, h / 2),
                &cairo_surface_destroy);
    cairo_t* cr = cairo_create(out.get());
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, piece, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// The 2 x 2 block at `top` and `bottom` (two pixels each), its channels averaged and rounded down: what
// pixman's bilinear filter gives at the point between them (weights of one half each way), so the window
// shows the same pixels either way. Each channel gets a 16-bit lane, room for a sum of four.
inline std::uint32_t average2x2(const std::uint32_t* top, const std::uint32_t* bottom)
{
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    std::uint64_t t = 0, b = 0;
    std::memcpy(&t, top, 8);
    std::memcpy(&b, bottom, 8);
    const std::uint64_t even = (t & kLanes) + (b & kLanes), odd = ((t >> 8) & kLanes) + ((b >> 8) & kLanes);
    const auto evenSum = std::uint32_t(even) + std::uint32_t(even >> 32);
    const auto oddSum = std::uint32_t(odd) + std::uint32_t(odd >> 32);
    return ((evenSum >> 2) & 0x00FF00FFu) | (((oddSum >> 2) & 0x00FF00FFu) << 8);
}

// The window rectangle `r` from a source of `step` (1 or 2) times its pixels along each side, written
// straight into the window's pixels: a copy, or 2 x 2 averages. False, and nothing written, when the source
// does not cover the rectangle's pixels whole.
bool copyOrHalve(const unsigned char* pixels, int stride, int sw, int sh, cairo_surface_t* window,
                 const PixelRect& r, int step)
{
    if ((r.x + r.w) * step > sw || (r.y + r.h) * step > sh) return false;
    unsigned char* out = cairo_image_surface_get_data(window);
    const int outStride = cairo_image_surface_get_stride(window);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t(y) * outStride) + r.x;
        const auto* top = reinterpret_cast<const std::uint32_t*>(pixels + std::ptrdiff_t(y) * step * stride) +
                          std::ptrdiff_t(r.x) * step;
        if (step == 1) {
            std::memcpy(to, top, std::size_t(r.w) * 4);
            continue;
        }
        const auto* bottom =
            reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(top) + stride);
        for (int x = 0; x < r.w; ++x) to[x] = average2x2(top + 2 * x, bottom + 2 * x);
    }
    return true;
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

    // One to one, or half size (a tablet's or phone's double-density screen in a window at zoom 1): each
    // window pixel comes straight from the source, with no intermediate surface and no second pass.
    const bool straight = copy && step <= 2;
    cairo_surface_flush(window);
    cairo_t* cr = nullptr;
    for (const PixelRect& r : rects) {
        if (straight && copyOrHalve(pixels, stride, sw, sh, window, r, step)) continue;
        if (!cr) {
            cr = cairo_create(window);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        }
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
        for (int s = 1; s < step; s *= 2) piece = halved(piece.get(), w / s, h / s);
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
    if (cr) cairo_destroy(cr);
    cairo_surface_mark_dirty(window);
    cairo_surface_flush(window);
    return rects;
}

} // namespace ui
