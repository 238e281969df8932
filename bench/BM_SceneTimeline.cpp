// The scene strip's busiest frames on the tablet (2x) with a full song of 32 scenes: a play-cursor frame
// while the transport runs (the selected cell's display link moves the cursor, the frame is drawn), and a
// drag auto-scroll frame (the drag's display link scrolls the strip, moves the picture, exchanges scenes as
// the finger's slot changes, and the frame is drawn). msPerFrame is the CPU time of the frame (goal: under
// 4 ms); the engine render and the session tick are not counted.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr int kScenes = 32;

// A session with 32 scenes of 1 to 4 bars whose groups repeat patterns of different lengths, and the strip
// on the tablet's screen; `body` runs with both.
void withStrip(const char* name,
               const std::function<void(ui::test::HeadlessHost&, SessionMgr&, DVSceneTimelineViewController&,
                                        OfflineRenderer&)>& body)
{
    foundation::markMainThread();
    const auto plist = std::filesystem::temp_directory_path() / (std::string(name) + ".plist");
    foundation::UserDefaults defaults(plist.string());
    ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
    ProjectInfo::get().getMetronome().setMetronome(false);
    SessionMgr& session = createSessionMgr();
    session.Initialize();
    ProjectData& song = session.GetProjectData();
    for (int g = 0; g < 4; ++g)
        for (int slot = 0; slot < 4; ++slot) song.SetPatternLength(SelectedPattern(g, slot), 1 << slot % 3);
    for (int i = 0; i < kScenes; ++i) {
        SceneItem scene;
        for (int g = 0; g < 4; ++g) scene.m_aPatterns[static_cast<std::size_t>(g)] = (i + g) % 4;
        song.GetSceneList().AddSceneAtEnd(scene);
    }
    session.SetSelectedScene(SelectedScene(song.GetSceneList().GetSceneIDForPos(0)), false);
    session.RefreshChannelSetup();
    session.SetSelectedGroup(0);
    OfflineRenderer renderer(session.GetAudioControl());
    {
        ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
        auto strip = ui::make<DVSceneTimelineViewController>();
        strip->view().setFrame({0, 100, host.profile().screen.width, strip->view().bounds().height()});
        host.window().addSubview(strip->view().shared_from_this());
        strip->viewWillAppear(false);
        host.advance(0.1);
        body(host, session, *strip, renderer);
        strip->view().removeFromSuperview();
    }
    if (session.IsPlaying()) session.StopPlaying();
    destroySessionMgr();
    for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    std::filesystem::remove(plist);
}

void BM_SceneTimelinePlayCursorFrame(benchmark::State& state)
{
    withStrip("bm-scene-cursor", [&](ui::test::HeadlessHost& host, SessionMgr& session,
                                     DVSceneTimelineViewController&, OfflineRenderer& renderer) {
        std::vector<tStereo16bit> out(735);
        session.StartPlaying();
        double cpu = 0;
        for (auto _ : state) {
            renderer.renderCycle(out.data(), 735); // one frame's worth of sound at 60 frames per second
            session.RunLoop();
            const double started = dvbench::threadCpuSeconds();
            host.advance(ui::kFrameInterval);
            cpu += dvbench::threadCpuSeconds() - started;
        }
        if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
    });
}
BENCHMARK(BM_SceneTimelinePlayCursorFrame)->Unit(benchmark::kMillisecond);

void BM_SceneTimelineDragScrollFrame(benchmark::State& state)
{
    withStrip("bm-scene-drag", [&](ui::test::HeadlessHost& host, SessionMgr&,
                                   DVSceneTimelineViewController& strip, OfflineRenderer&) {
        const double y = 100 + strip.view().bounds().height() / 2;
        const double width = host.profile().screen.width;
        // Lift the third scene and hold it near the strip's end: the strip scrolls at full speed.
        const int finger = host.touchDown({250, y});
        host.advance(DVSceneTimelineViewController::kLongPressDuration + 0.3);
        host.move(finger, {width - 12, y});
        double cpu = 0, scrolled = 0;
        for (auto _ : state) {
            // At either end of the content, carry the picture to the other edge of the strip.
            const double offset = strip.tableView->contentOffset().y;
            const double end = strip.tableView->contentSize().height - strip.tableView->frame().height();
            if (strip.autoScrollingRate() > 0 && offset >= end)
                host.move(finger, {12, y});
            else if (strip.autoScrollingRate() < 0 && offset <= 0)
                host.move(finger, {width - 12, y});
            const double started = dvbench::threadCpuSeconds();
            host.advance(ui::kFrameInterval);
            cpu += dvbench::threadCpuSeconds() - started;
            scrolled += std::abs(strip.tableView->contentOffset().y - offset);
        }
        if (state.iterations() > 0) {
            state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
            // Points scrolled per frame: shows the drag really scrolls (at most 10).
            state.counters["pointsPerFrame"] = scrolled / double(state.iterations());
        }
        host.up(finger);
        host.flushAnimations();
    });
}
BENCHMARK(BM_SceneTimelineDragScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
