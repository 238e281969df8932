// Converts the same 30 s of stereo noise from 44.1 kHz to 48 kHz with our rate converter (its highest
// general-mode quality, an 8-tap kernel) and with libswresample set to 8-tap filters, in 1,024-frame
// blocks, each in its own function so callgrind can count them apart. Tables are built outside them.
//   drumvale-anchor-resample [own|swr|both]
#include "dsp/SampleRateConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kInRate = 44100;
constexpr int kOutRate = 48000;
constexpr unsigned kBlock = 1024;
// This makes 1,323,000 frames. The measuring loops take whole blocks only, so 1,291 blocks go in
// and the last 1,016 frames are left out, for both converters alike.
constexpr unsigned kFrames = kInRate * 30;
constexpr int kFilterTaps = 8;

struct Signal
{
    std::vector<float> left, right;
    // The channels differ in seed, multiplier and increment, so left and right are unlike. The
    // unsigned products wrap modulo 2^32, and the fixed seeds give the same noise on every run.
    Signal() : left(kFrames), right(kFrames)
    {
        unsigned seedL = 3, seedR = 11;
        for (unsigned i = 0; i < kFrames; ++i) {
            seedL = seedL * 1664525u + 1013904223u;
            seedR = seedR * 22695477u + 1u;
            // The shift keeps the upper 24 bits, which a float holds exactly; the result runs from
            // -0.5 up to, but not including, 0.5.
            left[i] = static_cast<float>(seedL >> 8) / 16777216.0f - 0.5f;
            right[i] = static_cast<float>(seedR >> 8) / 16777216.0f - 0.5f;
        }
    }
};

// Room for one block's output: 1,024 frames at 44.1 kHz become about 1,115 at 48 kHz.
constexpr unsigned kCapacity = kBlock * 2 + 64;

} // namespace

// Returns the output frames, so the work cannot be dropped.
[[gnu::noinline]] unsigned measureOwnResample(KV::AB::SampleRateConverter& src, const Signal& s)
{
    std::vector<float> outL(kCapacity), outR(kCapacity);
    float* out[2] = {outL.data(), outR.data()};
    unsigned produced = 0;
    for (unsigned at = 0; at + kBlock <= kFrames; at += kBlock) {
        const float* in[2] = {s.left.data() + at, s.right.data() + at};
        const unsigned n = src.framesYielded(kBlock);
        src.convert(in, kBlock, out, n, 2);
        produced += n;
    }
    // Reading a sample ties the result to the converted audio; noise this small stays far below
    // 1e9, so the count is unchanged.
    return produced + (outL[0] > 1e9f ? 1u : 0u);
}

[[gnu::noinline]] unsigned measureSwrResample(SwrContext* swr, const Signal& s)
{
    std::vector<float> outL(kCapacity), outR(kCapacity);
    std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(outL.data()),
                            reinterpret_cast<std::uint8_t*>(outR.data())};
    unsigned produced = 0;
    for (unsigned at = 0; at + kBlock <= kFrames; at += kBlock) {
        const std::uint8_t* in[2] = {reinterpret_cast<const std::uint8_t*>(s.left.data() + at),
                                     reinterpret_cast<const std::uint8_t*>(s.right.data() + at)};
        // A negative result is an error and adds nothing. No call with null input follows the
        // loop, so frames the converter still holds at the end are not counted.
        const int n = swr_convert(swr, out, static_cast<int>(kCapacity), in, static_cast<int>(kBlock));
        if (n > 0) produced += static_cast<unsigned>(n);
    }
    return produced + (outL[0] > 1e9f ? 1u : 0u);
}

int main(int argc, char** argv)
{
    const char* which = argc > 1 ? argv[1] : "both";
    const Signal signal;
    // Only the exact words swr and own leave a converter out; another word runs both.
    if (std::strcmp(which, "swr") != 0) {
        KV::AB::SampleRateConverter src;
        src.init(kInRate, kOutRate, 2, KV::AB::SampleRateConverter::QualityHigh);
        std::printf("own: %u frames out\n", measureOwnResample(src, signal));
    }
    if (std::strcmp(which, "own") != 0) {
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Planar float matches the one pointer per channel passed for each block. The filter size
        // has to be set before swr_init, which builds the filters from it.
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, kOutRate, &stereo, AV_SAMPLE_FMT_FLTP,
                                kInRate, 0, nullptr) < 0 ||
            av_opt_set_int(swr, "filter_size", kFilterTaps, 0) < 0 || swr_init(swr) < 0) {
            std::fprintf(stderr, "libswresample could not be set up\n");
            return 1;
        }
        std::printf("swr: %u frames out\n", measureSwrResample(swr, signal));
        swr_free(&swr);
    }
    return 0;
}
