// The rate converter on stereo 1,024-frame input blocks, per mode. corePercent is the percentage of
// one core it takes to convert a 44.1 kHz stream in real time (input frames counted at 44.1 kHz).
#include "dsp/SampleRateConverter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Src = KV::AB::SampleRateConverter;

constexpr unsigned kFrames = 1024;
constexpr double kRate = 44100.0;

void BM_SampleRateConverter(benchmark::State& state)
{
    const auto inRate = static_cast<float>(state.range(0));
    const auto outRate = static_cast<float>(state.range(1));
    const auto quality = static_cast<Src::eQuality>(state.range(2));
    Src src;
    src.init(inRate, outRate, 2, quality);

    std::vector<float> inL(kFrames), inR(kFrames);
    unsigned seed = 3;
    for (unsigned i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        inR[i] = 0.5f * inL[i];
    }
    const unsigned capacity = kFrames * static_cast<unsigned>(outRate / inRate + 2.0f);
    std::vector<float> outL(capacity), outR(capacity);
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const unsigned n = src.framesYielded(kFrames);
        src.convert(in, kFrames, out, n, 2);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["framesPerSecond"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["xRealtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["corePercent"] = 100.0 * elapsed / (frames / kRate); // of one core, at real time
}

} // namespace

BENCHMARK(BM_SampleRateConverter)
    ->ArgNames({"in", "out", "quality"})
    ->Args({96000, 48000, 2})
    ->Args({48000, 96000, 2})
    ->Args({132300, 44100, 2})
    ->Args({44100, 48000, 0})
    ->Args({44100, 48000, 2})
    ->Args({48000, 44100, 2});
