// From the view tree's surface to the window's pixels: which window pixels a repainted rectangle covers at
// a zoom, and that only those pixels change when it is scaled across.
#include "platform/ui/WindowCompositor.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using namespace ui;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface filled(int w, int h, double r, double g, double b)
{
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(s.get());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.get());
    return s;
}

std::uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    const unsigned char* row =
        cairo_image_surface_get_data(s) + std::ptrdiff_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

} // namespace

TEST(WindowCompositor, RepaintedPointsBecomeWholeWindowPixelsWithTheFiltersReach)
{
    struct Case
    {
        const char* what;
        Rect points;
        double zoom;
        std::vector<PixelRect> expected;
    };
    const Case cases[] = {
        {"one to one", {10, 20, 30, 40}, 1.0, {{9, 19, 32, 42}}},
        {"half size", {10, 20, 30, 40}, 0.5, {{4, 9, 17, 22}}},
        {"fractional edges round outwards", {10.2, 20.6, 5.1, 3.3}, 0.75, {{6, 14, 7, 5}}},
        {"kept inside the window", {-5, 190, 400, 50}, 1.0, {{0, 189, 300, 11}}},
        {"outside the window: nothing", {400, 10, 20, 20}, 1.0, {}},
        {"empty: nothing", {50, 50, 0, 10}, 1.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowPixelRects({c.points}, c.zoom, 300, 200), c.expected) << c.what;
}

TEST(WindowCompositor, OnlyTheRepaintedRectanglesChangeInTheWindow)
{
    // A 2x surface of a 100 x 80 point screen in a half-size window (four surface pixels per window pixel
    // along each side), and the same screen at one to one.
    struct Case
    {
        double scale, zoom;
    };
    for (const Case c : {Case{2, 0.5}, Case{2, 2}, Case{3, 0.75}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom);
        const int sw = int(100 * c.scale), sh = int(80 * c.scale);
        const int ww = int(100 * c.zoom), wh = int(80 * c.zoom);
        Surface source = filled(sw, sh, 0, 0, 1);
        Surface window = filled(ww, wh, 1, 0, 0);
        const std::vector<Rect> repainted{{20, 20, 20, 10}, {60, 50, 30, 20}};
        const std::vector<PixelRect> drawn =
            compositeRects(source.get(), c.scale, window.get(), c.zoom, repainted);
        ASSERT_EQ(drawn, windowPixelRects(repainted, c.zoom, ww, wh));
        auto inside = [&](int x, int y) {
            for (const PixelRect& r : drawn)
                if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
            return false;
        };
        int changed = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                const std::uint32_t p = pixel(window.get(), x, y);
                if (inside(x, y)) {
                    ASSERT_EQ(p, 0x0000FFu) << "window pixel " << x << "," << y << " not composited";
                    ++changed;
                } else {
                    ASSERT_EQ(p, 0xFF0000u)
                        << "window pixel " << x << "," << y << " outside the repaint changed";
                }
            }
        EXPECT_GT(changed, 0);
    }
}
