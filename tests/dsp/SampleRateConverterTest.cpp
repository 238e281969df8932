/*
 * Checks a block-based sample rate converter against closed-form answers and against itself. A
 * typical test sets the converter up with two rates, a channel count and a quality, then for each
 * block asks framesYielded how many outputs the current phase gives and hands that number to
 * convert, which moves the phase on, so the question has to come first. Phase and history stay in
 * the converter between calls, which is why the same signal cut into different blocks must give
 * the same output. Expected values come from kaisersinc for whole ratios and from the quality's
 * kernel for free ones.
 */
#include "dsp/SampleRateConverter.h"
#include "tests/dsp/SignalHelpers.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

using KV::AB::SampleRateConverter;
using Src = KV::AB::SampleRateConverter;

namespace {

// Converts a mono signal in blocks, asking framesYielded for each block's output count.
std::vector<float> convertInBlocks(Src& src, const std::vector<float>& in,
                                   const std::vector<unsigned>& blocks)
{
    // The converter is not reset here, so a second call on the same object carries on from the
    // phase and history the first one left.
    std::vector<float> out;
    std::size_t at = 0;
    std::size_t b = 0;
    std::vector<float> buffer;
    while (at < in.size()) {
        // The block list is reused from its start when it runs out, and the last block is cut to
        // what is left: 400 samples with {64} give six blocks of 64 and one of 16. The list must
        // not be empty, because of the modulo, and needs at least one non-zero size or the loop
        // would not advance.
        const unsigned frames =
            static_cast<unsigned>(std::min<std::size_t>(blocks[b++ % blocks.size()], in.size() - at));
        // Must be asked before convert, since the answer depends on the phase that convert
        // changes. It can be 0 for a short block when downsampling.
        const unsigned yielded = src.framesYielded(frames);
        // The fill value lies far outside the test signals, so an output that convert leaves
        // unwritten shows up in the comparison.
        buffer.assign(yielded, -99.0f);
        const float* inPtr[1] = {in.data() + at};
        float* outPtr[1] = {buffer.data()};
        src.convert(inPtr, frames, outPtr, yielded, 1);
        out.insert(out.end(), buffer.begin(), buffer.end());
        at += frames;
    }
    return out;
}

// Runs the signal as a single block, which serves as the reference for chunked runs. An empty
// input gives an empty result: the block size would be 0, but the loop is not entered.
std::vector<float> convertWhole(Src& src, const std::vector<float>& in)
{
    return convertInBlocks(src, in, {static_cast<unsigned>(in.size())});
}

} // namespace

TEST(SampleRateConverter, InitChoosesModeAndTables)
{
    struct Case
    {
        float in, out;
        Src::eQuality q;
        Src::Mode mode;
        // For free ratios, steps is the whole part of in / out and remainder is what is left in
        // units of the output rate: 48000 -> 44100 gives 1 step and 48000 - 44100 = 3900, while
        // 44100 -> 48000 gives 0 steps and the full 44100. Whole upward ratios are expected to
        // hold 0 and 1.0 instead.
        int steps;
        float remainder;
        int factor;
        // Taps grow when downsampling because the kernel is stretched by in / out: the 4-tap low
        // quality kernel at 48000 -> 44100 covers 4 * 1.088 = 4.35 input frames, hence 5. Whole
        // ratios and pass-through report 0.
        int taps;
        // In the free-ratio rows the expected history fits the tap count divided by four and
        // rounded up: 4 taps give 1, while 5, 7 and 8 give 2.
        int history;
    };
    const auto cases = std::to_array<Case>({
        {96000, 48000, Src::QualityHigh, Src::ModeDown2, 2, 0.0f, 2, 0, 6},
        {48000, 96000, Src::QualityHigh, Src::ModeUp2, 0, 1.0f, 2, 0, 6},
        {132300, 44100, Src::QualityHigh, Src::ModeDownWhole, 3, 0.0f, 3, 0, 10},
        {44100, 132300, Src::QualityHigh, Src::ModeUpWhole, 0, 1.0f, 3, 0, 10},
        {44100, 48000, Src::QualityLow, Src::ModeGeneral, 0, 44100.0f, 0, 4, 1},
        {48000, 44100, Src::QualityLow, Src::ModeGeneral, 1, 3900.0f, 0, 5, 2},
        {44100, 48000, Src::QualityHigh, Src::ModeGeneral, 0, 44100.0f, 0, 8, 2},
        {48000, 44100, Src::QualityMedium, Src::ModeGeneral, 1, 3900.0f, 0, 7, 2},
        {44100, 44100, Src::QualityLow, Src::ModePassThrough, 1, 0.0f, 0, 0, 0},
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        Src src;
        EXPECT_EQ(src.mode(), Src::ModeNone);
        src.init(c.in, c.out, 2, c.q);
        EXPECT_EQ(src.mode(), c.mode);
        EXPECT_EQ(src.wholeSteps(), c.steps);
        // Exact comparison works because these rates and their differences are whole numbers that
        // a float holds without rounding.
        EXPECT_EQ(src.remainder(), c.remainder);
        EXPECT_EQ(src.factor(), c.factor);
        EXPECT_EQ(src.tapCount(), c.taps);
        EXPECT_EQ(src.historyLength(), c.history);
        // The phase starts at position 1 with no fraction, in every mode listed; resetAllChannels
        // is expected to return to the same point.
        EXPECT_EQ(src.position(), 1);
        EXPECT_EQ(src.fraction(), 0.0f);
        EXPECT_FLOAT_EQ(src.ratio(), c.out / c.in);
    }
}

TEST(SampleRateConverter, RefusesUnusableRatesAndWritesSilence)
{
    // NaN needs its own entry because every ordered comparison with it is false, so a plain "rate
    // <= 0" test would let it through.
    for (float bad : {0.0f, -44100.0f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        Src src;
        src.init(bad, 44100.0f, 1, Src::QualityLow);
        EXPECT_EQ(src.mode(), Src::ModeNone);
        // The second init reuses the object, so each bad value is tried as the input rate and as
        // the output rate.
        src.init(44100.0f, bad, 1, Src::QualityLow);
        EXPECT_EQ(src.mode(), Src::ModeNone);
        // The output is preset to 5 so that the zeros below can only come from convert writing
        // them, not from a buffer that was silent already.
        std::vector<float> in(16, 1.0f), out(16, 5.0f);
        const float* i[1] = {in.data()};
        float* o[1] = {out.data()};
        src.convert(i, 16, o, 16, 1);
        for (float v : out) EXPECT_EQ(v, 0.0f);
        // No frames are promised without a mode, so a caller that follows framesYielded would ask
        // for none; the 16 outputs above are requested by hand.
        EXPECT_EQ(src.framesYielded(16), 0u);
    }
}

TEST(SampleRateConverter, KaiserSincTaps)
{
    EXPECT_EQ(Src::kaisersinc(0.0f, 16, 8.0f), 1.0f);
    EXPECT_NEAR(Src::kaisersinc(0.5f, 16, 8.0f), 0.627376f, 1e-6);
    EXPECT_EQ(Src::kaisersinc(-0.5f, 16, 8.0f), Src::kaisersinc(0.5f, 16, 8.0f));
    // A sinc is zero at every whole number but 0. This is what lets whole-ratio upsampling pass
    // the input samples through unchanged between the computed ones.
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(Src::kaisersinc(static_cast<float>(k), 16, 8.0f), 0.0f, 1e-7);
    EXPECT_EQ(Src::kaisersinc(9.0f, 16, 8.0f), 0.0f); // outside the window
}

TEST(SampleRateConverter, KernelsInterpolate)
{
    for (auto q : {Src::QualityLow, Src::QualityMedium, Src::QualityHigh}) {
        SCOPED_TRACE(q);
        const auto k = Src::kernel(q);
        EXPECT_NEAR(k.evaluate(0.0), 1.0, 1e-6);
        // The kernel must be 1 at 0 and 0 at the other whole offsets, so an output that falls
        // exactly on an input frame returns that frame's value.
        for (int x = 1; x <= k.taps / 2; ++x) {
            EXPECT_NEAR(k.evaluate(x), 0.0, 1e-4);
            EXPECT_NEAR(k.evaluate(x - 1e-9), k.evaluate(x + 1e-9), 1e-4); // continuous at piece joins
        }
        EXPECT_EQ(k.evaluate(k.taps / 2 + 0.5), 0.0);
        double sum = 0.0; // partition of unity at a half-way point
        // The samples taken are the offsets seen by an output midway between two inputs, for 4
        // taps -1.5, -0.5, 0.5 and 1.5. Their sum is the gain for a constant signal at that phase,
        // so it has to stay near 1.
        for (int x = -k.taps / 2; x < k.taps / 2; ++x) sum += k.evaluate(x + 0.5);
        EXPECT_NEAR(sum, 1.0, 1e-3);
    }
}

TEST(SampleRateConverter, UpByTwoImpulseResponse)
{
    Src src;
    src.init(48000.0f, 96000.0f, 1, Src::QualityHigh);
    // 24 input frames give 48 outputs, enough for the whole response of 32 outputs and a silent
    // tail.
    std::vector<float> in(24, 0.0f);
    in[0] = 1.0f;
    const auto out = convertWhole(src, in);
    ASSERT_EQ(out.size(), 48u);
    // The impulse at input 0 comes out at 16, which is 8 input frames late. Even outputs are
    // delayed input samples, so exact equality holds for them.
    EXPECT_EQ(out[16], 1.0f);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // Odd outputs lie halfway between inputs and run through the 16 taps in turn: k = 7 gives
        // kaisersinc(-0.5) for out[15] and k = 8 gives kaisersinc(0.5) for out[17].
        EXPECT_EQ(out[static_cast<std::size_t>(2 * k + 1)],
                  Src::kaisersinc(static_cast<float>(k) - 7.5f, 16, 8.0f));
        // k = 8 is out[16], the impulse itself, already checked above.
        if (k != 8) {
            EXPECT_EQ(out[static_cast<std::size_t>(2 * k)], 0.0f);
        }
    }
    EXPECT_NEAR(out[15], 0.627376f, 1e-6);
    EXPECT_NEAR(out[17], 0.627376f, 1e-6);
    for (std::size_t i = 32; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
}

TEST(SampleRateConverter, DownByTwoSettlesAtOneForConstantInput)
{
    Src src;
    src.init(96000.0f, 48000.0f, 1, Src::QualityHigh);
    // Output m is centred on input 2 * (m - 8), so output 8 sits on the first input frame. It sees
    // the centre weight of 0.5 and only the later half of the side taps, which adds about 0.25;
    // the earlier half reads zeros from the history.
    const auto out = convertWhole(src, std::vector<float>(128, 1.0f));
    ASSERT_EQ(out.size(), 64u);
    // The 16 half-integer taps of the Kaiser-windowed sinc sum to 0.9999958, not 1, so the filter's DC
    // gain is 1 - 2.1e-6 rather than exactly 1.
    EXPECT_NEAR(out[8], 0.75f, 2e-6);
    // The side taps reach 15 frames back. Output 16 is centred on input 16 and reads from input 1
    // on, so it is the first with no zeros from before the start; output 15 is centred on 14 and
    // still reaches input -1.
    for (std::size_t i = 16; i < out.size(); ++i) {
        EXPECT_NEAR(out[i], 1.0f, 3e-6) << i;
        // Once the window is filled, each output is the same sum over the same values, so the
        // results must match exactly and not just closely.
        EXPECT_EQ(out[i], out[16]);
    }
}

TEST(SampleRateConverter, DownByTwoImpulseAtFrameOne)
{
    Src src;
    src.init(96000.0f, 48000.0f, 1, Src::QualityHigh);
    std::vector<float> in(48, 0.0f);
    // An odd frame meets only the side taps, never the centre weight, so this isolates them.
    in[1] = 1.0f;
    const auto out = convertWhole(src, in);
    EXPECT_NEAR(out[8], 0.313688f, 1e-6);
    // Outputs 8 and 9 are centred on inputs 0 and 2, one frame on either side of the impulse, and
    // the kernel is symmetric.
    EXPECT_EQ(out[8], out[9]);
    EXPECT_FLOAT_EQ(out[8], 0.5f * Src::kaisersinc(0.5f, 16, 8.0f));
    // The impulse lies 17 - 2 * i frames from the centre of output i. That is 15 at i = 1 and -15
    // at i = 16, the ends of the filter's reach, so outputs beyond them must be exactly zero.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i < 1 || i > 16) {
            EXPECT_EQ(out[i], 0.0f) << i;
        }
}

TEST(SampleRateConverter, FramesYieldedFollowsThePhase)
{
    struct Case
    {
        float in, out;
        unsigned frames;
        unsigned want;
    };
    // On a fresh converter the yield is frames * out / in rounded up, since the first output falls
    // at the very start of the block: 5 frames at 2:1 give outputs at 0, 2 and 4, so 3, and 128 at
    // 48000 -> 44100 give 117.6, so 118.
    const auto cases = std::to_array<Case>({
        {96000, 48000, 128, 64},
        {96000, 48000, 5, 3},
        {48000, 96000, 128, 256},
        {132300, 44100, 128, 43},
        {44100, 132300, 7, 21},
        {44100, 48000, 128, 140},
        {48000, 44100, 128, 118},
        {44100, 44100, 128, 128},
        {44100, 48000, 0, 0},
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << ", " << c.frames);
        Src src;
        // Zero channels are enough here, as the yield follows from the rates and the phase alone.
        src.init(c.in, c.out, 0, Src::QualityLow);
        EXPECT_EQ(src.framesYielded(c.frames), c.want);
    }

    // Without channels, convert only advances the phase; the yields add up to the ratio.
    Src phase;
    phase.init(44100.0f, 48000.0f, 0, Src::QualityLow);
    unsigned total = 0;
    for (int b = 0; b < 100; ++b) {
        const unsigned n = phase.framesYielded(128);
        // The null pointers go with a channel count of 0, so there are no samples to read or
        // write.
        phase.convert(nullptr, 128, nullptr, n, 0);
        total += n;
        if (b == 0) {
            EXPECT_EQ(phase.position(), 1);
            // The fraction is counted in units of the output rate: 140 outputs advance 140 * 44100
            // = 6174000, the block covers 128 * 48000 = 6144000, and 30000 is carried over. The
            // next block then yields (6144000 - 30000) / 44100 = 138.6, rounded up to 139.
            EXPECT_EQ(phase.fraction(), 30000.0f);
            EXPECT_EQ(phase.framesYielded(128), 139u);
        }
    }
    // Rounding up in each block must not add up. The carried phase keeps the total within one
    // frame of 13932 after 100 blocks, where 140 each time would give 14000.
    EXPECT_NEAR(static_cast<double>(total), 12800.0 * 48000.0 / 44100.0, 1.0);
}

TEST(SampleRateConverter, BlockSizesDoNotChangeTheOutput)
{
    struct Case
    {
        float in, out;
        Src::eQuality q;
    };
    // The rows cover pass-through, whole ratios of 2, 3 and 4 and free ratios; 44100 <-> 66150 is
    // 1.5, so it counts as free although the numbers are simple.
    const auto cases = std::to_array<Case>({
        {44100, 48000, Src::QualityLow},
        {48000, 44100, Src::QualityLow},
        {44100, 48000, Src::QualityMedium},
        {48000, 44100, Src::QualityHigh},
        {44100, 66150, Src::QualityHigh},
        {66150, 44100, Src::QualityMedium},
        {96000, 48000, Src::QualityHigh},
        {48000, 96000, Src::QualityHigh},
        {132300, 44100, Src::QualityHigh},
        {44100, 176400, Src::QualityHigh},
        {44100, 44100, Src::QualityLow},
    });
    const auto signal = dsptest::noise(3000, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " q" << c.q);
        Src whole;
        whole.init(c.in, c.out, 1, c.q);
        const auto reference = convertWhole(whole, signal);
        EXPECT_NEAR(static_cast<double>(reference.size()), 3000.0 * c.out / c.in, 1.0);
        Src blocks;
        blocks.init(c.in, c.out, 1, c.q);
        // Blocks of 1, 2, 3 and 5 frames are shorter than the longer kernels, so single outputs
        // have to draw on history from several earlier calls.
        const auto chunked = convertInBlocks(blocks, signal, {1, 7, 128, 3, 64, 5, 2, 333});
        // Compares sample by sample without tolerance: how a signal is cut may not even change the
        // rounding.
        EXPECT_EQ(chunked, reference);
    }
}

TEST(SampleRateConverter, SineKeepsFrequencyAndAmplitude)
{
    struct Case
    {
        float in, out;
        Src::eQuality q;
        double tolerance;
    };
    const auto cases = std::to_array<Case>({
        {44100, 48000, Src::QualityLow, 5e-3},
        {44100, 48000, Src::QualityMedium, 3e-3},
        {44100, 48000, Src::QualityHigh, 2e-3},
        {48000, 44100, Src::QualityHigh, 5e-3},
        {48000, 44100, Src::QualityLow, 1e-2},
        {96000, 48000, Src::QualityHigh, 1e-3},
        {48000, 96000, Src::QualityHigh, 1e-3},
        {132300, 44100, Src::QualityHigh, 1e-3},
        {44100, 132300, Src::QualityHigh, 1e-3},
        {44100, 44100, Src::QualityHigh, 1e-6},
    });
    constexpr double kFrequency = 1000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " q" << c.q);
        Src src;
        src.init(c.in, c.out, 2, c.q);
        // A quarter of a second at the input rate. The channels share the frequency but differ in
        // level, so swapped or mixed channels show up as wrong amplitudes.
        const auto left = dsptest::sine(kFrequency, c.in, static_cast<std::size_t>(c.in / 4), 0.5);
        const auto right = dsptest::sine(kFrequency, c.in, static_cast<std::size_t>(c.in / 4), 0.25);
        std::vector<float> outLeft, outRight;
        for (std::size_t at = 0; at < left.size(); at += 256) {
            const unsigned frames = static_cast<unsigned>(std::min<std::size_t>(256, left.size() - at));
            // One yield serves both channels, because they share a single phase.
            const unsigned n = src.framesYielded(frames);
            std::vector<float> l(n), r(n);
            const float* i[2] = {left.data() + at, right.data() + at};
            float* o[2] = {l.data(), r.data()};
            src.convert(i, frames, o, n, 2);
            outLeft.insert(outLeft.end(), l.begin(), l.end());
            outRight.insert(outRight.end(), r.begin(), r.end());
        }
        // The fit runs from 50 ms to 150 ms of the output, for 48000 Hz frames 2400 to 7200. That
        // leaves out the filter's start-up, and the 0.1 s span holds 100 full periods of the tone.
        const auto begin = static_cast<std::size_t>(c.out / 20);
        const auto end = begin + static_cast<std::size_t>(c.out / 10);
        ASSERT_GE(outLeft.size(), end);
        const auto fl = dsptest::fitSine(outLeft, kFrequency, c.out, begin, end);
        const auto fr = dsptest::fitSine(outRight, kFrequency, c.out, begin, end);
        EXPECT_NEAR(fl.amplitude, 0.5, 0.5 * c.tolerance);
        EXPECT_NEAR(fr.amplitude, 0.25, 0.25 * c.tolerance);
        // The amplitude alone would not reveal added noise or distortion, so what remains beside
        // the fitted sine is bounded too, by the same share of the level.
        EXPECT_LT(fl.residualRms, 0.5 * c.tolerance);
        EXPECT_LT(fr.residualRms, 0.25 * c.tolerance);
    }
}

TEST(SampleRateConverter, PassThroughReproducesInput)
{
    Src src;
    src.init(48000.0f, 48000.0f, 2, Src::QualityHigh);
    const auto a = dsptest::noise(300, 3);
    const auto b = dsptest::noise(300, 4);
    std::vector<float> oa(300), ob(300);
    const float* i[2] = {a.data(), b.data()};
    float* o[2] = {oa.data(), ob.data()};
    // Equal rates add no delay and no rounding: frame 0 goes to output 0, unlike the other modes,
    // which start late.
    src.convert(i, 300, o, 300, 2);
    EXPECT_EQ(oa, a);
    EXPECT_EQ(ob, b);
}

// The general mode starts with its first output half the kernel's width (2 input frames for the
// 4-tap kernel) before the first input frame, reading zeros from the history.
TEST(SampleRateConverter, GeneralModeStartAlignment)
{
    Src src;
    src.init(44100.0f, 48000.0f, 1, Src::QualityLow);
    std::vector<float> ramp(400);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    const auto out = convertInBlocks(src, ramp, {64});
    EXPECT_EQ(out[0], 0.0f);
    // The first outputs are skipped because their taps still reach before the ramp, where the
    // history holds 0 and not the ramp's negative values. Output 3 is at 0.76 and reads frame -1;
    // output 4 is at 1.675 and reads frames 0 to 3, all inside the ramp.
    for (std::size_t j = 4; j + 4 < out.size(); ++j) {
        const double t = static_cast<double>(j) * 44100.0 / 48000.0 - 2.0;
        EXPECT_NEAR(out[j], t, 1e-3) << j;
    }
}

TEST(SampleRateConverter, EmptyCallsAndRepeatedInitKeepState)
{
    const auto signal = dsptest::noise(500, 9);
    Src reference;
    reference.init(48000.0f, 44100.0f, 1, Src::QualityHigh);
    const auto want = convertInBlocks(reference, signal, {100});

    Src src;
    src.init(48000.0f, 48000.0f, 1, Src::QualityHigh);
    // Changing the rates on a converter that is already set up must leave it as good as a new one,
    // since the result is compared with reference, which had a single init.
    src.init(48000.0f, 44100.0f, 1, Src::QualityHigh);
    std::vector<float> got;
    for (std::size_t at = 0; at < signal.size(); at += 100) {
        float untouched = 42.0f;
        float* o[1] = {&untouched};
        const float* i[1] = {signal.data() + at};
        // Zero frames must leave the output, phase and history alone; a shift in any of them would
        // make the next block differ from want.
        src.convert(i, 0, o, 0, 1); // does nothing
        EXPECT_EQ(untouched, 42.0f);
        src.init(48000.0f, 44100.0f, 1, Src::QualityHigh); // same set-up: keeps the history
        const unsigned n = src.framesYielded(100);
        std::vector<float> block(n);
        o[0] = block.data();
        src.convert(i, 100, o, n, 1);
        got.insert(got.end(), block.begin(), block.end());
    }
    EXPECT_EQ(got, want);

    src.resetAllChannels();
    EXPECT_EQ(src.position(), 1);
    EXPECT_EQ(src.fraction(), 0.0f);
    Src fresh;
    fresh.init(48000.0f, 44100.0f, 1, Src::QualityHigh);
    // Matching a fresh converter shows that the reset also clears the history, which the position
    // and fraction checks above can't tell.
    EXPECT_EQ(convertInBlocks(src, signal, {100}), convertInBlocks(fresh, signal, {100}));
}

TEST(SampleRateConverter, DeInitAndInstanceCount)
{
    // The counter is shared by the whole program, so the test compares with the value found here
    // and does not assume 0.
    const int before = Src::instanceCount();
    {
        Src a, b;
        EXPECT_EQ(Src::instanceCount(), before + 2);
        a.init(96000.0f, 48000.0f, 2, Src::QualityHigh);
        a.deInit();
        EXPECT_EQ(a.mode(), Src::ModeNone);
        EXPECT_EQ(a.channelCount(), 0u);
        a.init(96000.0f, 48000.0f, 2, Src::QualityHigh); // sets up again after deInit
        EXPECT_EQ(a.mode(), Src::ModeDown2);
    }
    EXPECT_EQ(Src::instanceCount(), before);
}

TEST(SampleRateConverter, ConvertNeverAllocates)
{
    struct Case
    {
        float in, out;
        Src::eQuality q;
    };
    const auto cases = std::to_array<Case>({{44100, 48000, Src::QualityHigh},
                                            {48000, 44100, Src::QualityLow},
                                            {96000, 48000, Src::QualityHigh},
                                            {44100, 132300, Src::QualityHigh},
                                            {44100, 44100, Src::QualityHigh}});
    const auto signal = dsptest::noise(1024, 5);
    // The largest yield is 1024 * 3 = 3072 frames, for 44100 -> 132300, so 4096 is enough for
    // every case.
    std::vector<float> l(4096), r(4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        Src src;
        src.init(c.in, c.out, 2, c.q);
        // Cleared after init, which may allocate; only convert, framesYielded and resetAllChannels
        // run inside the guarded scope.
        dvtest::resetRealtimeViolations();
        {
            dvtest::RealtimeScope scope;
            for (int b = 0; b < 8; ++b) {
                const unsigned n = src.framesYielded(1024);
                const float* i[2] = {signal.data(), signal.data()};
                float* o[2] = {l.data(), r.data()};
                src.convert(i, 1024, o, n, 2);
            }
            src.resetAllChannels();
        }
        EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    }
}

// Whole ratios above 2: an impulse comes out as the Kaiser taps of the formulas, 8 frames late.
TEST(SampleRateConverter, WholeRatioImpulseResponsesFollowTheKaiserTaps)
{
    for (int r : {2, 3, 4}) {
        SCOPED_TRACE(r);
        const float low = 44100.0f;
        const float high = low * static_cast<float>(r);
        // The impulse positions cover frames that are multiples of r as well as ones that are not,
        // so both the centre weight and the side taps are reached.
        for (int q : {0, 1, 5, 17}) {
            SCOPED_TRACE(q);
            std::vector<float> in(static_cast<std::size_t>(40 * r), 0.0f);
            in[static_cast<std::size_t>(q)] = 1.0f;
            Src down;
            down.init(high, low, 1, Src::QualityHigh);
            const auto d = convertWhole(down, in);
            ASSERT_EQ(d.size(), 40u);
            for (int m = 0; m < 40; ++m) {
                // Output m is centred on input r * (m - 8). With r = 3 and an impulse at 5, output
                // 9 is centred on 3 and sees offset 2, and output 10 is centred on 6 and sees -1.
                // Other multiples of r fall on zeros of the sinc, so want stays 0 there.
                const int offset = q - r * (m - 8); // distance from the output's centre, input frames
                double want = 0.0;
                if (offset == 0)
                    want = 1.0 / r;
                else if (std::abs(offset) < 8 * r && offset % r != 0)
                    want = Src::kaisersinc(static_cast<float>(offset) / static_cast<float>(r), 16, 8.0f) / r;
                EXPECT_NEAR(d[static_cast<std::size_t>(m)], want, 1e-7) << m;
            }

            std::vector<float> shortIn(40, 0.0f);
            shortIn[static_cast<std::size_t>(q)] = 1.0f;
            Src up;
            up.init(low, high, 1, Src::QualityHigh);
            const auto u = convertWhole(up, shortIn);
            ASSERT_EQ(u.size(), static_cast<std::size_t>(40 * r));
            for (int j = 0; j < 40; ++j) {
                for (int p = 0; p < r; ++p) {
                    // Output r * j + p lies p / r past input j - 8. For r = 2 and an impulse at 0,
                    // p = 1 gives 0.5 - (8 - j) = j - 7.5, the same taps as in the up-by-two test.
                    // With k from -7 to 8 the distance stays within the 16-tap window.
                    const int k = q + 8 - j; // the tap of in[j - 8 + k] that holds the impulse
                    double want = 0.0;
                    if (p == 0)
                        want = k == 0 ? 1.0 : 0.0;
                    else if (k >= -7 && k <= 8)
                        want = Src::kaisersinc(
                            static_cast<float>(p) / static_cast<float>(r) - static_cast<float>(k), 16, 8.0f);
                    EXPECT_NEAR(u[static_cast<std::size_t>(r * j + p)], want, 1e-7) << j << " " << p;
                }
            }
        }
    }
}

// Free ratios: output j sits at j * in / out - T / (2 s) input frames (half the stretched kernel late),
// and an impulse at frame q weighs s * K(s * distance) there.
TEST(SampleRateConverter, GeneralModeImpulseFollowsTheStretchedKernel)
{
    struct Case
    {
        float in, out;
        Src::eQuality q;
    };
    for (const auto& c : std::to_array<Case>({{44100, 48000, Src::QualityLow},
                                              {44100, 48000, Src::QualityHigh},
                                              {48000, 44100, Src::QualityLow},
                                              {48000, 44100, Src::QualityMedium},
                                              {66150, 44100, Src::QualityHigh}})) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " q" << c.q);
        const auto kernel = Src::kernel(c.q);
        const double ratio = static_cast<double>(c.out) / c.in;
        // When downsampling, the kernel is stretched by 1 / s to lower its cutoff, and its weights
        // are scaled by s to keep the gain near 1. When upsampling, s is 1 and the kernel is used
        // as it is.
        const double s = ratio > 1.0 ? 1.0 : ratio;
        // In input frames: 2 for the 4-tap kernel at 44100 -> 48000, but 2 / 0.91875 = 2.18 at
        // 48000 -> 44100.
        const double halfWidth = kernel.taps / (2.0 * s);
        const int impulseAt = 20;
        std::vector<float> in(300, 0.0f);
        in[impulseAt] = 1.0f;
        Src src;
        src.init(c.in, c.out, 1, c.q);
        const auto out = convertInBlocks(src, in, {37, 64, 5});
        ASSERT_GT(out.size(), 150u);
        double energy = 0.0;
        for (std::size_t j = 0; j < 150; ++j) {
            const double at = static_cast<double>(j) / ratio - halfWidth;
            const double want = s * kernel.evaluate(s * (impulseAt - at));
            EXPECT_NEAR(out[j], want, 2e-5) << j;
            energy += want * want;
        }
        // Guards against an empty check: if the impulse fell outside the 150 outputs compared,
        // want would be 0 throughout and silence would pass.
        EXPECT_GT(energy, 0.1);
    }
}

TEST(SampleRateConverter, EachChannelOfAManyChannelConversionIsThatChannelAlone)
{
    // Two channels take a path of their own; its lanes must neither mix nor shift the channels, and it
    // must give the same bits as one channel, at every quality and in blocks shorter and longer than
    // the kernel.
    struct Case
    {
        float in, out;
        Src::eQuality q;
        unsigned channels;
    };
    // All these ratios are free, as the mode check below demands. The row with 3 channels compares
    // a count other than two against the same single-channel result.
    const Case cases[] = {
        {44100, 48000, Src::QualityHigh, 2}, {48000, 44100, Src::QualityHigh, 2},
        {44100, 48000, Src::QualityLow, 2},  {32000, 44100, Src::QualityMedium, 2},
        {96000, 44100, Src::QualityHigh, 2}, {44100, 48000, Src::QualityHigh, 3},
    };
    const std::vector<unsigned> blocks = {5, 1024, 3, 64, 333};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.in << " -> " << c.out << " quality " << c.q << ", " << c.channels << " channels");
        std::vector<std::vector<float>> signals(c.channels, std::vector<float>(6000));
        unsigned seed = 5;
        for (auto& signal : signals)
            for (float& v : signal) {
                // A linear congruential generator; unsigned arithmetic wraps by definition, so the
                // signal is the same on every platform. The seed runs on from one channel to the
                // next, which makes the channels differ.
                seed = seed * 1664525u + 1013904223u;
                // Dropping 8 bits leaves 24, which a float holds exactly; dividing by 2^24 and
                // subtracting 0.5 gives values from -0.5 up to but not including 0.5.
                v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            }
        Src together;
        together.init(c.in, c.out, c.channels, c.q);
        ASSERT_EQ(together.mode(), Src::ModeGeneral);
        std::vector<std::vector<float>> joint(c.channels);
        std::size_t at = 0;
        for (std::size_t b = 0; at < signals[0].size(); ++b) {
            const auto frames = static_cast<unsigned>(
                std::min<std::size_t>(blocks[b % blocks.size()], signals[0].size() - at));
            const unsigned yielded = together.framesYielded(frames);
            // As in convertInBlocks, the fill value exposes any frame that is not written, here
            // separately for each channel.
            std::vector<std::vector<float>> buffers(c.channels, std::vector<float>(yielded, -99.0f));
            std::vector<const float*> in;
            std::vector<float*> out;
            for (unsigned ch = 0; ch < c.channels; ++ch) {
                in.push_back(signals[ch].data() + at);
                out.push_back(buffers[ch].data());
            }
            together.convert(in.data(), frames, out.data(), yielded, c.channels);
            for (unsigned ch = 0; ch < c.channels; ++ch)
                joint[ch].insert(joint[ch].end(), buffers[ch].begin(), buffers[ch].end());
            at += frames;
        }
        for (unsigned ch = 0; ch < c.channels; ++ch) {
            Src alone;
            alone.init(c.in, c.out, 1, c.q);
            // Uses the same block list in the same order as the joint run, so the channel count is
            // the only difference.
            const auto single = convertInBlocks(alone, signals[ch], blocks);
            ASSERT_EQ(single.size(), joint[ch].size());
            // Differences are counted so that a mismatch gives one message per channel instead of
            // thousands. Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < single.size(); ++i)
                differing +=
                    std::bit_cast<std::uint32_t>(single[i]) != std::bit_cast<std::uint32_t>(joint[ch][i]);
            EXPECT_EQ(differing, 0u) << "channel " << ch;
        }
    }
}
