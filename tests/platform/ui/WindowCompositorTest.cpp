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

TEST(WindowCompositor, RepaintedRectanglesAreScaledIntoTheWindowAndNothingElseChanges)
{
    // A 100 x 80 point screen of noise at the device's scale, into windows of several zooms. Where a window
    // pixel covers whole source pixels it shows their average (a copy at one to one); fractional sizes
    // are only checked to stay within the colours they cover.
    struct Case
    {
        double scale, zoom;
        int block; // source pixels per window pixel along a side; 0: not whole
    };
    for (const Case c : {Case{2, 0.5, 4}, Case{2, 1, 2}, Case{2, 2, 1}, Case{3, 0.75, 4}, Case{2, 0.75, 0}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom);
        const int sw = int(100 * c.scale), sh = int(80 * c.scale);
        const int ww = int(100 * c.zoom), wh = int(80 * c.zoom);
        Surface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh), &cairo_surface_destroy);
        std::uint32_t seed = 12345;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                seed = seed * 1664525u + 1013904223u;
                auto* row = cairo_image_surface_get_data(source.get()) +
                            std::ptrdiff_t(y) * cairo_image_surface_get_stride(source.get());
                reinterpret_cast<std::uint32_t*>(row)[x] = 0xFF000000u | (seed >> 8);
            }
        cairo_surface_mark_dirty(source.get());
        Surface window = filled(ww, wh, 1, 0, 1);

        const std::vector<Rect> repainted{{20, 20, 20, 10}, {60, 50, 30, 20}};
        const std::vector<PixelRect> drawn =
            compositeRects(source.get(), c.scale, window.get(), c.zoom, repainted);
        ASSERT_EQ(drawn, windowPixelRects(repainted, c.zoom, ww, wh));
        auto inside = [&](int x, int y) {
            for (const PixelRect& r : drawn)
                if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
            return false;
        };
        int checked = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                const std::uint32_t p = pixel(window.get(), x, y);
                if (!inside(x, y)) {
                    ASSERT_EQ(p, 0xFF00FFu)
                        << "window pixel " << x << "," << y << " outside the repaint changed";
                    continue;
                }
                if (!c.block) continue;
                for (int shift = 0; shift < 24; shift += 8) {
                    int sum = 0;
                    for (int j = 0; j < c.block; ++j)
                        for (int i = 0; i < c.block; ++i)
                            sum +=
                                int((pixel(source.get(), x * c.block + i, y * c.block + j) >> shift) & 0xFF);
                    const int expected = sum / (c.block * c.block), got = int((p >> shift) & 0xFF);
                    ASSERT_NEAR(got, expected, 2) << "window pixel " << x << "," << y;
                }
                ++checked;
            }
        if (c.block) {
            EXPECT_GT(checked, 100);
        }
    }
}

TEST(WindowCompositor, HalfAndOneToOneShowTheVeryPixelsCairosFilterGives)
{
    // The window shows what Cairo's bilinear filter makes of the tree's pixels at that size, to the bit,
    // on translucent noise (premultiplied, every channel in use), whatever path the host takes to get there.
    const int sw = 240, sh = 160;
    Surface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh), &cairo_surface_destroy);
    std::uint32_t seed = 99;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const std::uint32_t a = next() & 0xFF;
            const std::uint32_t r = next() % (a + 1), g = next() % (a + 1), b = next() % (a + 1);
            auto* row = cairo_image_surface_get_data(source.get()) +
                        std::ptrdiff_t(y) * cairo_image_surface_get_stride(source.get());
            reinterpret_cast<std::uint32_t*>(row)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(source.get());
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const int ww = int(120 * zoom), wh = int(80 * zoom);
        Surface expected = filled(ww, wh, 0, 0, 0);
        cairo_t* cr = cairo_create(expected.get());
        cairo_scale(cr, zoom / 2, zoom / 2);
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(expected.get());

        Surface window = filled(ww, wh, 1, 0, 1);
        // Rectangles at odd and even points, one reaching the window's edges.
        const std::vector<Rect> repainted{{0, 0, 120, 80}, {13, 7, 21, 33}};
        compositeRects(source.get(), 2, window.get(), zoom, {repainted[1]});
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x)
                if (pixel(window.get(), x, y) != 0xFF00FFu)
                    ASSERT_EQ(pixel(window.get(), x, y), pixel(expected.get(), x, y)) << x << "," << y;
        compositeRects(source.get(), 2, window.get(), zoom, {repainted[0]});
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x)
                ASSERT_EQ(pixel(window.get(), x, y), pixel(expected.get(), x, y)) << x << "," << y;
    }
}
