// One 0.05 s tick of the developer overlay's four level meters on a phone (2x): each meter takes a new
// level as its poll would hand it (shaping, smoothing, bar, peak marker and clip light), then the frame is
// drawn on the headless host. msPerTick is the CPU time of one such tick (goal: under 0.2 ms).
#include "BenchCounters.h"
#include "Common/Main/LevelMeterView.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

void BM_DeveloperOverlayMetersTick(benchmark::State& state)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("iphone6"));
    auto vc = ui::make<ui::ViewController>();
    host.setRoot(vc);
    std::array<ui::Ref<LevelMeterView>, 4> meters;
    for (std::size_t g = 0; g < meters.size(); ++g) {
        auto meter = ui::make<LevelMeterView>();
        vc->view().addSubview(meter->viewRef());
        meter->setFrame({256 + 16.0 * static_cast<double>(g), 300, 12, 120});
        meter->setPeakIndicatorEnabled(true);
        meter->setClipIndicatorEnabled(true);
        meters[g] = meter;
    }
    host.frame();
    long n = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        ++n;
        for (std::size_t g = 0; g < meters.size(); ++g)
            meters[g]->setValue(static_cast<float>(
                0.5 + 0.49 * std::sin(0.3 * static_cast<double>(n + 7 * static_cast<long>(g)))));
        host.frame();
    });
    if (state.iterations() > 0) state.counters["msPerTick"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_DeveloperOverlayMetersTick)->Unit(benchmark::kMicrosecond);

} // namespace
