// The start/stop editor's busiest frame during a preview, on the tablet (2x): the 0.01 s cursor tick moves
// the play cursor over a 10 s selection of pasted audio, and the frame redraws what it dirtied. msPerFrame is
// the CPU time of one tick and its frame (goal: under 2 ms); the preview plays on a stepped null device, so
// no sound thread runs.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A mono 16-bit WAV of a decaying tone.
void writeTone(const std::filesystem::path& path, int frames)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
    out << "RIFF";
    put(36 + data, 4);
    out << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    out << "data";
    put(data, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(20000 * std::exp(-i / 200000.0) * std::sin(i * 0.03))),
            2);
}

void BM_SampleStartStopPreviewFrame(benchmark::State& state)
{
    foundation::markMainThread();
    const auto plist = std::filesystem::temp_directory_path() / "bm-start-stop.plist";
    foundation::UserDefaults defaults(plist.string());
    ProjectInfo::resetForTesting(&AudioEngine::get(), &defaults);
    SessionMgr& session = createSessionMgr();
    session.Initialize();
    {
        ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
        auto root = ui::make<ui::ViewController>();
        host.setRoot(root);
        DVDialogManager::Environment env;
        env.rootView = [&] { return &root->view(); };
        DVDialogManager manager(env);
        const std::filesystem::path file =
            std::filesystem::path(ConstStrings::sharedString().tmpPath()) / "bm-paste.wav";
        writeTone(file, 44100 * 20);
        auto editor = DVSampleStartStopEditingViewController::initWithAudioFile(file.string(), "Bench",
                                                                                "Bench", nullptr);
        editor->setPlayerFactory([] {
            audio::NullDeviceOptions options;
            options.mode = audio::NullDeviceOptions::Mode::Stepped;
            return std::make_unique<media::LocalFilePlayer>(
                std::make_unique<audio::NullAudioDevice>(options));
        });
        editor->show();
        host.frame();
        double cpu = 0;
        for (auto _ : state) {
            if (!editor->isPlaying()) editor->play();
            const double started = dvbench::threadCpuSeconds();
            host.advance(DVSampleStartStopEditingViewController::kTimerInterval);
            host.frame();
            cpu += dvbench::threadCpuSeconds() - started;
        }
        if (state.iterations() > 0) state.counters["msPerFrame"] = 1000.0 * cpu / double(state.iterations());
        editor->close();
    }
    destroySessionMgr();
    for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    std::filesystem::remove(plist);
}
BENCHMARK(BM_SampleStartStopPreviewFrame)->Unit(benchmark::kMillisecond);

} // namespace
