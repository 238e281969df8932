// Frames of the tablet root at 2x (2048 x 1536 pixels). BM_TabletRootFullFrame: the whole root (toolbar,
// left panel, screens) laid out and drawn from scratch each time (goal: msPerFrame under 16 ms).
// BM_TabletRootPlayingFrame: a frame while the transport plays, the play and record buttons pulsing with
// the beat and the voice count refreshed (goal: msPerFrame under 4 ms). CPU time of the frame only; the
// engine render and the session tick are not counted.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"
#include "tests/support/TestAppShell.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

SessionMgr& startSession(foundation::UserDefaults& defaults)
{
    ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
    ProjectInfo::get().getMetronome().setMetronome(false);
    SessionMgr& session = createSessionMgr();
    session.Initialize();
    session.GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
    session.SetSelectedScene(SelectedScene(session.GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                             false);
    session.RefreshChannelSetup();
    session.SetSelectedPattern(SelectedPattern(0, 0), false);
    return session;
}

// Every layer of the tree draws again, as after a rotation or the first show.
void invalidate(ui::View& v)
{
    v.setNeedsLayout();
    v.setNeedsDisplay();
    for (const auto& sub : v.subviews()) invalidate(*sub);
}

template <class Body> void withRoot(benchmark::State& state, const char* file, Body&& body)
{
    foundation::markMainThread();
    const auto plist = std::filesystem::temp_directory_path() / file;
    {
        foundation::UserDefaults defaults(plist.string());
        SessionMgr& session = startSession(defaults);
        {
            ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
            // A count that changes every frame, so the label draws again each time.
            struct Shell : dvtest::TestAppShell
            {
                using dvtest::TestAppShell::TestAppShell;
                int n = 0;
                int peakVoiceCount() override { return ++n % 64; }
            } shell(session);
            shell.name = "Bench";
            auto root = ui::make<DVRootViewController>(session, shell, nullptr);
            shell.root = root.get();
            root->view().setFrame(host.window().bounds());
            host.setRoot(root);
            host.runUntilIdle();
            host.frame();
            body(state, session, host, *root);
            if (session.IsPlaying()) session.StopPlaying();
            host.setRoot(nullptr);
        }
        destroySessionMgr();
    }
    std::filesystem::remove(plist);
}

void BM_TabletRootFullFrame(benchmark::State& state)
{
    withRoot(state, "bm-tablet-root-full.plist",
             [](benchmark::State& st, SessionMgr&, ui::test::HeadlessHost& host, DVRootViewController& root) {
                 double cpu = 0;
                 for (auto _ : st) {
                     const double started = dvbench::threadCpuSeconds();
                     invalidate(root.view());
                     benchmark::DoNotOptimize(host.render());
                     cpu += dvbench::threadCpuSeconds() - started;
                 }
                 if (st.iterations() > 0) st.counters["msPerFrame"] = 1000.0 * cpu / double(st.iterations());
             });
}

void BM_TabletRootPlayingFrame(benchmark::State& state)
{
    withRoot(state, "bm-tablet-root-playing.plist",
             [](benchmark::State& st, SessionMgr& session, ui::test::HeadlessHost& host,
                DVRootViewController& root) {
                 OfflineRenderer renderer(session.GetAudioControl());
                 std::vector<tStereo16bit> out(64);
                 root.topToolbarView().startPlaying();
                 host.runUntilIdle();
                 double cpu = 0;
                 for (auto _ : st) {
                     renderer.renderCycle(out.data(), 64);
                     session.RunLoop();
                     const double started = dvbench::threadCpuSeconds();
                     root.topToolbarView().updateVoiceStats();
                     host.advance(ui::kFrameInterval);
                     cpu += dvbench::threadCpuSeconds() - started;
                 }
                 if (st.iterations() > 0) st.counters["msPerFrame"] = 1000.0 * cpu / double(st.iterations());
             });
}

} // namespace

BENCHMARK(BM_TabletRootFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabletRootPlayingFrame)->Unit(benchmark::kMillisecond);
