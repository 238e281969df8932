// A frame of the tablet's performance screen at 2x while recording: the 16 pads of the shown group lit
// (their notes held) and the count-in beat changing over the right panel. Each iteration advances the
// manual clock by one frame, so the pads page's light tick, the count-in tick and the drawing of what
// changed are counted (goal: msPerFrame under 4 ms). CPU time of the frame only.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_PerformanceScreenFrame(benchmark::State& state)
{
    foundation::markMainThread();
    const auto plist = std::filesystem::temp_directory_path() / "bm-performance-screen.plist";
    {
        foundation::UserDefaults defaults(plist.string());
        ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
        ProjectInfo::get().getMetronome().setMetronome(false);
        SessionMgr& session = createSessionMgr();
        session.Initialize();
        session.GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
        session.SetSelectedScene(SelectedScene(session.GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                                 false);
        session.RefreshChannelSetup();
        session.SetSelectedPattern(SelectedPattern(0, 0), false);
        {
            ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
            dvtest::TestAppShell shell(session);
            auto screen = ui::make<DVPerformanceViewController>(shell);
            shell.root = screen.get();
            // A count-in that moves a quarter beat per frame.
            shell.transport.countingIn = true;
            shell.transport.musicTime = -4 * 4096;
            host.setRoot(screen);
            screen->reload();
            host.flushAnimations();
            GroupInfo* group = ProjectInfo::get().getGroup(0);
            for (int pad = 0; pad < 16; ++pad) {
                MidiChannel* c = group->getMidiChannel(pad);
                c->setLoadState(MidiChannel::kLoaded);
                c->setNoteOn(true, 1, c->getNote(), 100, false);
            }
            screen->processRecording(true);
            host.advance(ui::kFrameInterval);
            double cpu = 0;
            for (auto _ : state) {
                std::int64_t& time = shell.transport.musicTime;
                time = time + 1024 >= 0 ? -4 * 4096 : time + 1024;
                const double started = dvbench::threadCpuSeconds();
                host.advance(ui::kFrameInterval);
                cpu += dvbench::threadCpuSeconds() - started;
            }
            if (state.iterations() > 0)
                state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
            host.setRoot(nullptr);
        }
        destroySessionMgr();
    }
    std::filesystem::remove(plist);
}

} // namespace

BENCHMARK(BM_PerformanceScreenFrame)->Unit(benchmark::kMillisecond);
