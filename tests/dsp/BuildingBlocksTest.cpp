/*
 * Checks the numeric contracts of four small DSP parts: a parameter smoother, a shelf and bell
 * equaliser, a one-pole low-pass and a rotating complex oscillator. The smoother is driven in its
 * owner's order: set the ramp length, set targets, then for each block one control tick followed
 * by one advance per sample, with the state number read along the way. The filters are checked
 * twice over, by their coefficients against formulas worked out here and by the gain they give a
 * sine, measured after the start-up transient has passed.
 */
#include "dsp/ComplexResonator.h"
#include "dsp/EQ.h"
#include "dsp/OnePoleFilter.h"
#include "dsp/SmoothingToolbox.h"
#include "tests/dsp/SignalHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using KV::DSP::ComplexResonator;
using KV::DSP::EQ;
using KV::DSP::OnePoleFilter;
using KV::DSP::SmoothingToolbox;

namespace {

// 17 ticks of 128 samples make a ramp of 2,176 samples, about 49 ms at 44.1 kHz.
constexpr int kTicks = 17;
constexpr int kBlock = 128;

// Runs one control tick followed by a block of samples, as an owner does.
template <int N> void tickAndRun(SmoothingToolbox<N>& s, int samples = kBlock)
{
    // The tick must come first: it turns newly set targets into a ramp, and the advances then move
    // the values along it.
    s.controlTick();
    for (int i = 0; i < samples; ++i) s.advance();
}

} // namespace

// Indices 10 and 11 lie beyond the ten values asked for. They are read because values are handled
// in groups of four, so ten values fill three groups, and the padding has to start at zero too.
TEST(SmoothingToolbox, StartsZeroed)
{
    SmoothingToolbox<10> s;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(s.current(i), 0.0f);
        EXPECT_EQ(s.target(i), 0.0f);
    }
    EXPECT_EQ(s.state(), 0);
    EXPECT_EQ(s.rampTicks(), 0);
    EXPECT_FALSE(s.isActive());
}

// A distance too small to be worth a ramp is applied within the control tick. The cut lies
// somewhere between 3e-8, which snaps, and 1e-7, which ramps. After a snap the state is 4, the
// same as at the end of a ramp, and nothing is left for advance() to add.
TEST(SmoothingToolbox, TinyChangesSnapWithoutRamp)
{
    struct Case
    {
        float distance;
        bool ramps;
    };
    for (auto c : std::to_array<Case>({{3.0e-8f, false}, {1.0e-8f, false}, {1.0e-7f, true}, {0.5f, true}})) {
        SCOPED_TRACE(c.distance);
        SmoothingToolbox<10> s;
        s.setRampLength(kTicks, kBlock);
        s.setTarget(3, c.distance);
        s.controlTick();
        EXPECT_EQ(s.isActive(), c.ramps);
        EXPECT_EQ(s.state(), c.ramps ? 2 : 4);
        if (!c.ramps) {
            EXPECT_EQ(s.current(3), c.distance);
            EXPECT_EQ(s.rampDistance(3), 0.0f);
        }
    }
}

// Follows the state through a whole ramp: 1 when a target is waiting, 2 on the tick that starts
// the ramp, 3 while it runs, 4 on the tick that ends it and 0 one tick later. The values are close
// to their targets after the last sample, but exact only after the end step, which removes the
// rounding gathered by adding small increments.
TEST(SmoothingToolbox, RampReachesTargetAfterTicksTimesBlockThenGoesIdle)
{
    SmoothingToolbox<10> s;
    s.setRampLength(kTicks, kBlock); // 2,176 samples
    EXPECT_FLOAT_EQ(s.inverseLength(), 1.0f / 2176.0f);
    s.setTarget(0, 1.0f);
    s.setTarget(9, -2.0f);
    EXPECT_EQ(s.state(), 1);

    tickAndRun(s); // the restart tick starts the ramp
    EXPECT_EQ(s.state(), 2);
    for (int t = 1; t < kTicks; ++t) {
        // Half way is read before this round's block, so at t = 8 eight blocks have run: 8 * 128 /
        // 2176, or about 0.47 of the distance.
        if (t == kTicks / 2) {
            const float progress = static_cast<float>((t)*kBlock) / 2176.0f;
            EXPECT_NEAR(s.current(0), progress, 1e-6);
            EXPECT_NEAR(s.current(9), -2.0f * progress, 1e-6);
        }
        tickAndRun(s);
        EXPECT_EQ(s.state(), 3);
        EXPECT_TRUE(s.isActive());
    }
    // 17 blocks of 128 samples have run: the values are at their targets.
    EXPECT_NEAR(s.current(0), 1.0f, 1e-6);
    EXPECT_NEAR(s.current(9), -2.0f, 1e-6);
    // This is the 18th tick: one started the ramp and the loop made 16 more.
    s.controlTick(); // through the end step
    EXPECT_EQ(s.state(), 4);
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(s.current(0), 1.0f);
    EXPECT_EQ(s.current(9), -2.0f);
    s.controlTick();
    EXPECT_EQ(s.state(), 0);
}

// A new target in the middle of a ramp must neither jump back to the old start nor shorten the
// ramp. Here 1,088 of 2,176 samples bring the value to 0.5, so the new distance is -0.5 and the
// countdown is back at 17 ticks.
TEST(SmoothingToolbox, RestartMidRampStartsFromValueReachedWithFullLength)
{
    SmoothingToolbox<31> s;
    s.setRampLength(kTicks, kBlock);
    s.setTarget(30, 1.0f);
    tickAndRun(s, 1088); // half way
    const float reached = s.current(30);
    EXPECT_NEAR(reached, 0.5f, 1e-6);

    s.setTarget(30, 0.0f);
    s.controlTick();
    EXPECT_EQ(s.state(), 2);
    EXPECT_EQ(s.countdown(), kTicks);
    EXPECT_FLOAT_EQ(s.rampDistance(30), -reached);
    for (int i = 0; i < 2176; ++i) s.advance();
    EXPECT_NEAR(s.current(30), 0.0f, 1e-6);
}

// Group 1 holds values 4 to 7, so the result is 3 * 3 + 4 * 4 = 25. Value 8 belongs to group 2,
// and its large target would show at once in the sum if the group's bounds were wrong.
TEST(SmoothingToolbox, SetSmoothIncPreparesOneGroupAndReturnsSquaredDistance)
{
    SmoothingToolbox<31> s;
    s.setRampLength(kTicks, kBlock);
    s.setTarget(4, 3.0f);
    s.setTarget(7, -4.0f);
    s.setTarget(8, 100.0f); // next group: untouched
    EXPECT_FLOAT_EQ(s.setSmoothInc(1), 25.0f);
    EXPECT_EQ(s.rampDistance(4), 3.0f);
    EXPECT_EQ(s.rampDistance(7), -4.0f);
    EXPECT_EQ(s.rampDistance(8), 0.0f);
}

// The jump comes with an old ramp under way and a newer target not yet ticked. It must drop both,
// or the 1,000 advances that follow would carry the value away from 7.
TEST(SmoothingToolbox, JumpToTargetsLeavesNoRamp)
{
    SmoothingToolbox<10> s;
    s.setRampLength(kTicks, kBlock);
    s.setTarget(2, 5.0f);
    tickAndRun(s, 300);
    s.setTarget(2, 7.0f);
    s.jumpToTargets();
    EXPECT_EQ(s.current(2), 7.0f);
    EXPECT_EQ(s.rampDistance(2), 0.0f);
    EXPECT_FALSE(s.isActive());
    for (int i = 0; i < 1000; ++i) s.advance();
    EXPECT_EQ(s.current(2), 7.0f);
}

// The ramp's 2,176 samples are used up early in the third block of 1,024, long before its 17 ticks
// have passed. Advances beyond that point must hold the value, hence the upper bound without any
// tolerance. Thirty ticks are enough to include the end step, so the last value is exact.
TEST(SmoothingToolbox, LongBlocksNeverOvershootTheTarget)
{
    SmoothingToolbox<10> s;
    s.setRampLength(kTicks, kBlock);
    s.setTarget(1, 1.0f);
    for (int t = 0; t < 30; ++t) {
        tickAndRun(s, 1024); // eight times the block the ramp was set up for
        EXPECT_LE(s.current(1), 1.0f);
    }
    EXPECT_EQ(s.current(1), 1.0f);
}

TEST(EQ, ConstructorZeroesAndZeroGainIsFlat)
{
    EQ eq;
    EXPECT_EQ(eq.m0(), 0.0f);
    EXPECT_EQ(eq.a1(), 0.0f);
    // At 0 dB the mix is m0 = 1 and m1 = m2 = 0, so the output is the input whatever the filter's
    // state holds.
    eq.setParams(200.0f, 1.0f, 0.0f, EQ::LowShelf, 44100.0f);
    EXPECT_EQ(eq.m0(), 1.0f);
    EXPECT_EQ(eq.m1(), 0.0f);
    EXPECT_EQ(eq.m2(), 0.0f);
    for (float x : dsptest::noise(64)) EXPECT_FLOAT_EQ(eq.process(x), x);
}

TEST(EQ, UnknownModeLeavesCoefficients)
{
    EQ eq;
    eq.setParams(1000.0f, 0.7f, 6.0f, EQ::Bell, 44100.0f);
    const std::array<float, 8> before = {eq.m0(), eq.m1(), eq.m2(), eq.a1(),
                                         eq.a2(), eq.a3(), eq.g(),  eq.k()};
    // Frequency, gain and sample rate all differ from the first call, so any coefficient written
    // before the mode is checked would show.
    eq.setParams(200.0f, 1.0f, -12.0f, static_cast<EQ::Modes>(3), 48000.0f);
    const std::array<float, 8> after = {eq.m0(), eq.m1(), eq.m2(), eq.a1(), eq.a2(), eq.a3(), eq.g(), eq.k()};
    EXPECT_EQ(before, after);
}

// Two filters run as a pair give each one's samples exactly as it would alone, and end in the same
// state, whatever their modes and histories.
TEST(EQ, PairMatchesEachFilterAlone)
{
    EQ pair[2];
    EQ alone[2];
    for (EQ* eq : {&pair[0], &alone[0]}) eq->setParams(200.0f, 1.0f, -9.0f, EQ::LowShelf, 44100.0f);
    for (EQ* eq : {&pair[1], &alone[1]}) eq->setParams(3000.0f, 0.7f, 6.0f, EQ::Bell, 48000.0f);
    for (float x : dsptest::noise(7, 2)) { // the first filter starts the span with a history
        alone[0].process(x);
        pair[0].process(x);
    }
    // The states are not reset between the lengths, so each span starts from what the one before
    // left behind. That is why the states are compared as well as the samples.
    for (int frames : {1, 33, 100}) {
        SCOPED_TRACE(frames);
        auto a = dsptest::noise(static_cast<std::size_t>(frames), 3);
        auto b = dsptest::noise(static_cast<std::size_t>(frames), 4);
        std::vector<float> expectedA, expectedB;
        for (int j = 0; j < frames; ++j) {
            expectedA.push_back(alone[0].process(a[static_cast<std::size_t>(j)]));
            expectedB.push_back(alone[1].process(b[static_cast<std::size_t>(j)]));
        }
        EQ::processPair(pair[0], pair[1], a.data(), b.data(), frames);
        EXPECT_EQ(a, expectedA);
        EXPECT_EQ(b, expectedB);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(pair[side].ic1(), alone[side].ic1());
            EXPECT_EQ(pair[side].ic2(), alone[side].ic2());
        }
    }
}

// The coefficients follow the mode table with the cheap tan series, not tan itself: at 10 kHz the two
// differ by almost 1 %.
TEST(EQ, CoefficientsUseTheTanSeriesAndTheModeTable)
{
    // Here w is about 0.712, for which the series gives about 0.857 and tan about 0.864. The gap
    // of some 0.7 % is above the 0.5 % that the check on g() demands below, so a switch to the
    // real tan would fail.
    const double w = 10000.0 * std::numbers::pi / 44100.0;
    const double t = w + w * w * w * 0.33333334 + std::pow(w, 5) * 0.13333334;
    // Half the gain in decibels goes into a, so that a * a is the full gain: 6 dB gives a of about
    // 1.41 and a * a of about 2.
    const double a = std::pow(10.0, 6.0 / 40.0);
    const double q = 0.7;
    struct Case
    {
        EQ::Modes mode;
        double g, k, m0, m1, m2;
    };
    for (const auto& c : std::to_array<Case>({
             {EQ::LowShelf, t / std::sqrt(a), 1 / q, 1, (a - 1) / q, a * a - 1},
             {EQ::HighShelf, t * std::sqrt(a), 1 / q, a * a, a * (1 - a) / q, 1 - a * a},
             {EQ::Bell, t, 1 / (a * q), 1, (a * a - 1) / (a * q), 0},
         })) {
        SCOPED_TRACE(c.mode);
        EQ eq;
        eq.setParams(10000.0f, static_cast<float>(q), 6.0f, c.mode, 44100.0f);
        EXPECT_NEAR(eq.g(), c.g, 1e-6 * c.g);
        EXPECT_GT(std::fabs(eq.g() - std::tan(w) * c.g / t), 5e-3 * c.g);
        EXPECT_NEAR(eq.k(), c.k, 1e-6 * c.k);
        EXPECT_NEAR(eq.m0(), c.m0, 1e-6);
        EXPECT_NEAR(eq.m1(), c.m1, 1e-6);
        EXPECT_NEAR(eq.m2(), c.m2, 1e-6);
        const double a1 = 1.0 / (1.0 + c.g * (c.g + c.k));
        EXPECT_NEAR(eq.a1(), a1, 1e-6);
        EXPECT_NEAR(eq.a2(), c.g * a1, 1e-6);
        EXPECT_NEAR(eq.a3(), c.g * c.g * a1, 1e-6);
    }
}

// A shelf reaches half its decibels at the corner, such as -6 dB at 200 Hz for a -12 dB shelf, and
// its full gain well inside the shelf. The bell has its full gain at the centre and next to none
// far away.
TEST(EQ, FrequencyResponseMatchesShelvesAndBell)
{
    struct Case
    {
        EQ::Modes mode;
        float corner;
        float gainDb;
        double probe;
        double wantDb;
        double tolDb;
    };
    const auto cases = std::to_array<Case>({
        {EQ::LowShelf, 200.0f, -12.0f, 20.0, -12.0, 0.5},
        {EQ::LowShelf, 200.0f, -12.0f, 200.0, -6.0, 0.5},
        {EQ::LowShelf, 200.0f, -12.0f, 5000.0, 0.0, 0.3},
        {EQ::HighShelf, 1000.0f, 6.0f, 50.0, 0.0, 0.3},
        {EQ::HighShelf, 1000.0f, 6.0f, 1000.0, 3.0, 0.5},
        {EQ::HighShelf, 1000.0f, 6.0f, 12000.0, 6.0, 0.5},
        {EQ::Bell, 1000.0f, 6.0f, 1000.0, 6.0, 0.2},
        {EQ::Bell, 1000.0f, 6.0f, 60.0, 0.0, 0.3},
        {EQ::Bell, 1000.0f, 6.0f, 15000.0, 0.0, 0.5},
    });
    constexpr double kRate = 44100.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.probe << " Hz");
        EQ eq;
        eq.setParams(c.corner, 1.0f, c.gainDb, c.mode, static_cast<float>(kRate));
        auto signal = dsptest::sine(c.probe, kRate, 44100);
        for (auto& s : signal) s = eq.process(s);
        // The fit takes the second half of the one-second signal, when the filter's transient has
        // died away.
        const auto fit = dsptest::fitSine(signal, c.probe, kRate, 22050, 44100);
        EXPECT_NEAR(20.0 * std::log10(fit.amplitude), c.wantDb, c.tolDb);
    }
}

TEST(OnePoleFilter, CoefficientAndResponse)
{
    // The value is exp(-2 * pi * 20000 / 44100).
    EXPECT_NEAR(OnePoleFilter::coefficientForCutoff(20000.0), 0.0578723f, 1e-7);
    OnePoleFilter f;
    EXPECT_EQ(f.coefficient(), 0.0f);
    EXPECT_EQ(f.state(), 0.0f);

    struct Case
    {
        double probe;
        double wantGain;
        double tol;
    };
    for (auto c : std::to_array<Case>(
             {{0.0, 1.0, 1e-5}, {100.0, 1.0, 0.01}, {1000.0, 0.7071, 0.02}, {10000.0, 0.1, 0.05}})) {
        SCOPED_TRACE(c.probe);
        f.setCoefficient(OnePoleFilter::coefficientForCutoff(1000.0));
        f.resetState();
        std::vector<float> y;
        // A sine at 0 Hz would be silence, so the gain for a constant is measured with a steady
        // input of 1 instead.
        if (c.probe == 0.0) {
            float last = 0.0f;
            for (int i = 0; i < 4410; ++i) last = f.process(1.0f);
            EXPECT_NEAR(last, c.wantGain, c.tol);
            continue;
        }
        y = dsptest::sine(c.probe, 44100.0, 44100);
        for (auto& s : y) s = f.process(s);
        EXPECT_NEAR(dsptest::fitSine(y, c.probe, 44100.0, 22050, 44100).amplitude, c.wantGain, c.tol);
    }
}

// Two turns a second at 44.1 kHz make 22,050 steps a turn, so 11,025 steps end at -1 and as many
// again at the start. The step's cosine and sine must have unit length together, or the amplitude
// would grow or shrink with every step.
TEST(ComplexResonator, TwoHertzReturnsToStartAfterHalfASecond)
{
    ComplexResonator r;
    EXPECT_EQ(r.real(), 0.0);
    r.setFrequency(2.0, 44100.0);
    EXPECT_EQ(r.real(), 1.0);
    EXPECT_EQ(r.imag(), 0.0);
    for (int i = 0; i < 11025; ++i) r.step(); // a half period
    EXPECT_NEAR(r.real(), -1.0, 1e-9);
    EXPECT_NEAR(r.imag(), 0.0, 1e-9);
    for (int i = 0; i < 11025; ++i) r.step();
    EXPECT_NEAR(r.real(), 1.0, 1e-9);
    EXPECT_NEAR(r.imag(), 0.0, 1e-9);
    EXPECT_NEAR(r.cosine() * r.cosine() + r.sine() * r.sine(), 1.0f, 1e-6);
}
