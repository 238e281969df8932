// The reverb as the insert effects run it: stereo, set up for 128-frame blocks, handed 1,024 frames of
// decorrelated left and right noise. corePercent is the share of one core it takes at the host rate, from
// thread CPU time; plainRatio compares it with a plain loop run here that does the design's arithmetic
// per frame (31 modulated interpolated line reads, dampers, output taps, the two-valued circulant
// feedback, three-line allpass diffusers, a shelf and a one-pole per side) without the reverb's ramps,
// bookkeeping or layout.
#include "BenchCounters.h"
#include "dsp/GaloisReverb.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kFrames = 1024;
constexpr int kLines = KV::DSP::GaloisReverb::kLines;

// One delay line of the plain loop. The mask is the buffer size minus one, so wrapping with it
// holds only for power-of-two sizes. write is the slot filled next, and the sample from n frames
// ago sits n slots behind it.
struct PlainLine
{
    std::vector<float> buffer;
    unsigned mask = 0;
    unsigned write = 0;
    float delay = 0.0f;
    float state = 0.0f;
};

// A plain feedback delay network of the reverb's size and per-frame arithmetic.
class PlainNetwork
{
public:
    // Takes the line sizes and read lengths from the reverb, so the reverb must have its sample
    // rate set first. m_allpass has room for at most four diffusers per side: 4 diffusers * 2
    // sides * 3 sections = 24 buffers.
    explicit PlainNetwork(const KV::DSP::GaloisReverb& reverb, int diffusersPerSide)
        : m_diffusers(diffusersPerSide)
    {
        for (int k = 0; k < kLines; ++k) {
            PlainLine& line = m_lines[static_cast<std::size_t>(k)];
            line.buffer.assign(static_cast<std::size_t>(reverb.lineBufferSize(k)), 0.0f);
            line.mask = static_cast<unsigned>(reverb.lineBufferSize(k)) - 1u;
            line.delay = reverb.readLength(k) + 0.25f;
        }
        for (auto& ap : m_allpass) {
            ap.assign(512, 0.0f);
        }
    }

    void process(const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept
    {
        // Each frame reads all lines before writing any, because the feedback into every line
        // needs sums over all the outputs.
        for (unsigned i = 0; i < frames; ++i) {
            m_phase += 0.001f;
            // Odd lines are lengthened while even lines are shortened, by up to 3 samples. One
            // swing takes about 6,283 frames (2 pi / 0.001).
            const float mod = 3.0f * std::sin(m_phase);
            float sum = 0.0f;
            float sumA = 0.0f;
            float wetL = 0.0f;
            float wetR = 0.0f;
            for (int k = 0; k < kLines; ++k) {
                PlainLine& l = m_lines[static_cast<std::size_t>(k)];
                // The delay must stay at 4 or more: less 3 for the swing, n is then still at least
                // 1. With n = 0 the read would hit the slot not yet written this frame, which
                // holds the oldest sample.
                const float d = l.delay + ((k & 1) ? mod : -mod);
                const auto n = static_cast<unsigned>(d);
                // The unsigned subtraction may wrap below zero, and the mask brings it back: write
                // 5, n 10 and mask 1023 give slot 1019.
                const float a = l.buffer[(l.write - n) & l.mask];
                const float b = l.buffer[(l.write - n - 1) & l.mask];
                // b is one sample older than a, so a delay of 1002.75 reads a at 1002 and goes
                // three quarters of the way to b.
                const float x = a + (d - static_cast<float>(n)) * (b - a);
                l.state = 0.7f * x + 0.3f * l.state;
                m_out[static_cast<std::size_t>(k)] = l.state;
                sum += l.state;
                if (k % 2 == 0) sumA += l.state; // about half the lines, as the generator's first value
                wetL += ((k & 3) == 0 ? 0.2f : -0.1f) * l.state;
                wetR += ((k & 3) == 1 ? 0.2f : -0.1f) * l.state;
            }
            for (int k = 0; k < kLines; ++k) {
                PlainLine& l = m_lines[static_cast<std::size_t>(k)];
                // Two shared sums stand in for a full matrix product, so the cost grows with the
                // number of lines, not its square. With 31 outputs of 1, sum is 31 and sumA is 16,
                // giving -6.2 + 5.25 = -0.95.
                const float fb = -0.2f * sum + 0.35f * (sumA - m_out[static_cast<std::size_t>(k)]);
                l.buffer[l.write] = fb + ((k & 1) ? inR[i] : inL[i]) * 0.1f;
                l.write = (l.write + 1) & l.mask;
            }
            for (int d = 0; d < m_diffusers; ++d) {
                wetL = allpass3(2 * d, wetL);
                wetR = allpass3(2 * d + 1, wetR);
            }
            wetL = shelf(0, wetL);
            wetR = shelf(1, wetR);
            m_lp[0] += 0.6f * (wetL - m_lp[0]);
            m_lp[1] += 0.6f * (wetR - m_lp[1]);
            outL[i] = 0.7f * inL[i] + 0.7f * m_lp[0];
            outR[i] = 0.7f * inR[i] + 0.7f * m_lp[1];
        }
    }

private:
    // Three allpass sections in series, with delays of 97, 128 and 159 samples.
    float allpass3(int diffuser, float x) noexcept
    {
        for (int s = 0; s < 3; ++s) {
            auto& buf = m_allpass[static_cast<std::size_t>(diffuser * 3 + s)];
            const unsigned at = m_apWrite & 511u;
            const float delayed = buf[(at - 97u - 31u * static_cast<unsigned>(s)) & 511u];
            const float v = x + 0.5f * delayed;
            buf[at] = v;
            x = delayed - 0.5f * v;
        }
        // All diffusers share one write position, so it moves only after the last one, the right
        // side's final diffuser. process() must therefore call that one last in each frame.
        if (diffuser == 2 * m_diffusers - 1) ++m_apWrite;
        return x;
    }
    float shelf(int side, float x) noexcept
    {
        auto& z = m_shelf[static_cast<std::size_t>(side)];
        const float y = 0.9f * x + z[0];
        // z[0] takes the previous z[1], so it has to be updated first.
        z[0] = -0.1f * x + 0.05f * y + z[1];
        z[1] = 0.01f * x - 0.02f * y;
        return y;
    }

    std::array<PlainLine, kLines> m_lines;
    std::array<float, kLines> m_out{};
    std::array<std::vector<float>, 24> m_allpass;
    std::array<std::array<float, 2>, 2> m_shelf{};
    float m_lp[2] = {};
    float m_phase = 0.0f;
    unsigned m_apWrite = 0;
    int m_diffusers;
};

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
    unsigned seedL = 1;
    unsigned seedR = 0x9e3779b9u;
    for (unsigned i = 0; i < kFrames; ++i) {
        seedL = seedL * 1664525u + 1013904223u;
        seedR = seedR * 22695477u + 1u;
        // The top 24 bits fit a float exactly, and the result lies from -0.5 up to but not
        // including 0.5.
        inL[i] = static_cast<float>(seedL >> 8) / 16777216.0f - 0.5f;
        inR[i] = static_cast<float>(seedR >> 8) / 16777216.0f - 0.5f;
    }
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        reverb->processControlRate();
        reverb->processAudio(in, out, kFrames, nullptr, 0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    });
    const auto iterations = static_cast<long>(state.iterations());
    // The audio time covered: at 44,100 Hz each iteration stands for 1024 / 44100 s, about 23.2
    // ms.
    dvbench::setRealtimeCounters(state, cpu, static_cast<double>(iterations) * kFrames / hostRate);

    // The plain loop runs at the internal rate the network runs at, for as many frames.
    const double internalFrames = kFrames * reverb->internalSampleRate() / hostRate;
    // Must not exceed kFrames, the length of the buffers process() walks. An internal rate of half
    // the host rate gives 512 frames.
    const auto plainFrames = static_cast<unsigned>(internalFrames);
    PlainNetwork plain(*reverb, reduced ? 2 : 4);
    const double plainCpu = dvbench::referenceCpuSeconds(iterations, [&] {
        plain.process(inL.data(), inR.data(), outL.data(), outR.data(), plainFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    });
    // Both times cover the same number of iterations, so a ratio of 2 means the reverb takes twice
    // the plain loop's CPU time. The counter is left out when no time was measured.
    if (plainCpu > 0.0) state.counters["plainRatio"] = cpu / plainCpu;
}

} // namespace

BENCHMARK(BM_GaloisReverb)
    ->ArgNames({"reduced", "rate"})
    ->Args({1, 44100})
    ->Args({0, 44100})
    ->Args({1, 96000});
