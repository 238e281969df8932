// Drawing the 16 pads of a group at the tablet's scale (2x, 150-point pads in a 4 x 4 grid): uncached, every
// pad's look drawn anew into its image; cached, the looks come from the pad drawing's cache and the grid is
// composited. msPerRedraw is the time of one full redraw of the grid (goal for the cached one: under 1 ms).
#include "Common/Views/Input/Pads/DVPadButtonDrawing.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kPad = 150;
constexpr double kGap = 8;

// A typical group: pads of four colours, one lit, two muted, two empty.
ui::Ref<ui::Image> padImage(int i, bool cached)
{
    const ui::Rect frame{0, 0, kPad, kPad};
    const int colour = (i / 4) * 3;
    if (!cached) {
        ui::ImageContext ic({kPad, kPad}, false);
        if (i == 5)
            DVPadButtonDrawing::drawPadWithPadFrame(ic.context(), frame, colour);
        else if (i == 9 || i == 10)
            DVPadButtonDrawing::drawPadMutedWithPadFrame(ic.context(), frame, colour);
        else if (i >= 14)
            DVPadButtonDrawing::drawPadEmptyWithPadFrame(ic.context(), frame, colour);
        else
            DVPadButtonDrawing::drawPadInactiveWithPadFrame(ic.context(), frame, colour);
        return ic.image();
    }
    if (i == 5) return DVPadButtonDrawing::imageOfPadWithPadFrame(frame, colour);
    if (i == 9 || i == 10) return DVPadButtonDrawing::imageOfPadMutedWithPadFrame(frame, colour);
    if (i >= 14) return DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(frame, colour);
    return DVPadButtonDrawing::imageOfPadInactiveWithPadFrame(frame, colour);
}

void redraw(ui::GraphicsContext& ctx, bool cached)
{
    for (int i = 0; i < 16; ++i) {
        const auto img = padImage(i, cached);
        ctx.drawImage(*img, {(i % 4) * (kPad + kGap), (i / 4) * (kPad + kGap), kPad, kPad});
    }
}

void BM_PadGroup(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    ui::Screen::setMain({{1024, 768}, 2});
    const double side = 4 * kPad + 3 * kGap;
    ui::ImageContext grid({side, side}, true);
    redraw(grid.context(), cached); // fills the cache
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        grid.context().clearRect({0, 0, side, side});
        redraw(grid.context(), cached);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    state.counters["msPerRedraw"] =
        spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetLabel(cached ? "cached" : "uncached");
}

} // namespace

BENCHMARK(BM_PadGroup)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
