// The effect panel's knob gliding on the tablet (2x), with FX1 running a delay on a live engine: one 5 ms
// glide step with the X and Y it sends to the engine (msPerTick; goal: under 0.2 ms), and the frame that
// step dirties, laid out and drawn on the headless host (msPerFrame; goal: under 2 ms). The engine renders
// a cycle between steps, outside the measured time, so its command ring never fills.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A panel bound to FX1 running a delay, on the engine of `rig`.
struct GlideRig
{
    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    AudioEngine engine{16};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    std::vector<tStereo16bit> cycle = std::vector<tStereo16bit>(256);
    std::shared_ptr<foundation::ManualClock> clock;
    ui::Ref<DVFXViewController> panel;
    bool toFar = true;

    GlideRig()
    {
        ProjectInfo::resetForTesting(&engine);
        ProjectInfo::get().bindEngineChannels();
        ProjectInfo::get().getEffect(0)->setCurrentFX(Audio::kFXDelay);
        auto root = ui::make<ui::ViewController>();
        host.setRoot(root);
        panel = ui::make<DVFXViewController>();
        root->view().addSubview(panel->viewRef());
        panel->setChannelIndex(0);
        panel->setEnabled(true);
        panel->setFxIndex(Audio::kFXDelay);
        host.runUntilIdle();
        renderer.renderCycle(cycle.data(), 256); // the engine takes the delay
        clock = std::dynamic_pointer_cast<foundation::ManualClock>(foundation::RunLoop::main().clock());
    }
    ~GlideRig() { ProjectInfo::resetForTesting(); }

    // Starts a glide to the other corner when none runs (a tap there).
    void keepGliding()
    {
        if (panel->isAnimatedMoving()) return;
        const ui::Size area = panel->userInteractionArea();
        const ui::Point target = toFar ? ui::Point{area.width - 1, area.height - 1} : ui::Point{1, 1};
        toFar = !toFar;
        const int finger = host.touchDown(panel->userInteractionView()->convert(target, nullptr));
        host.up(finger);
    }
    void tick()
    {
        clock->advanceBy(DVFXViewController::kGlideTickSeconds);
        panel->processTimerTick();
    }
};

void BM_FXPanelGlideTick(benchmark::State& state)
{
    GlideRig rig;
    if (!rig.clock) state.SkipWithError("the host's clock is not a manual clock");
    double cpu = 0;
    for (auto _ : state) {
        rig.keepGliding();
        const double started = dvbench::threadCpuSeconds();
        rig.tick();
        cpu += dvbench::threadCpuSeconds() - started;
        rig.renderer.renderCycle(rig.cycle.data(), 256);
    }
    if (state.iterations() > 0) state.counters["msPerTick"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_FXPanelGlideTick)->Unit(benchmark::kMicrosecond);

void BM_FXPanelGlideFrame(benchmark::State& state)
{
    GlideRig rig;
    if (!rig.clock) state.SkipWithError("the host's clock is not a manual clock");
    rig.host.frame();
    double cpu = 0;
    long repainted = 0;
    for (auto _ : state) {
        rig.keepGliding();
        rig.tick();
        const double started = dvbench::threadCpuSeconds();
        if (rig.host.frame()) ++repainted;
        cpu += dvbench::threadCpuSeconds() - started;
        rig.renderer.renderCycle(rig.cycle.data(), 256);
    }
    if (state.iterations() > 0) {
        state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
        // The share of steps whose frame changed pixels (a step may leave the knob where it was).
        state.counters["repaintedShare"] = double(repainted) / double(state.iterations());
    }
}
BENCHMARK(BM_FXPanelGlideFrame)->Unit(benchmark::kMillisecond);

} // namespace
