// A project mixdown the way the export screen makes one: a four-group song of 32 bars at 120 BPM (64 s),
// sixteenth notes on pads (a 0.3 s hit, played whole) and keys (a 1 s tone held for an eighth) with a delay
// on the first effect slot, rendered by DVRenderProject
// through the session (the session's tick and its mixdown planning on the main loop, the mixdown thread,
// a clocked null device as the render thread) to a WAV in the temporary folder. The whole process runs
// on one core. "xRealtime" is how many times faster than real time the WAV is finished (target: above
// 300); "xRealtimeM4A" the same with the AAC conversion included.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBarsPerPattern = 4;
constexpr int kScenes = 8;
constexpr double kSongSeconds = kScenes * kBarsPerPattern * 2.0;

// Every thread of the process shares the first core it may run on.
void pinToOneCore()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
}

struct Rig
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::vector<std::int16_t> hit, tone;
    std::vector<AudioEngine::tSampleData> hitZones, toneZones;
    SessionMgr* session = nullptr;
    foundation::TimerId tick = foundation::kInvalidTimerId;
    std::unique_ptr<audio::AudioSession> deviceSession;
    std::unique_ptr<RemoteIO> device;

    Rig()
    {
        const fs::path root = fs::temp_directory_path() / "drumvale-bench-project-mixdown";
        fs::create_directories(root);
        setenv("DRUMVALE_ROOT", root.c_str(), 1);
        foundation::markMainThread();
        defaults = std::make_unique<foundation::UserDefaults>((root / "defaults.plist").string());
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        fs::create_directories(ConstStrings::sharedString().tmpPath());

        hitZones.push_back(makeZone(hit, 44100 * 3 / 10, 18.0));
        toneZones.push_back(makeZone(tone, 44100, 6.0));
        AudioEngine& engine = AudioEngine::get();
        for (int g = 0; g < engine::kGroupCount; ++g) {
            for (int pad = 0; pad < 4; ++pad) engine.setChannelSample(g * 18 + pad, &hitZones);
            engine.setChannelSample(g * 18 + 16, &toneZones);
            engine.setChannelOneshot(g * 18 + 16, false);
        }
        engine.setFX(Audio::kFXDelay, 0);
        engine.setFXValueS(0.5f, 0);

        session = &createSessionMgr();
        buildSong();
        tick = foundation::RunLoop::main().scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);
        audio::NullDeviceOptions options;
        options.mode = audio::NullDeviceOptions::Mode::Clocked;
        options.startHostTime = 0;
        deviceSession =
            std::make_unique<audio::AudioSession>(std::make_unique<audio::NullAudioDevice>(options));
        device = std::make_unique<RemoteIO>(*deviceSession, AudioEngine::get(), SamplerEngine::get());
        device->setAudioControl(&session->m_audioControl);
        device->startSession(true);
    }
    // A decaying 220 Hz tone of `frames` frames, as one zone over every key.
    static AudioEngine::tSampleData makeZone(std::vector<std::int16_t>& data, std::size_t frames,
                                             double decay)
    {
        data.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / 44100.0;
            data[i] =
                static_cast<std::int16_t>(6000.0 * std::sin(2 * M_PI * 220.0 * t) * std::exp(-t * decay));
        }
        AudioEngine::tSampleData z;
        z.leftBuffer = z.rightBuffer = data.data();
        z.length = z.sampleEnd = static_cast<std::uint32_t>(frames);
        z.rootKey = 60;
        z.noteMin = 0;
        z.noteMax = 127;
        return z;
    }

    ~Rig()
    {
        device->stopSession(true);
        device->setAudioControl(nullptr);
        foundation::RunLoop::main().invalidateTimer(tick);
        destroySessionMgr();
    }

    void buildSong()
    {
        ProjectData& song = session->GetProjectData();
        constexpr MixMusicTime kSixteenth = engine::kMusicTimePerBeat / 4;
        for (int g = 0; g < engine::kGroupCount; ++g)
            for (int p = 0; p < 2; ++p) {
                const SelectedPattern pattern(g, p);
                song.SetGroupPatternExists(pattern, true);
                song.SetPatternLength(pattern, kBarsPerPattern);
                for (int step = 0; step < 16 * kBarsPerPattern; ++step) {
                    if ((step + g) % 4 == 3) continue;
                    PatternEvent e(true);
                    const bool keys = g % 2 == 1;
                    e.m_nChannel = keys ? 16 : (step + p) % 4;
                    e.m_nNote = keys ? 48 + (step * 5 + g * 3 + p * 7) % 24 : 60;
                    e.m_nVelocity = 70 + (step * 11) % 50;
                    e.m_tStart = step * kSixteenth;
                    e.m_tLength = kSixteenth * 2;
                    e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(e.m_tLength));
                    song.AddEventToPattern(pattern, static_cast<int>(engine::musicTimeToTick(e.m_tStart)), e);
                }
            }
        for (int s = 0; s < kScenes; ++s) {
            SceneItem scene;
            scene.m_aPatterns.fill(s % 2);
            song.GetSceneList().AddSceneAtEnd(scene);
        }
        session->SetSelectedScene(SelectedScene(song.GetSceneList().GetSceneIDForPos(0)), false);
    }

    bool render(bool compressed)
    {
        auto render = DVRenderProject::create(session);
        render->setProposedName("bench");
        render->setCompressed(compressed);
        render->setPollInterval(0.001);
        std::optional<bool> result;
        if (!render->start([&result](bool ok) { result = ok; })) return false;
        foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 600.0);
        // Each render writes into a folder of its own: the files go, and the folder with them.
        DVRenderProject::removeOutputFile(render->intermediateFilePath());
        DVRenderProject::removeOutputFile(render->outputFilePath());
        return result.value_or(false);
    }
};

void runMixdown(benchmark::State& state, bool compressed, const char* counter)
{
    pinToOneCore();
    Rig rig;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!rig.render(compressed)) state.SkipWithError("the mixdown failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters[counter] = kSongSeconds * static_cast<double>(state.iterations()) / seconds;
}

void BM_ProjectMixdownWav(benchmark::State& state)
{
    runMixdown(state, false, "xRealtime");
}
void BM_ProjectMixdownM4a(benchmark::State& state)
{
    runMixdown(state, true, "xRealtimeM4A");
}
BENCHMARK(BM_ProjectMixdownWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ProjectMixdownM4a)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
