// Runs the reverb as the insert effects do (stereo, 128-frame blocks, control rate once a block) on
// 30 s of decorrelated noise at 48 kHz inside one function, so cachegrind can give its instructions and
// L1 misses per frame.
//   drumvale-anchor-reverb
#include "dsp/GaloisReverb.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kBlock = 128;
constexpr unsigned kRate = 48000;
constexpr unsigned kFrames = kRate * 30;

} // namespace

[[gnu::noinline]] float measureOwnReverb(KV::DSP::GaloisReverb& reverb, const std::vector<float>& inL,
                                         const std::vector<float>& inR)
{
    std::vector<float> outL(kBlock), outR(kBlock);
    float* out[2] = {outL.data(), outR.data()};
    float sum = 0.0f;
    for (unsigned at = 0; at + kBlock <= kFrames; at += kBlock) {
        const float* in[2] = {inL.data() + at, inR.data() + at};
        reverb.processControlRate();
        reverb.processAudio(in, out, kBlock, nullptr, 0);
        sum += outL[0] + outR[kBlock - 1];
    }
    return sum;
}

int main()
{
    std::vector<float> inL(kFrames), inR(kFrames);
    unsigned seedL = 1, seedR = 0x9e3779b9u;
    for (unsigned i = 0; i < kFrames; ++i) {
        seedL = seedL * 1664525u + 1013904223u;
        seedR = seedR * 22695477u + 1u;
        inL[i] = static_cast<float>(seedL >> 8) / 16777216.0f - 0.5f;
        inR[i] = static_cast<float>(seedR >> 8) / 16777216.0f - 0.5f;
    }
    auto reverb = std::unique_ptr<KV::DSP::GaloisReverb>(new KV::DSP::GaloisReverb(false));
    reverb->onInit();
    reverb->onSetSampleRate(static_cast<float>(kRate), static_cast<int>(kBlock));
    const float params[KV::DSP::GaloisReverb::kParameters] = {0.4f, 0.1f, 0.5f, 0.4f, 0.9f,
                                                              0.0f, 0.0f, 0.0f, 1.0f};
    for (unsigned id = 0; id < KV::DSP::GaloisReverb::kParameters; ++id) reverb->setParameter(id, params[id]);
    std::printf("reverb: %u frames, %g\n", kFrames, static_cast<double>(measureOwnReverb(*reverb, inL, inR)));
    reverb->onDeInit();
    return 0;
}
