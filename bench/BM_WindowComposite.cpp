// The window host's step from the view tree's surface to the window's pixels, for a tablet (1024 x 768
// points at scale 2) in a half-size and a full-size window: a whole frame (the first one, an exposed window)
// and the rectangles a dragged slider repaints (its track and the label that shows its value), which is all
// a drag frame composites.
#include "platform/ui/WindowCompositor.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

void composite(benchmark::State& state, bool whole)
{
    const double zoom = double(state.range(0)) / 100;
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2048, 1536);
    cairo_t* cr = cairo_create(source);
    for (int i = 0; i < 64; ++i) {
        cairo_set_source_rgb(cr, (i % 8) / 8.0, (i / 8) / 8.0, 0.5);
        cairo_rectangle(cr, (i % 8) * 256, (i / 8) * 192, 256, 192);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_t* window =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(1024 * zoom), int(768 * zoom));
    const std::vector<ui::Rect> rects = whole ? std::vector<ui::Rect>{{0, 0, 1024, 768}}
                                              : std::vector<ui::Rect>{{20, 150, 400, 30}, {20, 60, 984, 24}};
    for (auto _ : state) benchmark::DoNotOptimize(ui::compositeRects(source, 2, window, zoom, rects));
    state.counters["timePerFrame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_surface_destroy(window);
    cairo_surface_destroy(source);
}

void BM_WindowCompositeWhole(benchmark::State& state)
{
    composite(state, true);
}
void BM_WindowCompositeSliderDrag(benchmark::State& state)
{
    composite(state, false);
}

} // namespace

BENCHMARK(BM_WindowCompositeWhole)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowCompositeSliderDrag)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
