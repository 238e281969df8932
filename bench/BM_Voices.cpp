// Voice engine load: sustained voices on looping zones with both effect slots running, rendered through
// the render callbacks in 256-frame buffers. The counter "realtimeFraction" is the share of one core
// that real-time playback at 44,100 Hz would take (target for 160 voices and two effects: below 0.10).
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_Voices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const auto fx1 = static_cast<Audio::eFX>(state.range(1));
    AudioEngine engine(voices);
    AudioControl control(engine);
    OfflineRenderer renderer(control);

    std::vector<std::int16_t> left(88200), right(88200);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        right[i] = static_cast<std::int16_t>((i * 53) % 20000 - 10000);
    }
    AudioEngine::tSampleData zone;
    zone.leftBuffer = left.data();
    zone.rightBuffer = right.data();
    zone.length = static_cast<std::uint32_t>(left.size());
    zone.sampleEnd = zone.length;
    zone.loopStart = 1000;
    zone.loopLength = 80000.0f;
    std::vector<AudioEngine::tSampleData> zones{zone};
    for (int c = 0; c < 72; ++c) {
        engine.setChannelSample(c, &zones);
        engine.setChannelOneshot(c, false);
    }
    engine.setFX(Audio::kFXDelay, 0);
    engine.setFXValueX(0.5f, 0);
    engine.setFXValueY(0.5f, 0, false);
    engine.setFXValueS(0.5f, 0);
    engine.setFX(fx1, 1);
    engine.setFXValueX(0.5f, 1);
    engine.setFXValueY(0.5f, 1, false);
    engine.setFXValueS(0.5f, 1);
    for (int v = 0; v < voices; ++v) {
        AudioCntrlNoteOnParams p;
        p.time = v;
        p.channel = v % 72;
        p.note = 40 + v % 40; // pitched: the interpolator does real work
        p.velocity = 100;
        p.noteId = v + 1;
        control.SetNoteOn(p);
    }
    std::vector<tStereo16bit> out(256);
    for (int i = 0; i < 200; ++i) renderer.renderCycle(out.data(), 256); // let the effects fade in
    if (engine.getNumVoicesActive(-1) != voices) state.SkipWithError("voices did not all start");

    for (auto _ : state) {
        renderer.renderCycle(out.data(), 256);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = engine.getNumVoicesActive(-1);
    state.counters["realtimeFraction"] = benchmark::Counter(
        256.0 / 44100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Voices)
    ->ArgNames({"voices", "fx2"})
    ->Args({60, Audio::kFXReverb})
    ->Args({160, Audio::kFXReverb})
    ->Args({160, Audio::kFXChorus});
