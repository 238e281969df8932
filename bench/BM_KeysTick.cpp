// The keyboard of the keys page on the tablet (2x): its 0.02 s tick, which mirrors the notes sounding on
// the keys channel on 24 keys and 24 lights, with nothing changed since the last tick and with every key
// and light changing; then the frame drawn after a tick that changed everything. usPerTick (goal: under
// 50 us) and msPerFrame (goal: under 4 ms) are CPU times.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// The keys page of group A on the tablet, a sound on its keys channel, the page active.
struct Stage
{
    foundation::UserDefaults defaults{
        (std::filesystem::temp_directory_path() / "drumvale-bm-keys.plist").string()};
    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    ui::Ref<ui::ViewController> screen = ui::make<ui::ViewController>();
    ui::Ref<DVKeysScrollViewController> page;
    MidiChannel* channel = nullptr;

    Stage()
    {
        foundation::markMainThread();
        ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
        SessionMgr& session = createSessionMgr();
        session.Initialize();
        ProjectInfo::get().bindEngineChannels();
        session.SetGroupMode(0, eGroupDataModeKeys);
        channel = ProjectInfo::get().getGroup(0)->getMidiChannel(GroupInfo::kKeysIndex);
        channel->setLoadState(MidiChannel::kLoaded);
        host.setRoot(screen);
        page = ui::make<DVKeysScrollViewController>(DVKeysScrollViewController::layoutNameForDevice());
        page->setGroupIndex(0);
        screen->addChild(page);
        page->view().setFrame(screen->view().bounds());
        screen->view().addSubview(page->viewRef());
        page->activateView();
        page->keysView()->stopRunLoop(); // the benchmark ticks by hand
        host.runUntilIdle();
    }
    ~Stage()
    {
        page->deactivateView();
        destroySessionMgr();
    }
    // Sounds every note of both rows on odd calls and none on even ones.
    void flipAllNotes(long n)
    {
        const int first = 12 * page->keysView()->octave();
        for (int note = first; note < first + DVKeysViewController::kKeyCount; ++note)
            channel->setNoteOn(n % 2 == 1, MidiChannel::kNoTag, note, 100, false);
    }
};

void BM_KeysTick(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    Stage stage;
    DVKeysViewController& keys = *stage.page->keysView();
    keys.runLoop();
    long n = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        if (changing) stage.flipAllNotes(++n);
        keys.runLoop();
    });
    if (state.iterations() > 0) state.counters["usPerTick"] = 1e6 * cpu / double(state.iterations());
    state.SetLabel(changing ? "everything changing" : "nothing changed");
}
BENCHMARK(BM_KeysTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeysFrame(benchmark::State& state)
{
    Stage stage;
    DVKeysViewController& keys = *stage.page->keysView();
    stage.host.frame();
    long n = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        stage.flipAllNotes(++n);
        keys.runLoop();
        stage.host.frame();
    });
    if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_KeysFrame)->Unit(benchmark::kMillisecond);

} // namespace
