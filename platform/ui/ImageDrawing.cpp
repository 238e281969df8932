#include "platform/ui/ImageDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui::drawing {

namespace {

// Cuts [0, total) into the low cap, the centre and the high cap as (start, length) pairs. When the caps meet
// or overlap, the centre is the one pixel where the low cap ends, so that it stretches, and each cap keeps
// its own pixels.
void cutSource(double total, double capLo, double capHi, double start[3], double len[3])
{
    capLo = std::clamp(capLo, 0.0, total);
    capHi = std::clamp(capHi, 0.0, total);
    start[0] = 0, len[0] = capLo;
    start[2] = total - capHi, len[2] = capHi;
    if (capLo + capHi < total) {
        start[1] = capLo, len[1] = total - capLo - capHi;
    } else {
        start[1] = std::min(std::floor(capLo), total - 1), len[1] = 1;
    }
}

// Cuts the destination [lo, lo + size) with caps in points, shrinking both caps alike when they do not fit.
void cutDest(double lo, double size, double capLo, double capHi, double out[4])
{
    capLo = std::max(capLo, 0.0);
    capHi = std::max(capHi, 0.0);
    if (capLo + capHi > size && capLo + capHi > 0) {
        const double k = size / (capLo + capHi);
        capLo *= k;
        capHi *= k;
    }
    out[0] = lo, out[1] = lo + capLo, out[2] = lo + size - capHi, out[3] = lo + size;
}

// `clip`: the part of the device the slice may paint, which reaches past `dst` on the image's outer sides.
void drawSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst, const Rect& clip,
               double scale, bool tile)
{
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    cairo_save(cr);
    // Without antialiasing, two slices that share an edge share out its device pixels: a soft edge on both
    // would leave the pixels it crosses part-covered twice, a seam of the colour behind.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_surface_t* slice =
        cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(slice);
    cairo_matrix_t m;
    if (tile) {
        cairo_matrix_init_scale(&m, scale, scale);
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    } else {
        cairo_matrix_init_scale(&m, src.width() / dst.width(), src.height() / dst.height());
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    }
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(slice);
    cairo_restore(cr);
}

void drawPlain(cairo_t* cr, const Image& image, const Rect& rect)
{
    if (!image.isResizable()) {
        // The whole bitmap: no sub-surface, so pixman's fast paths apply to unscaled copies.
        const double sx = rect.width() / image.pixelWidth(), sy = rect.height() / image.pixelHeight();
        if (sx <= 0 || sy <= 0) return;
        cairo_save(cr);
        cairo_translate(cr, rect.x(), rect.y());
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, image.surface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    const bool tile = image.resizingMode() == ResizingMode::Tile;
    // The image's outline keeps its soft edge; inside it the slices meet edge to edge.
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    for (const Slice& s : nineSlices(image, rect)) {
        constexpr double kPast = 1; // a point: more than a device pixel at every scale
        const double left = s.dest.minX() <= rect.minX() ? s.dest.minX() - kPast : s.dest.minX();
        const double top = s.dest.minY() <= rect.minY() ? s.dest.minY() - kPast : s.dest.minY();
        const double right = s.dest.maxX() >= rect.maxX() ? s.dest.maxX() + kPast : s.dest.maxX();
        const double bottom = s.dest.maxY() >= rect.maxY() ? s.dest.maxY() + kPast : s.dest.maxY();
        // Only the centre row and column stretch or tile; caps are drawn at their size.
        drawSlice(cr, image.surface(), s.source, s.dest, {left, top, right - left, bottom - top},
                  image.scale(), tile);
    }
    cairo_restore(cr);
}

} // namespace

std::vector<Slice> nineSlices(const Image& image, const Rect& rect)
{
    const EdgeInsets in = image.capInsets();
    const double s = image.scale();
    double sx[3], sw[3], sy[3], sh[3], dx[4], dy[4];
    cutSource(image.pixelWidth(), in.left * s, in.right * s, sx, sw);
    cutSource(image.pixelHeight(), in.top * s, in.bottom * s, sy, sh);
    cutDest(rect.x(), rect.width(), in.left, in.right, dx);
    cutDest(rect.y(), rect.height(), in.top, in.bottom, dy);
    std::vector<Slice> out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const Rect src{sx[c], sy[r], sw[c], sh[r]};
            const Rect dst{dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]};
            if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                out.push_back({src, dst});
        }
    return out;
}

void drawImage(cairo_t* cr, const Image& image, const Rect& rect)
{
    if (!image.isTemplate()) return drawPlain(cr, image, rect);
    cairo_push_group(cr);
    drawPlain(cr, image, rect);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    const Color& t = image.templateTint();
    cairo_set_source_rgba(cr, t.red, t.green, t.blue, t.alpha);
    cairo_mask(cr, shape);
    cairo_pattern_destroy(shape);
}

} // namespace ui::drawing
