// The reverb as the insert effects run it: stereo, set up for 128-frame blocks, handed 1,024 frames.
// corePercent is the percentage of one core the reverb takes at 44.1 kHz; xRealtime is how many times faster
// than real time it runs.
#include "dsp/GaloisReverb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kFrames = 1024;

void BM_GaloisReverb(benchmark::State& state)
{
    const bool reduced = state.range(0) != 0;
    const auto hostRate = static_cast<float>(state.range(1));
    auto reverb = std::unique_ptr<KV::DSP::GaloisReverb>(new KV::DSP::GaloisReverb(reduced));
    reverb->onInit();
    reverb->onSetSampleRate(hostRate, 128);
    const float params[9] = {0.4f, 0.1f, 0.5f, 0.4f, 0.9f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (unsigned id = 0; id < 9; ++id) reverb->setParameter(id, params[id]);

    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    unsigned seed = 1;
    for (unsigned i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        inR[i] = -inL[i];
    }
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        reverb->processControlRate();
        reverb->processAudio(in, out, kFrames, nullptr, 0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    const double seconds = static_cast<double>(state.iterations()) * kFrames / hostRate;
    state.counters["framesPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["xRealtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["corePercent"] = 100.0 * elapsed / seconds; // of one core, at real time
}

} // namespace

BENCHMARK(BM_GaloisReverb)
    ->ArgNames({"reduced", "rate"})
    ->Args({1, 44100})
    ->Args({0, 44100})
    ->Args({1, 96000});
