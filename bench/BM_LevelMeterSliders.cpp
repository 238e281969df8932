// A mixer frame on the tablet (2x): four group faders with their level meters, every meter changing each
// frame as the 0.05 s poll would make it, then the frame drawn on the headless host. msPerFrame is the CPU
// time of one such frame (goal: under 2 ms).
#include "BenchCounters.h"
#include "Common/Views/Controls/Slider/DVLevelMeterSlider.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

struct Fader : DVSliderDelegate
{
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool animate) override
    {
        slider.setValue(value, animate);
    }
    bool isVerticalSlider(DVSlider&) override { return true; }
    std::optional<int> typeForSlider(DVSlider&) override { return 2; }
};

void BM_LevelMeterSlidersFrame(benchmark::State& state)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    auto vc = ui::make<ui::ViewController>();
    host.setRoot(vc);
    Fader owner;
    std::array<ui::Ref<DVLevelMeterSlider>, 4> faders;
    for (std::size_t g = 0; g < faders.size(); ++g) {
        auto fader =
            ui::make<DVLevelMeterSlider>(ui::Rect{40 + 120.0 * static_cast<double>(g), 100, 60, 420});
        fader->setDelegate(&owner);
        fader->setGroupIndex(static_cast<int>(g));
        fader->setSmoothingEnabled(true);
        fader->setClipIndicatorEnabled(true);
        vc->view().addSubview(fader);
        fader->prepareSlider();
        fader->setValue(0.7);
        faders[g] = fader;
    }
    host.frame();
    long n = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        ++n;
        for (std::size_t g = 0; g < faders.size(); ++g)
            faders[g]->setLevelMeterValue(
                0.5 + 0.45 * std::sin(0.3 * static_cast<double>(n + 7 * static_cast<long>(g))));
        host.advance(ui::kFrameInterval);
    });
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_LevelMeterSlidersFrame)->Unit(benchmark::kMillisecond);

} // namespace
