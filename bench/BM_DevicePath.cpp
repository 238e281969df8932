// The device path's own cost per 256-frame period: RemoteIO on a stepped null device (input callback,
// render callback, slicing, time stamps) around the engine, beside the same engine driven directly by the
// offline renderer. The difference of the two "timePerPeriod" figures is the device layer's overhead.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/Log.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Runs the same engine load in two ways, so that their times per period can be compared. One
// benchmark steps a null device by hand, which drives the engine through the audio session and
// RemoteIO; the other calls the offline renderer. Both load the same voices before the timed loop
// and handle the same number of frames in each iteration, so a change to the load or the period
// has to reach both.
constexpr int kPeriod = 256;

// A few looping voices, so both benchmarks do the same real work inside the engine.
struct Voices
{
    std::vector<std::int16_t> left = std::vector<std::int16_t>(88200),
                              right = std::vector<std::int16_t>(88200);
    std::vector<AudioEngine::tSampleData> zones;

    void load(AudioEngine& engine, AudioControl& control)
    {
        // A sawtooth from -10000 up to at most 9999: sample 540 is 9980 and sample 541 falls back
        // to -9983. The subtraction wraps in the unsigned type, and the cast to 16 bits brings the
        // negative value back.
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        AudioEngine::tSampleData z;
        // The zone holds bare pointers into the two vectors, so neither may be resized while the
        // notes sound.
        z.leftBuffer = left.data();
        z.rightBuffer = right.data();
        z.length = z.sampleEnd = static_cast<std::uint32_t>(left.size());
        z.loopStart = 1000;
        // The loop ends at 1000 + 80000 = 81000, inside the 88200 samples. With one-shot off
        // below, the notes are meant to keep sounding however many periods are run.
        z.loopLength = 80000.0f;
        zones = {z};
        for (int c = 0; c < 8; ++c) {
            engine.setChannelSample(c, &zones);
            engine.setChannelOneshot(c, false);
            AudioCntrlNoteOnParams p;
            p.channel = c;
            p.note = 60;
            p.velocity = 100;
            p.noteId = c + 1;
            control.SetNoteOn(p);
        }
    }
};

void BM_DevicePeriod(benchmark::State& state)
{
    foundation::setLogToStderr(false);
    audio::NullDeviceOptions options;
    options.mode = audio::NullDeviceOptions::Mode::Stepped;
    options.forcedPeriodFrames = kPeriod;
    auto device = std::make_unique<audio::NullAudioDevice>(options);
    // The session takes ownership of the device, so the pointer needed for stepping is fetched
    // before the move; it is good for as long as the session lives.
    audio::NullAudioDevice* raw = device.get();
    audio::AudioSession session(std::move(device));
    AudioEngine engine(32);
    auto sampler = std::make_unique<SamplerEngine>();
    AudioControl control(engine);
    RemoteIO rio(session, engine, *sampler);
    rio.setAudioControl(&control);
    rio.startSession(true);
    // Capture is switched on so that the input side is part of the measured period too.
    rio.m_bCaptureInput = true;
    Voices voices;
    voices.load(engine, control);
    // Two values per frame, left and right, so 512 for a period of 256 frames.
    std::vector<std::int16_t> in(2 * kPeriod, 100), out(2 * kPeriod);
    for (auto _ : state) {
        raw->step(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Inverting the rate gives seconds per period: 1000 periods in 0.05 s show as 50 us.
    state.counters["timePerPeriod"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rio.stopSession(true);
    foundation::setLogToStderr(true);
}
BENCHMARK(BM_DevicePeriod)->Unit(benchmark::kMicrosecond);

void BM_EngineRenderOnly(benchmark::State& state)
{
    AudioEngine engine(32);
    // There is no device session to start here, so the engine is initialized directly, before the
    // voices are loaded.
    engine.initializeAudio();
    AudioControl control(engine);
    OfflineRenderer renderer(control);
    Voices voices;
    voices.load(engine, control);
    std::vector<tStereo16bit> out(kPeriod);
    for (auto _ : state) {
        renderer.renderCycle(out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["timePerPeriod"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineRenderOnly)->Unit(benchmark::kMicrosecond);

} // namespace
