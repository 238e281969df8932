// The group buttons panel on the tablet (2x): its 0.02 s tick over the four groups (A selected, B and D
// pads, C keys), with the same notes sounding since the last tick and with B, C and D hit anew on every
// tick. usPerTick (goal: under 20 us) is CPU time.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

struct Stage
{
    foundation::UserDefaults defaults{
        (std::filesystem::temp_directory_path() / "drumvale-bm-group-panel.plist").string()};
    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    ui::Ref<ui::ViewController> screen = ui::make<ui::ViewController>();
    ui::Ref<DVGroupButtonsPanelViewController> panel;

    Stage()
    {
        foundation::markMainThread();
        ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
        SessionMgr& session = createSessionMgr();
        session.Initialize();
        ProjectInfo::get().bindEngineChannels();
        session.SetGroupMode(2, eGroupDataModeKeys);
        session.SetSelectedGroup(0);
        host.setRoot(screen);
        panel = ui::make<DVGroupButtonsPanelViewController>();
        screen->addChild(panel);
        screen->view().addSubview(panel->viewRef());
        panel->autoRefresh();
        panel->start();
        host.runUntilIdle();
    }
    ~Stage()
    {
        panel->stop();
        destroySessionMgr();
    }
    static MidiChannel& channel(int group, int index)
    {
        return *ProjectInfo::get().getGroup(group)->getMidiChannel(index);
    }
    // Every pad of B and D and twelve keys of C start again.
    static void hitAll()
    {
        for (int group : {1, 3})
            for (int pad = 0; pad < 16; ++pad) channel(group, pad).setNoteOn(true, 1, 36 + pad, 100, false);
        for (int note = 60; note < 72; ++note) channel(2, 16).setNoteOn(true, 1, note, 100, false);
    }
};

void BM_GroupPanelTick(benchmark::State& state)
{
    const bool hits = state.range(0) != 0;
    Stage stage;
    Stage::hitAll();
    stage.panel->runLoop();
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        if (hits) Stage::hitAll();
        stage.panel->runLoop();
    });
    if (state.iterations() > 0) state.counters["usPerTick"] = 1e6 * cpu / double(state.iterations());
    state.SetLabel(hits ? "every group hit anew" : "the same notes sounding");
}
BENCHMARK(BM_GroupPanelTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
