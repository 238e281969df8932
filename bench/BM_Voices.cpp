// Voice engine load: voices on looping zones with both effect slots running, rendered through the render
// callbacks in 256-frame buffers. Arguments: the voice count, the number of distinct samples the voices
// play (1: every voice reads the same memory; 72: one per channel, as a full project does), and churn
// (1: inside the timed loop a sixteenth of the voices stop and new notes start each buffer, stealing
// voices once the limit is reached). corePercent is the share of one core real-time playback at
// 44,100 Hz takes, from thread CPU time; plainRatio compares the engine with a plain loop run here that
// does the voices' arithmetic only: the same 20.12 linear interpolation of the same samples at the same
// steps, multiply-added in Q31 into the buses these voices send to. With both effect slots in use and
// the channels' sends at their default 1, that is all six: dry, effect 1 and effect 2, left and right.
#include "BenchCounters.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kFrames = 256;
constexpr std::size_t kSampleFrames = 88200;

struct Samples
{
    std::vector<std::vector<std::int16_t>> left, right;
    std::vector<std::vector<AudioEngine::tSampleData>> zones;

    explicit Samples(int count)
    {
        left.resize(static_cast<std::size_t>(count));
        right.resize(static_cast<std::size_t>(count));
        zones.resize(static_cast<std::size_t>(count));
        for (std::size_t s = 0; s < left.size(); ++s) {
            left[s].resize(kSampleFrames);
            right[s].resize(kSampleFrames);
            for (std::size_t i = 0; i < kSampleFrames; ++i) {
                left[s][i] = static_cast<std::int16_t>((i * (37 + s)) % 20000 - 10000);
                right[s][i] = static_cast<std::int16_t>((i * (53 + s)) % 20000 - 10000);
            }
            AudioEngine::tSampleData zone;
            zone.leftBuffer = left[s].data();
            zone.rightBuffer = right[s].data();
            zone.length = static_cast<std::uint32_t>(kSampleFrames);
            zone.sampleEnd = zone.length;
            zone.loopStart = 1000;
            zone.loopLength = 80000.0f;
            zones[s] = {zone};
        }
    }
};

AudioCntrlNoteOnParams note(int v, MixMusicTime time)
{
    AudioCntrlNoteOnParams p;
    p.time = time;
    p.channel = v % 72;
    p.note = 40 + v % 40; // pitched: the interpolator does real work
    p.velocity = 100;
    p.noteId = v + 1;
    return p;
}

// The voices' arithmetic alone, as a plain loop: per voice and frame, 20.12 interpolation of both sides
// and a Q31 multiply-add into each left and right bus the voice sends to.
class PlainVoices
{
public:
    PlainVoices(const Samples& samples, int voices)
    {
        for (int v = 0; v < voices; ++v) {
            const auto s = static_cast<std::size_t>(v % 72) % samples.left.size();
            const double ratio = std::pow(2.0, (40 + v % 40 - 60) / 12.0);
            m_voices.push_back({samples.left[s].data(), samples.right[s].data(), 0u,
                                static_cast<std::uint32_t>(ratio * 4096.0), 1500000000});
        }
    }
    void render()
    {
        for (auto& bus : m_buses) bus.fill(0);
        for (Voice& v : m_voices) {
            for (int i = 0; i < kFrames; ++i) {
                const std::size_t j = v.pos >> 12;
                const std::int32_t f = static_cast<std::int32_t>(v.pos & 4095u);
                const std::int32_t a = v.left[j], b = v.left[j + 1];
                const std::int32_t ar = v.right[j], br = v.right[j + 1];
                v.pos += v.step;
                if (v.pos > (81000u << 12)) v.pos -= 80000u << 12;
                const std::int64_t L = (b - a) * f + a * 4096;
                const std::int64_t R = (br - ar) * f + ar * 4096;
                const auto ui = static_cast<std::size_t>(i);
                for (std::size_t pair = 0; pair < kBusPairs; ++pair) {
                    m_buses[2 * pair][ui] += static_cast<std::int32_t>((v.gain * L + (1ll << 31)) >> 32);
                    m_buses[2 * pair + 1][ui] += static_cast<std::int32_t>((v.gain * R + (1ll << 31)) >> 32);
                }
            }
        }
        for (auto& bus : m_buses) benchmark::DoNotOptimize(bus.data());
    }

private:
    struct Voice
    {
        const std::int16_t* left;
        const std::int16_t* right;
        std::uint32_t pos;
        std::uint32_t step;
        std::int64_t gain;
    };
    std::vector<Voice> m_voices;
    static constexpr std::size_t kBusPairs = 3;
    std::array<std::array<std::int32_t, kFrames>, 2 * kBusPairs> m_buses{};
};

void BM_Voices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const int distinct = static_cast<int>(state.range(1));
    const bool churn = state.range(2) != 0;
    AudioEngine engine(voices);
    AudioControl control(engine);
    OfflineRenderer renderer(control);
    const Samples samples(distinct);
    for (int c = 0; c < 72; ++c) {
        engine.setChannelSample(c, &samples.zones[static_cast<std::size_t>(c % distinct)]);
        engine.setChannelOneshot(c, false);
    }
    engine.setFX(Audio::kFXDelay, 0);
    engine.setFXValueX(0.5f, 0);
    engine.setFXValueY(0.5f, 0, false);
    engine.setFXValueS(0.5f, 0);
    engine.setFX(Audio::kFXReverb, 1);
    engine.setFXValueX(0.5f, 1);
    engine.setFXValueY(0.5f, 1, false);
    engine.setFXValueS(0.5f, 1);
    for (int v = 0; v < voices; ++v) control.SetNoteOn(note(v, v));
    std::vector<tStereo16bit> out(kFrames);
    for (int i = 0; i < 200; ++i) renderer.renderCycle(out.data(), kFrames); // let the effects fade in
    if (engine.getNumVoicesActive(-1) != voices) state.SkipWithError("voices did not all start");

    int next = voices;
    const int perBuffer = std::max(1, voices / 16);
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        if (churn) {
            const MixMusicTime now = control.GetAbsoluteMusicTime();
            for (int k = 0; k < perBuffer; ++k) {
                control.SetNoteOff(static_cast<unsigned>(next - voices + 1), now);
                control.SetNoteOn(note(next, now)); // steals when the limit is reached
                ++next;
            }
        }
        renderer.renderCycle(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    });
    const auto iterations = static_cast<long>(state.iterations());
    dvbench::setRealtimeCounters(state, cpu, static_cast<double>(iterations) * kFrames / 44100.0);
    state.counters["voicesActive"] = engine.getNumVoicesActive(-1);

    PlainVoices plain(samples, voices);
    const double plainCpu = dvbench::referenceCpuSeconds(iterations, [&] { plain.render(); });
    if (plainCpu > 0.0) state.counters["plainRatio"] = cpu / plainCpu;
}

} // namespace

BENCHMARK(BM_Voices)
    ->ArgNames({"voices", "samples", "churn"})
    ->ArgsProduct({{10, 40, 160, 256}, {1, 72}, {0}})
    ->Args({160, 72, 1})
    ->Args({256, 72, 1});
