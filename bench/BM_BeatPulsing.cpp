// A display-link frame of a count-in on the tablet (2x): the engine renders a few frames, the session
// ticks, and the link dims both the play and the record button by the new beat position before the frame
// is drawn. msPerFrame is the CPU time of the link's frame and its drawing (goal: under 1 ms); the engine
// render and the session tick are not counted.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Timeline/DVBeatPulsingButtonHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/UiConstants.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Times single display frames while a session is held in a count-in. The renderer and the session
// tick move the beat position on, the helper sets the look of the two buttons from it, and the
// headless host draws them. When the count-in is nearly over or the pulsing has stopped, it is
// started again, so the loop can run for as many frames as the benchmark asks for. The interface
// objects live in an inner block, which ends before the session they depend on is destroyed.
ui::Ref<ui::Image> swatch(double red)
{
    ui::ImageContext ic({44, 44}, false, 2);
    ic.context().setFillColor({red, 0.3, 0.3, 1});
    ic.context().fillRect({0, 0, 44, 44});
    return ic.image();
}

void BM_BeatPulsingFrame(benchmark::State& state)
{
    foundation::markMainThread();
    const auto plist = std::filesystem::temp_directory_path() / "bm-beat-pulsing.plist";
    // ProjectInfo is handed the address of this local, so it is declared outside the inner block
    // and is still there when the session is destroyed.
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
    OfflineRenderer renderer(session.GetAudioControl());
    std::vector<tStereo16bit> out(64);
    {
        ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
        auto vc = ui::make<ui::ViewController>();
        host.setRoot(vc);
        std::array<ui::Ref<ui::Button>, 2> buttons;
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            buttons[b] = ui::make<ui::Button>(ui::Rect{300 + 60.0 * static_cast<double>(b), 20, 44, 44});
            // Each state gets its own red: 0.2, 0.3, 0.6 and 0.7 for states 0, 1, 4 and 5.
            for (const unsigned s : {0u, 1u, 4u, 5u}) buttons[b]->setImage(swatch(0.2 + 0.1 * s), s);
            buttons[b]->setSelected(true);
            vc->view().addSubview(buttons[b]);
        }
        DVBeatPulsingButtonHelper helper;
        helper.setPlayButton(buttons[0].get());
        helper.setRecordButton(buttons[1].get());
        // Stops a take still playing, starts recording, then renders and ticks until the helper
        // animates. The limit of 2000 cycles of 64 frames, 128,000 frames, keeps a helper that
        // never animates from hanging the benchmark.
        const auto startCountIn = [&] {
            if (session.IsPlaying()) session.StopPlaying();
            host.runUntilIdle();
            session.StartRecording();
            for (int i = 0; i < 2000 && !helper.isAnimating(); ++i) {
                renderer.renderCycle(out.data(), 64);
                session.RunLoop();
                host.runUntilIdle();
            }
        };
        startCountIn();
        host.frame();
        double cpu = 0;
        for (auto _ : state) {
            // The beat count is negative during the count-in, so restarting above -0.05 keeps the
            // next frame from falling past its end.
            if (!helper.isAnimating() || session.GetCurrentBeatCount() > -0.05) startCountIn();
            renderer.renderCycle(out.data(), 16);
            session.RunLoop();
            // Only the host's advance lies between the two clock readings; a restarted count-in
            // costs time in the loop but adds nothing to msPerFrame.
            const double started = dvbench::threadCpuSeconds();
            host.advance(ui::kFrameInterval);
            cpu += dvbench::threadCpuSeconds() - started;
        }
        if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
        if (session.IsPlaying()) session.StopPlaying();
    }
    destroySessionMgr();
    std::filesystem::remove(plist);
}
BENCHMARK(BM_BeatPulsingFrame)->Unit(benchmark::kMillisecond);

} // namespace
