// The velocity page on the tablet (2x) with all 40 lines of the Live Play bar fading at once: one frame of
// the fade, laid out and drawn on the headless host (msPerFrame; goal: under 4 ms). Each iteration flashes
// the lines again where their fade has ended, so every frame has 40 lines in motion.
#include "BenchCounters.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Input/Velocity/DVVelocityViewController.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct VelocityRig
{
    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    ui::Ref<DVVelocityViewController> page;

    VelocityRig()
    {
        ProjectInfo::resetForTesting();
        auto root = ui::make<ui::ViewController>();
        host.setRoot(root);
        page = ui::make<DVVelocityViewController>();
        root->addChild(page);
        page->view().setFrame({0, 60, 300, 660});
        root->view().addSubview(page->viewRef());
        host.runUntilIdle();
    }
    ~VelocityRig()
    {
        page.reset();
        ProjectInfo::resetForTesting();
    }

    void keepFading(int frameIndex)
    {
        DVVelocityLiveBarView& bar = *page->liveVelocityBar();
        for (int i = 0; i < DVVelocityViewController::kLiveLines; ++i)
            if (bar.line(i)->presentationAlpha() < 0.05 || frameIndex == 0)
                bar.flashLine(i, (i * 37 + frameIndex) % 128);
    }
};

void BM_VelocityPageFadingLines(benchmark::State& state)
{
    VelocityRig rig;
    rig.keepFading(0);
    rig.host.frame();
    double cpu = 0;
    int frameIndex = 1;
    for (auto _ : state) {
        rig.keepFading(frameIndex++);
        // One display frame of the clock: the animations step, then the window is laid out and drawn.
        const double started = dvbench::threadCpuSeconds();
        rig.host.advance(1.0 / 60);
        cpu += dvbench::threadCpuSeconds() - started;
    }
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_VelocityPageFadingLines)->Unit(benchmark::kMillisecond);

} // namespace
