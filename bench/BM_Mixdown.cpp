// A song mixdown to WAV: four groups playing sixteenth notes over 32 bars at 120 BPM (64 s of audio) with
// a delay on the first effect slot, rendered by the mixdown thread through the hand-over while the main
// thread keeps the notes planned a few bars ahead, as the sequencer does. "xRealtime" is how many times
// faster than real time the WAV is rendered (target: above 300).
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBars = 32;
constexpr std::int64_t kFrames = kBars * 4 * 22050;

// Bars past the song are planned silent: the mixdown renders a block only once the plan reaches past its end,
// so the sequencer's window runs on beyond the song's last bar, as it does in a project's mixdown.
void planBar(AudioControl& control, int bar, int& noteId)
{
    for (int step = 0; step < 16 && bar < kBars; ++step)
        for (int group = 0; group < 4; ++group) {
            if ((step + group) % 2 != 0) continue;
            AudioCntrlNoteOnParams p;
            p.time = bar * engine::kMusicTimePerBar + step * engine::kMusicTimePerSixteenth;
            p.length = engine::kMusicTimePerSixteenth * 3;
            p.channel = group * engine::kChannelsPerGroup + (step + bar) % 4;
            p.note = 48 + (step * 5 + group * 3) % 24;
            p.velocity = 100;
            p.noteId = noteId++;
            control.SetNoteOn(p);
        }
    control.MarkSubmitRangeEnd((bar + 1) * engine::kMusicTimePerBar);
}

void BM_MixdownSong(benchmark::State& state)
{
    std::vector<std::int16_t> left(44100), right(44100);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<std::int16_t>(((i * 37) % 20000 - 10000) * (44100 - i) / 44100);
        right[i] = static_cast<std::int16_t>(((i * 53) % 20000 - 10000) * (44100 - i) / 44100);
    }
    AudioEngine::tSampleData zone;
    zone.leftBuffer = left.data();
    zone.rightBuffer = right.data();
    zone.length = zone.sampleEnd = static_cast<std::uint32_t>(left.size());
    zone.oneshot = false;
    std::vector<AudioEngine::tSampleData> zones{zone};
    const std::string path = (std::filesystem::temp_directory_path() / "drumvale-bench-mixdown.wav").string();

    for (auto _ : state) {
        state.PauseTiming();
        AudioEngine engine(60);
        AudioControl control(engine);
        OfflineRenderer device(control);
        for (int c = 0; c < engine::kMetronomeChannel; ++c) engine.setChannelSample(c, &zones);
        engine.setFX(Audio::kFXDelay, 0);
        engine.setFXValueS(0.5f, 0);
        control.SetBPM(120.0f, false);
        control.BeginExporting(path, kFrames);
        std::vector<tStereo16bit> out(256);
        device.renderCycle(out.data(), 256); // the render thread acknowledges the hand-over
        WaveRenderer renderer;
        int noteId = 1, planned = 0;
        while (planned < 4) planBar(control, planned++, noteId); // the sequencer stays a few bars ahead
        state.ResumeTiming();

        StartMixdownWhenHandedOver(control, renderer);
        while (!renderer.IsComplete()) {
            const MixMusicTime now = control.GetCurrMusicTime();
            if (planned <= kBars && now + 4 * engine::kMusicTimePerBar >= planned * engine::kMusicTimePerBar)
                planBar(control, planned++, noteId);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!renderer.Succeeded()) {
            state.SkipWithError("the mixdown failed");
            break;
        }
    }
    std::filesystem::remove(path);
    const double songSeconds = static_cast<double>(kFrames) / 44100.0;
    state.counters["xRealtime"] = benchmark::Counter(songSeconds * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixdownSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
