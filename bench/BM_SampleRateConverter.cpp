// The rate converter on stereo 1,024-frame input blocks, per mode. corePercent is the share of one core
// that converting a stream at the real input rate takes, from thread CPU time; plainRatio compares it with
// a plain polyphase loop run here that does the same number of multiply-adds per output frame from
// precomputed weights. snrDb is the signal-to-residual ratio of a 997 Hz tone after conversion; aliasDb
// the level of what a tone the output cannot carry (down) or its image (up) leaves in the output, relative
// to the tone.
#include "BenchCounters.h"
#include "dsp/SampleRateConverter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Src = KV::AB::SampleRateConverter;

constexpr unsigned kFrames = 1024;

// Converts a tone of the given frequency in 1,024-frame blocks and returns the output after the start.
std::vector<float> convertTone(float inRate, float outRate, Src::eQuality quality, double hz)
{
    Src src;
    src.init(inRate, outRate, 1, quality);
    std::vector<float> in(kFrames), out;
    std::vector<float> block(kFrames * static_cast<unsigned>(outRate / inRate + 2.0f));
    for (int b = 0; b < 24; ++b) {
        for (unsigned i = 0; i < kFrames; ++i)
            in[i] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(b * kFrames + i) / inRate));
        const unsigned n = src.framesYielded(kFrames);
        const float* ip[1] = {in.data()};
        float* op[1] = {block.data()};
        src.convert(ip, kFrames, op, n, 1);
        out.insert(out.end(), block.begin(), block.begin() + n);
    }
    out.erase(out.begin(), out.begin() + static_cast<long>(out.size() / 4)); // past the start
    return out;
}

// Energy of x and of its residual after a least-squares fit of a sine and cosine at hz.
void fitTone(const std::vector<float>& x, double hz, double rate, double& toneEnergy, double& residual)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    toneEnergy = 0.0;
    residual = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        const double fit = a * std::sin(w) + b * std::cos(w);
        toneEnergy += fit * fit;
        residual += (x[i] - fit) * (x[i] - fit);
    }
}

void qualityCounters(benchmark::State& state, float inRate, float outRate, Src::eQuality quality)
{
    double tone = 0.0, residual = 0.0;
    fitTone(convertTone(inRate, outRate, quality, 997.0), 997.0, outRate, tone, residual);
    state.counters["snrDb"] = 10.0 * std::log10(tone / std::max(residual, 1e-30));
    const double lowNyquist = 0.5 * std::min(inRate, outRate);
    if (outRate < inRate) { // a tone between the two Nyquist rates should vanish
        const double hz = 0.5 * (lowNyquist + 0.5 * inRate);
        const auto out = convertTone(inRate, outRate, quality, hz);
        double energy = 0.0;
        for (float v : out) energy += static_cast<double>(v) * v;
        const double reference = 0.125 * static_cast<double>(out.size()); // the tone at full level
        state.counters["aliasDb"] = 10.0 * std::log10(std::max(energy, 1e-30) / reference);
    } else { // a tone near the input Nyquist: what is not the tone is its image
        const double hz = 0.8 * lowNyquist;
        fitTone(convertTone(inRate, outRate, quality, hz), hz, outRate, tone, residual);
        state.counters["aliasDb"] = 10.0 * std::log10(std::max(residual, 1e-30) / tone);
    }
}

void BM_SampleRateConverter(benchmark::State& state)
{
    const auto inRate = static_cast<float>(state.range(0));
    const auto outRate = static_cast<float>(state.range(1));
    const auto quality = static_cast<Src::eQuality>(state.range(2));
    Src src;
    src.init(inRate, outRate, 2, quality);

    std::vector<float> inL(kFrames), inR(kFrames);
    unsigned seed = 3;
    unsigned seedR = 11;
    for (unsigned i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        seedR = seedR * 22695477u + 1u;
        inL[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        inR[i] = static_cast<float>(seedR >> 8) / 16777216.0f - 0.5f;
    }
    const unsigned capacity = kFrames * static_cast<unsigned>(outRate / inRate + 2.0f);
    std::vector<float> outL(capacity), outR(capacity);
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    unsigned produced = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        const unsigned n = src.framesYielded(kFrames);
        src.convert(in, kFrames, out, n, 2);
        produced = n;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    });
    const auto iterations = static_cast<long>(state.iterations());
    const double frames = static_cast<double>(iterations) * kFrames;
    dvbench::setRealtimeCounters(state, cpu, frames / inRate);
    state.counters["usPer1024"] = 1e6 * cpu / static_cast<double>(iterations);

    // Plain loop: per output frame and channel, a dot product of the converter's tap count with weights
    // from a small precomputed table, reading straight from the block.
    const int taps = src.mode() == Src::ModeGeneral ? src.historyLength() * 4 : Src::kWholeTaps;
    std::vector<float> weights(static_cast<std::size_t>(taps) * 64);
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 0.01f * static_cast<float>(i % 17);
    const double step = static_cast<double>(inRate) / outRate;
    const double plainCpu = dvbench::referenceCpuSeconds(iterations, [&] {
        for (unsigned j = 0; j < produced; ++j) {
            const double at = static_cast<double>(j) * step;
            const auto first = std::min(static_cast<unsigned>(at), kFrames - static_cast<unsigned>(taps));
            const float* w = weights.data() + (j & 63u) * static_cast<unsigned>(taps);
            for (int c = 0; c < 2; ++c) {
                const float* x = in[c] + first;
                float y = 0.0f;
                for (int m = 0; m < taps; ++m) y += w[m] * x[m];
                out[c][j] = y;
            }
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    });
    if (plainCpu > 0.0) state.counters["plainRatio"] = cpu / plainCpu;
    qualityCounters(state, inRate, outRate, quality);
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
