/*
 * Exercises the reverb from its tables up to rendered audio: the prime line lengths, the 31 by 31
 * feedback matrix, the parameter mapping and ramps, converters for high host rates, and the tail's
 * level and decay. Most cases build a reverb with makeReverb, set parameters and render through
 * run, which gives one control tick and then one audio call per block. Whether the reverb is
 * suspended decides how a parameter acts: at once while suspended, or by a ramp over the following
 * ticks once resumed. Several expected numbers hold only at the size, diffusion or sample rate set
 * in their case.
 */
#include "dsp/GaloisReverb.h"
#include "tests/dsp/SignalHelpers.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using KV::DSP::GaloisReverb;

namespace {

// A reverb set up as the insert effects set theirs: reduced network, 44.1 kHz, 128-frame blocks.
std::unique_ptr<GaloisReverb> makeReverb(bool reduced = true, float rate = 44100.0f, int block = 128)
{
    // onResume is not called here, so parameters set afterwards take effect at once and can be
    // read back without a tick. Cases about ramps call onResume themselves.
    auto r = std::unique_ptr<GaloisReverb>(new GaloisReverb(reduced));
    r->onInit();
    r->onSetSampleRate(rate, block);
    return r;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the signal through in blocks, one control tick before each block.
Stereo run(GaloisReverb& r, const std::vector<float>& left, const std::vector<float>& right,
           unsigned block = 128)
{
    // The right input must be at least as long as the left, whose length sets the size of both
    // outputs. The reverb keeps its state between calls, so two runs in a row behave as one
    // continuous signal.
    Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    for (std::size_t at = 0; at < left.size(); at += block) {
        // The last block is cut to what remains, and it still gets a control tick of its own.
        const unsigned n = static_cast<unsigned>(std::min<std::size_t>(block, left.size() - at));
        const float* in[2] = {left.data() + at, right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        r.processControlRate();
        r.processAudio(in, o, n, nullptr, 0);
    }
    return out;
}

// Looks at the range from begin up to but not including end, which must lie inside the vector. A
// NaN sample is passed over, since std::max keeps its first argument when the comparison fails, so
// allFinite has to be asked separately.
float peak(const std::vector<float>& v, std::size_t begin, std::size_t end)
{
    float p = 0.0f;
    for (std::size_t i = begin; i < end; ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

// The size and the last entry pin the table's extent, and 499, at index 94, is the length of the
// shortest delay line. Three entries are also tried against every divisor up to their square root.
TEST(GaloisReverb, PrimeTable)
{
    const auto& p = GaloisReverb::PrimeNums::prime_nums;
    ASSERT_EQ(p.size(), 3041u);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[10], 31);
    EXPECT_EQ(p[94], 499);
    EXPECT_EQ(p[3040], 27847);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    for (int n : {p[500], p[1234], p[3000]})
        for (int d = 2; d * d <= n; ++d) ASSERT_NE(n % d, 0) << n;
}

// Row i is row 0 moved right by i places, and the rows are orthonormal, so the feedback matrix by
// itself neither adds nor removes energy. Row and column 31 are zero padding around the 31 lines.
TEST(GaloisReverb, FeedbackMatrixIsAnOrthogonalCirculant)
{
    auto r = makeReverb(false);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(r->matrixCoefficient(i, 31), 0.0f);
        EXPECT_EQ(r->matrixCoefficient(31, i), 0.0f);
        for (int j = 0; j < 31; ++j) {
            // Adding 31 keeps the left side of % from being negative: for i = 5 and j = 2 the
            // index is 28.
            EXPECT_EQ(r->matrixCoefficient(i, j), r->matrixCoefficient(0, (j - i + 31) % 31));
            double dot = 0.0;
            for (int k = 0; k < 31; ++k)
                dot += double(r->matrixCoefficient(i, k)) * r->matrixCoefficient(j, k);
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6);
        }
    }
    EXPECT_EQ(r->matrixCoefficient(0, 0), -0.20333228f);
    EXPECT_EQ(r->matrixCoefficient(0, 2), 0.15022111f);

    float c[9];
    const float v[3] = {1, 2, 3};
    GaloisReverb::circulantMatrix(v, 3, c); // column-major C(i, j) = v[(j - i) mod 3]
    // Column 0 holds v[0], v[2] and v[1], which gives the leading 1, 3, 2.
    EXPECT_EQ((std::array<float, 9>{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]}),
              (std::array<float, 9>{1, 3, 2, 2, 1, 3, 3, 2, 1}));
}

// The product groups the 15 shifted outputs into shared pair and quad sums; it must still be the
// matrix's product, up to float rounding, for outputs of any sign and scale.
TEST(GaloisReverb, FeedbackProductIsTheMatrixProduct)
{
    for (const bool reduced : {false, true}) {
        auto r = makeReverb(reduced);
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const auto outputs = dsptest::noise(31, seed);
            float feedback[32];
            // Filling with ones first proves that the product writes all 32 places, including the
            // padding, which must come out as zero.
            std::fill_n(feedback, 32, 1.0f);
            r->feedbackProduct(outputs.data(), feedback);
            double largest = 0.0;
            for (float x : outputs) largest = std::max(largest, std::fabs(double(x)));
            for (int i = 0; i < 31; ++i) {
                double expected = 0.0;
                for (int k = 0; k < 31; ++k)
                    expected += double(r->matrixCoefficient(i, k)) * outputs[std::size_t(k)];
                EXPECT_NEAR(feedback[i], expected, 1e-6 * largest) << "row " << i;
            }
            EXPECT_EQ(feedback[31], 0.0f);
        }
    }
}

// The full network's order is the identity with four pairs exchanged: 2 with 7, 3 with 8, 4 with
// 20 and 5 with 21. The reduced one exchanges 2 with 6 and 3 with 7. The result must stay a
// permutation, or one value would be used twice and another not at all.
TEST(GaloisReverb, OrderValuesAfterSwaps)
{
    std::array<int, 31> full{0, 1, 7, 8, 20, 21, 6, 2, 3};
    for (int k = 9; k < 20; ++k) full[static_cast<std::size_t>(k)] = k;
    full[20] = 4;
    full[21] = 5;
    for (int k = 22; k < 31; ++k) full[static_cast<std::size_t>(k)] = k;
    std::array<int, 31> reduced{0, 1, 6, 7, 4, 5, 2, 3};
    for (int k = 8; k < 31; ++k) reduced[static_cast<std::size_t>(k)] = k;

    GaloisReverb f(false), r(true);
    for (int k = 0; k < 31; ++k) {
        EXPECT_EQ(f.orderValue(k), full[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(r.orderValue(k), reduced[static_cast<std::size_t>(k)]) << k;
    }
}

// The lengths come out as primes and grow with the size, apart from the first line, which stays at
// 499 in every case here. They can be read straight after setParameter, the current value as well
// as the target, because the reverb is still suspended.
TEST(GaloisReverb, LineLengthsFollowSize)
{
    struct Case
    {
        bool reduced;
        float raw;
        std::array<int, 4> first;
        std::array<int, 2> last;
        int offset;
    };
    const auto cases = std::to_array<Case>({
        {true, 0.0f, {499, 503, 829, 937}, {5441, 5749}, 4},
        {true, 0.1f, {499, 509, 941, 1061}, {7057, 7541}, 10},
        {true, 1.0f, {499, 571, 1931, 2357}, {23339, 24847}, 72},
        {false, 0.0f, {499, 569, 983, 1049}, {2621, 2707}, 70},
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.reduced ? "reduced" : "full") << " size " << c.raw);
        auto r = makeReverb(c.reduced);
        r->setParameter(GaloisReverb::ParamSize, c.raw);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r->targetLength(k), c.first[static_cast<std::size_t>(k)]);
        EXPECT_EQ(r->targetLength(29), c.last[0]);
        EXPECT_EQ(r->targetLength(30), c.last[1]);
        EXPECT_EQ(r->scalarValue(GaloisReverb::SlotStereoOffset), static_cast<float>(c.offset));
        EXPECT_EQ(r->lengthValue(2), static_cast<float>(c.first[2]));
    }
    // Lines are sized once for the largest size, with room for the modulated read.
    GaloisReverb r(true);
    // The buffers are powers of two: 512 holds the first line's 499 samples, and 32,768 the 24,847
    // that the last line needs at the largest size.
    EXPECT_EQ(r.lineBufferSize(0), 512);
    EXPECT_EQ(r.lineBufferSize(30), 32768);
    EXPECT_EQ(r.readLength(0), 499.0f);
}

// Each case sets a raw value and checks that it reads back unchanged while the mapped value is in
// the parameter's own unit. Decay, for one, follows 0.5 * exp(3.7 * raw) seconds, so raw 1 gives
// about 20.22. The predelay is in samples, 11,025 being a quarter of a second at 44.1 kHz.
TEST(GaloisReverb, ParameterMap)
{
    struct Case
    {
        unsigned id;
        float raw;
        float mapped;
        float tolerance;
    };
    const auto cases = std::to_array<Case>({
        {GaloisReverb::ParamDecay, 0.0f, 0.5f, 0.0f},
        {GaloisReverb::ParamDecay, 1.0f, 20.22f, 0.01f},
        {GaloisReverb::ParamSize, 0.1f, 1.3f, 1e-6f},
        {GaloisReverb::ParamHfDamping, 0.0625f, 0.5f, 1e-6f},
        {GaloisReverb::ParamModulation, 0.5f, 5.0f, 0.0f},
        {GaloisReverb::ParamDiffusion, 0.3f, 0.15f, 1e-7f},
        {GaloisReverb::ParamPredelay, 1.0f, 11025.0f, 0.0f},
        {GaloisReverb::ParamHighCut, 0.0f, 21000.0f, 0.0f},
        {GaloisReverb::ParamHighCut, 1.0f, 2000.0f, 0.0f},
        {GaloisReverb::ParamLowCut, 0.5f, -6.0f, 0.0f},
        {GaloisReverb::ParamMix, 0.3f, 0.3f, 0.0f},
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " raw " << c.raw);
        auto r = makeReverb();
        r->setParameter(c.id, c.raw);
        EXPECT_EQ(r->getParameter(c.id), c.raw);
        EXPECT_NEAR(r->mappedParameter(c.id), c.mapped, c.tolerance);
    }

    // One change of a parameter must also reach what is derived from it: the wet gain, the ramped
    // scalars, the high cut's coefficient and the low shelf.
    auto r = makeReverb();
    r->setParameter(GaloisReverb::ParamDecay, 0.0f);
    EXPECT_EQ(r->wetGain(), 0.5f); // 1 - 10^-8 is 1 in float
    EXPECT_EQ(r->scalarValue(GaloisReverb::SlotWetGain), 0.5f);
    EXPECT_EQ(r->scalarValue(GaloisReverb::SlotDecayTime), 0.5f);
    r->setParameter(GaloisReverb::ParamHighCut, 0.0f);
    EXPECT_FLOAT_EQ(r->onePoleCoefficient(), static_cast<float>(std::exp(-2.0 * M_PI * 21000.0 / 44100.0)));
    r->setParameter(GaloisReverb::ParamLowCut, 1.0f);
    // A low shelf has m2 = a * a - 1, where a * a is the amplitude gain. At -12 dB that is about
    // 0.251 - 1 = -0.749.
    EXPECT_FLOAT_EQ(r->lowShelf(0).m2(), std::pow(10.0f, -12.0f / 20.0f) - 1.0f);
}

// Reads everything from a bare constructor, without onInit or a sample rate, so these values must
// be in place before the host makes its first call. The coefficient 0.0578723 belongs to the
// default high cut of 20 kHz at 44.1 kHz.
TEST(GaloisReverb, ConstructorStateAndDefaults)
{
    GaloisReverb r(true);
    EXPECT_TRUE(r.isSuspended());
    EXPECT_NEAR(r.onePoleCoefficient(), 0.0578723f, 1e-7);
    EXPECT_EQ(r.mappedParameter(GaloisReverb::ParamDecay), 1.0f);
    EXPECT_EQ(r.mappedParameter(GaloisReverb::ParamHighCut), 20000.0f);
    const std::array<float, 9> raw{0.2f, 0.0f, 0.01f, 0.5f, 0.3f, 0.0f, 1.0f, 0.5f, 0.5f};
    for (unsigned id = 0; id < 9; ++id) EXPECT_EQ(r.getParameter(id), raw[id]);
    EXPECT_EQ(r.getNumInputChannels(), 2);
    EXPECT_EQ(r.getNumOutputChannels(), 2);
    EXPECT_FALSE(r.wantsMIDI());
    EXPECT_FALSE(r.wantsBPMChangeNotification());
    EXPECT_FALSE(r.wantsPositionChangeNotification());
    // Reduced taps in use are the blend of sets A and B at diffusion 0.3: 0.4 A + 0.6 B.
    EXPECT_FLOAT_EQ(r.leftTap(0), 0.4f + 0.6f * 0.4472136f);
    EXPECT_FLOAT_EQ(r.rightTap(24), -(0.4f + 0.6f * 1.1254629f));
    EXPECT_EQ(r.leftInputWeight(4), 0.0f);
    GaloisReverb f(false);
    EXPECT_EQ(f.leftInputWeight(4), 1.0f);
    EXPECT_EQ(f.leftTap(16), 1.0f);
    EXPECT_EQ(f.rightTap(9), -1.0f);
}

// The ids run from 0 to 8. Reading id 9 gives 0 and writing it must leave the nine real values
// alone.
TEST(GaloisReverb, UnknownIdAndOutOfRangeValues)
{
    auto r = makeReverb();
    EXPECT_EQ(r->getParameter(9), 0.0f);
    std::array<float, 9> before{};
    for (unsigned id = 0; id < 9; ++id) before[id] = r->getParameter(id);
    r->setParameter(9, 0.7f);
    for (unsigned id = 0; id < 9; ++id) EXPECT_EQ(r->getParameter(id), before[id]);

    struct Case
    {
        float raw;
        float stored;
        int lastLength;
    };
    // Values are held to the range 0 to 1, and NaN becomes 0. NaN needs care because every
    // comparison with it is false, so an ordinary clamp would let it through to the line lengths.
    for (auto c : std::to_array<Case>({{1.5f, 1.0f, 24847}, {-0.5f, 0.0f, 5749}, {NAN, 0.0f, 5749}})) {
        SCOPED_TRACE(c.raw);
        r->setParameter(GaloisReverb::ParamSize, c.raw);
        EXPECT_EQ(r->getParameter(GaloisReverb::ParamSize), c.stored);
        EXPECT_EQ(r->targetLength(30), c.lastLength);
        // The same bad value now goes to all nine parameters, and the audio rendered with them
        // must stay finite. One NaN reaching the feedback would otherwise circulate for good.
        for (unsigned id = 0; id < 9; ++id) r->setParameter(id, c.raw);
        const auto in = dsptest::noise(2048);
        const auto out = run(*r, in, in);
        EXPECT_TRUE(allFinite(out.left));
        EXPECT_TRUE(allFinite(out.right));
    }
}

// Ramps are counted in control ticks, so the count depends on the internal rate and the internal
// block. At 132.3 kHz the rate is divided by three and a 128-frame block becomes 42 frames, giving
// 44100 * 0.05 / 42 = 52.5, rounded to 53, and 210 for the 200 ms of the lengths. At 64 kHz the
// converter runs although the internal rate equals the host's.
TEST(GaloisReverb, RampTicksAndConverters)
{
    struct Case
    {
        float rate;
        bool converter;
        float internal;
        int downMode;
        int upMode;
        int scalarTicks;
        int lengthTicks;
    };
    const auto cases = std::to_array<Case>({
        {44100, false, 44100, 0, 0, 17, 69},
        {48000, false, 48000, 0, 0, 19, 75},
        {64000, true, 64000, 2, 2, 25, 100},
        {96000, true, 48000, 6, 5, 38, 150}, // internal block 64: still about 50 and 200 ms
        {132300, true, 44100, 4, 3, 53, 210},
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto r = makeReverb(true, c.rate, 128);
        EXPECT_EQ(r->converterActive(), c.converter);
        EXPECT_EQ(r->internalSampleRate(), c.internal);
        EXPECT_EQ(r->hostSampleRate(), c.rate);
        if (c.converter) {
            EXPECT_EQ(r->downConverter().mode(), c.downMode);
            EXPECT_EQ(r->upConverter().mode(), c.upMode);
        }
        EXPECT_EQ(r->scalars().rampTicks(), c.scalarTicks);
        EXPECT_EQ(r->lengths().rampTicks(), c.lengthTicks);
    }
}

// The outputs are compared exactly, so at mix 0 the dry gain must be exactly 1 and nothing of the
// network may leak in. The host blocks of 1,024 frames are also larger than the 128 the reverb was
// set up for.
TEST(GaloisReverb, MixZeroIsTheDryInput)
{
    auto r = makeReverb();
    r->setParameter(GaloisReverb::ParamMix, 0.0f);
    const auto l = dsptest::noise(4096, 2);
    const auto rr = dsptest::noise(4096, 3);
    const auto out = run(*r, l, rr, 1024);
    EXPECT_EQ(out.left, l);
    EXPECT_EQ(out.right, rr);
}

TEST(GaloisReverb, ImpulseReachesEachOutputThroughItsFirstLine)
{
    auto r = makeReverb(true);
    // The smallest size gives the known lengths 499 and 829. Without predelay or modulation the
    // arrival falls on a fixed sample, and the zeros before it can be checked exactly.
    r->setParameter(GaloisReverb::ParamSize, 0.0f);
    r->setParameter(GaloisReverb::ParamMix, 1.0f);
    r->setParameter(GaloisReverb::ParamPredelay, 0.0f);
    r->setParameter(GaloisReverb::ParamModulation, 0.0f);
    std::vector<float> left(1024, 0.0f), right(1024, 0.0f);
    left[0] = 1.0f;
    const auto out = run(*r, left, right);
    // The dry part at mix 1 is the input times cos(pi / 2), a residue of about 4e-8.
    EXPECT_NEAR(out.left[0], 0.0f, 1e-7);
    EXPECT_NE(out.left[0], 0.0f);
    for (int i = 1; i < 53; ++i) ASSERT_EQ(out.left[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_NE(out.left[53], 0.0f); // 4 samples of stereo offset + 49 through line 0
    for (int i = 0; i < 383; ++i) ASSERT_EQ(out.right[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_NE(out.right[383], 0.0f); // 4 + 829 - 450 through line 2

    // The first wet samples: one line's damped unit output through its tap, the direct paths of the
    // side's two diffusers (-g each), then the first sample of the low shelf and the high cut.
    auto firstWet = [&](int line, double tap, int side) {
        const auto& eq = r->lowShelf(side);
        // This is the equaliser's answer to a unit sample from a zero state, where its two inner
        // outputs are a2 and a3 times the input.
        const double shelf = eq.m0() + eq.m1() * eq.a2() + eq.m2() * eq.a3();
        const double diffusers = static_cast<double>(-r->diffuser(side).g()) * -r->diffuser(side + 2).g();
        // The high cut's first output is its input times one minus the coefficient, as its state
        // is still zero.
        return r->scalarValue(GaloisReverb::SlotWetGain) * (1.0 - r->onePoleCoefficient()) * shelf *
               diffusers * tap * r->dampingGain(line);
    };
    const double left53 = firstWet(0, r->leftTap(0), 0);
    const double right383 = firstWet(2, r->rightTap(2), 1);
    EXPECT_NEAR(out.left[53], left53, 1e-6 * std::fabs(left53));
    EXPECT_NEAR(out.right[383], right383, 1e-6 * std::fabs(right383));
    // Diffusion 0.15 gives both sides a direct gain of -0.0225; the right path's tap on line 2 is negative.
    EXPECT_LT(out.left[53], 0.0f);
    EXPECT_GT(out.right[383], 0.0f);
}

// Each case renders seconds of audio, so each is a test of its own that ctest can run beside the others.
struct TailCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    bool reduced;
    float decay;
    float size;
    float tailStart; // seconds after which both sides stay below -100 dB
};

std::string tailCaseName(const testing::TestParamInfo<TailCase>& c)
{
    return c.param.name;
}

class GaloisReverbTail : public testing::TestWithParam<TailCase>
{};

// Three things are checked in turn: the level never runs away, there is a tail at all just after
// the noise stops, and the tail is below 1e-5, or -100 dB, from tailStart on. Without the middle
// check a silent reverb would pass.
TEST_P(GaloisReverbTail, IsBoundedAndDiesAway)
{
    const TailCase c = GetParam();
    auto r = makeReverb(c.reduced);
    r->setParameter(GaloisReverb::ParamDecay, c.decay);
    r->setParameter(GaloisReverb::ParamSize, c.size);
    r->setParameter(GaloisReverb::ParamMix, 1.0f);
    // One second of noise, then silence until two seconds past the tail's start.
    std::vector<float> in = dsptest::noise(static_cast<std::size_t>((c.tailStart + 2.0f) * 44100), 11);
    std::fill(in.begin() + 44100, in.end(), 0.0f);
    const auto out = run(*r, in, in, 256);
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_LT(peak(out.left, 0, out.left.size()), 4.0f);
    EXPECT_GT(peak(out.left, 44100, 44100 + 4410), 1e-3f); // the tail is there
    const auto tail = static_cast<std::size_t>(c.tailStart * 44100);
    EXPECT_LT(peak(out.left, tail, out.left.size()), 1e-5f);
    EXPECT_LT(peak(out.right, tail, out.right.size()), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GaloisReverbTail,
                         testing::Values(TailCase{"ReducedShortDecay", true, 0.2f, 0.0f, 8.0f},
                                         TailCase{"FullNetwork", false, 0.2f, 0.5f, 8.0f},
                                         TailCase{"ReducedLargestSize", true, 0.0f, 1.0f, 4.0f}),
                         tailCaseName);

// With the decay at about 20.2 s, the four seconds between the two windows should cost about 12
// dB, a factor near 0.25. The bounds of 1 and 0.1 around it catch both a network that feeds itself
// and one that loses energy too fast.
TEST(GaloisReverb, LongestDecayStaysBounded)
{
    auto r = makeReverb(false);
    for (unsigned id = 0; id < 9; ++id) r->setParameter(id, 1.0f);
    // High-frequency damping would shorten the decay on its own and blur what the lower bound says
    // about the decay time.
    r->setParameter(GaloisReverb::ParamHfDamping, 0.0f);
    std::vector<float> in = dsptest::noise(44100 * 6, 12);
    std::fill(in.begin() + 44100, in.end(), 0.0f);
    const auto out = run(*r, in, in, 1024);
    EXPECT_TRUE(allFinite(out.left));
    const float early = peak(out.left, 44100, 2 * 44100);
    const float late = peak(out.left, 5 * 44100, 6 * 44100);
    EXPECT_LT(early, 4.0f);
    EXPECT_LT(late, early); // a 20 s decay still decays
    EXPECT_GT(late, early * 0.1f);
}

TEST(GaloisReverb, DecayTimeSetsTheSixtyDecibelFall)
{
    // Decay time T: the network's energy falls by 60 dB in about T seconds.
    for (float decaySeconds : {1.0f, 3.0f}) {
        SCOPED_TRACE(decaySeconds);
        auto r = makeReverb(true);
        // Inverts the decay map 0.5 * exp(3.7 * raw): 1 s needs raw 0.187 and 3 s needs raw 0.484.
        r->setParameter(GaloisReverb::ParamDecay, std::log(2.0f * decaySeconds) / 3.7f);
        // Damping is off and the high cut at its widest, so that all frequencies fall at nearly
        // the same rate and one slope describes them.
        r->setParameter(GaloisReverb::ParamHfDamping, 0.0f);
        r->setParameter(GaloisReverb::ParamHighCut, 0.0f);
        r->setParameter(GaloisReverb::ParamMix, 1.0f);
        std::vector<float> in = dsptest::noise(44100 * 4, 13);
        std::fill(in.begin() + 22050, in.end(), 0.0f);
        const auto out = run(*r, in, in, 128);
        auto energyDb = [&](double start) {
            const auto b = static_cast<std::size_t>(start * 44100);
            double e = 0.0;
            for (std::size_t i = b; i < b + 2205; ++i) e += double(out.left[i]) * out.left[i];
            return 10.0 * std::log10(e / 2205.0);
        };
        // The first window starts 0.3 s after the noise ends, and the second a third of the decay
        // time later, when the level should be 20 dB lower. For 3 s that is 20 dB in one second,
        // and 60 / 20 gives the 3 s back. The tolerance is wide because 50 ms of a noisy tail is a
        // rough measure.
        const double t0 = 0.8, t1 = 0.8 + decaySeconds / 3.0;
        const double slope = (energyDb(t1) - energyDb(t0)) / (t1 - t0); // dB per second
        EXPECT_NEAR(-60.0 / slope, decaySeconds, 0.25 * decaySeconds);
    }
}

TEST(GaloisReverb, ResetLeavesOnlyTheFilterStates)
{
    // A reset or restart silences whatever the lines hold, also after an earlier reset (which left the
    // lines known to be silent) and new signal.
    enum class Clear { None, Reset, ResetAgain, Restart, RestartAgain };
    const auto noise = dsptest::noise(44100, 17);
    const std::vector<float> silence(8192, 0.0f);
    // None is the control case: it proves that the noise would still be heard in the window if
    // nothing were cleared.
    for (Clear clear : {Clear::None, Clear::Reset, Clear::ResetAgain, Clear::Restart, Clear::RestartAgain}) {
        SCOPED_TRACE(static_cast<int>(clear));
        auto r = makeReverb();
        r->setParameter(GaloisReverb::ParamMix, 1.0f);
        run(*r, noise, noise);
        // The first clearing is followed by new noise, so a record that the lines are silent must
        // be dropped when signal enters them. If it were kept, the second clearing could skip its
        // work and leave the noise in place.
        if (clear == Clear::ResetAgain || clear == Clear::RestartAgain) {
            clear == Clear::ResetAgain ? r->onReset() : r->restart();
            run(*r, noise, noise);
        }
        if (clear == Clear::Reset || clear == Clear::ResetAgain) r->onReset();
        if (clear == Clear::Restart || clear == Clear::RestartAgain) r->restart();
        const auto out = run(*r, silence, silence);
        if (clear != Clear::None) {
            // The first 4,096 frames are left out because the filter states survive a reset and
            // need time to ring out.
            EXPECT_LT(peak(out.left, 4096, 8192), 1e-6f);
        } else {
            EXPECT_GT(peak(out.left, 4096, 8192), 1e-3f);
        }
    }
}

// While resumed, setParameter moves just the target, and the control ticks do the rest. The mix
// must rise in every one of its 17 blocks, since a jump would be heard as a click.
TEST(GaloisReverb, ResumedParametersRampOverFiftyMilliseconds)
{
    auto r = makeReverb();
    r->setParameter(GaloisReverb::ParamMix, 0.0f);
    r->onResume();
    EXPECT_FALSE(r->isSuspended());
    r->setParameter(GaloisReverb::ParamMix, 1.0f);
    r->setParameter(GaloisReverb::ParamSize, 1.0f);
    EXPECT_EQ(r->scalarValue(GaloisReverb::SlotMix), 0.0f); // only a target until the next tick
    const auto in = dsptest::noise(128, 4);
    float last = 0.0f;
    for (int block = 0; block < 17; ++block) {
        run(*r, in, in);
        const float mix = r->scalarValue(GaloisReverb::SlotMix);
        EXPECT_GT(mix, last);
        last = mix;
    }
    EXPECT_NEAR(last, 1.0f, 1e-6);
    EXPECT_LT(r->lengthValue(30), 24847.0f); // lengths take 69 ticks
    // Together with the 17 blocks before, 77 ticks have run, past the 69 that the lengths need.
    for (int block = 0; block < 60; ++block) run(*r, in, in);
    EXPECT_NEAR(r->lengthValue(30), 24847.0f, 0.5f);

    r->onSuspend();
    r->setParameter(GaloisReverb::ParamMix, 0.25f); // suspended: at once
    EXPECT_EQ(r->scalarValue(GaloisReverb::SlotMix), 0.25f);
}

// Whole host blocks let the network batch its line writes; single frames never do. Once the parameters
// have settled both must give the very same samples, at every size and modulation depth, across the
// wrap of every line buffer, and for host blocks that end in a short network block.
TEST(GaloisReverb, BatchedBlocksMatchSingleFrames)
{
    struct Case
    {
        bool reduced;
        float size;
        float modulation;
        unsigned block;
        float predelay = -1.0f; // below 0: the default
    };
    // Blocks of 45 and 96 frames do not fill whole 128-frame blocks, and the last two predelays
    // move the network's input far back in time.
    const Case cases[] = {{true, 0.0f, 1.0f, 128},     {true, 1.0f, 0.5f, 128},
                          {false, 0.0f, 1.0f, 128},    {false, 0.6f, 0.0f, 128},
                          {false, 0.3f, 1.0f, 45},     {false, 0.5f, 0.7f, 128, 0.37f},
                          {true, 0.2f, 1.0f, 96, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reduced) + " size " + std::to_string(c.size));
        auto batched = makeReverb(c.reduced);
        auto single = makeReverb(c.reduced);
        for (GaloisReverb* r : {batched.get(), single.get()}) {
            r->onResume();
            r->setParameter(GaloisReverb::ParamSize, c.size);
            r->setParameter(GaloisReverb::ParamModulation, c.modulation);
            r->setParameter(GaloisReverb::ParamMix, 0.7f);
            if (c.predelay >= 0.0f) r->setParameter(GaloisReverb::ParamPredelay, c.predelay);
        }
        // 100 ticks outlast both ramps, 17 ticks for the scalars and 69 for the lengths. Both
        // reverbs settle on the same blocks, so they enter the comparison in the same state.
        const auto settle = dsptest::noise(128 * 100, 3);
        run(*batched, settle, settle);
        run(*single, settle, settle);

        const unsigned block = c.block;
        // 38,400 frames are more than the 32,768 of the reduced network's longest buffer, so its
        // write position is sure to wrap.
        const auto left = dsptest::noise(128 * 300, 5);
        const auto right = dsptest::noise(128 * 300, 6);
        const Stereo expected = run(*batched, left, right, block);
        Stereo got{std::vector<float>(left.size()), std::vector<float>(left.size())};
        for (std::size_t at = 0; at < left.size(); ++at) {
            // The ticks must fall on the same frames as in the batched run, for instance 0, 45 and
            // 90 for blocks of 45. A tick per frame would run the control-rate work at another
            // speed and the outputs would differ for that reason alone.
            if (at % block == 0) single->processControlRate();
            const float* in[2] = {left.data() + at, right.data() + at};
            float* o[2] = {got.left.data() + at, got.right.data() + at};
            single->processAudio(in, o, 1, nullptr, 0);
        }
        EXPECT_EQ(expected.left, got.left);
        EXPECT_EQ(expected.right, got.right);
    }
}

TEST(GaloisReverb, ConvertedRatesPassTheDrySignalContinuously)
{
    // At mix 0 the reverb at a high host rate is the down and up converters in series: a sine comes out
    // delayed by their latency, with no frame lost even when blocks are not a multiple of the factor.
    struct Case
    {
        float rate;
        int block;
        std::size_t delay;
    };
    // Blocks of 101 frames at a factor of two and 77 at 64 kHz make the converters carry frames
    // over from one call to the next. The delay is in host frames.
    for (auto c :
         std::to_array<Case>({{96000, 128, 32}, {132300, 128, 48}, {96000, 101, 32}, {64000, 77, 0}})) {
        SCOPED_TRACE(c.rate);
        auto r = makeReverb(true, c.rate, c.block);
        r->setParameter(GaloisReverb::ParamMix, 0.0f);
        const auto in = dsptest::sine(1000.0, c.rate, static_cast<std::size_t>(c.rate / 4), 0.5);
        const auto out = run(*r, in, in, static_cast<unsigned>(c.block));
        float worst = 0.0f;
        // Starting at 200 skips the converters' filling up and keeps i - delay from going below
        // zero.
        for (std::size_t i = 200; i < in.size(); ++i)
            worst = std::max(worst, std::fabs(out.left[i] - in[i - c.delay]));
        // One lost frame would stand out: at 96 kHz the 0.5 sine changes by up to 0.5 * 2 * pi *
        // 1000 / 96000, about 0.033, from one frame to the next, far above this limit.
        EXPECT_LT(worst, 2e-3f);
    }
}

// The reverb and all buffers are made before the guarded scope, as making them allocates. Inside
// it the loop goes through all nine parameters and both short and long blocks, and then suspends,
// resizes and resets, since none of these may allocate either.
TEST(GaloisReverb, ProcessingNeverAllocates)
{
    for (float rate : {44100.0f, 96000.0f, 132300.0f}) {
        SCOPED_TRACE(rate);
        auto r = makeReverb(true, rate, 128);
        r->onResume();
        const auto in = dsptest::noise(1024, 6);
        std::vector<float> l(1024), rr(1024);
        const float* i[2] = {in.data(), in.data()};
        float* o[2] = {l.data(), rr.data()};
        dvtest::resetRealtimeViolations();
        {
            dvtest::RealtimeScope scope;
            // Ids cycle by 9 and values by 5, so the pairs keep changing, and calls alternate
            // between 100 and 1,024 frames.
            for (int b = 0; b < 20; ++b) {
                r->setParameter(static_cast<unsigned>(b % 9), (b % 5) * 0.25f);
                r->processControlRate();
                r->processAudio(i, o, b % 2 ? 1024u : 100u, nullptr, 0);
            }
            r->onSuspend();
            r->setParameter(GaloisReverb::ParamSize, 0.7f);
            r->onReset();
        }
        EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    }
}

// An all-pass filter changes phase but not level, so the squares of its impulse response must add
// up to 1. The sum starts with the direct sample's g * g, which is 0.0225 for g = 0.15, and the
// rest has to come out of the nested delays.
TEST(GaloisReverb, DiffusersKeepTheEnergyOfAnImpulse)
{
    struct Case
    {
        int sizes[3];
        float g;
    };
    for (auto c :
         std::to_array<Case>({{{31, 79, 41}, 0.15f}, {{73, 181, 97}, -0.15f}, {{59, 61, 67}, 0.5f}})) {
        SCOPED_TRACE(c.g);
        GaloisReverb::AllPassNested<3> diffuser;
        diffuser.setSize(c.sizes[0], c.sizes[1], c.sizes[2]);
        diffuser.setCoeff(c.g, 0.9f);
        EXPECT_EQ(diffuser.process(1.0f), -c.g); // the direct path
        double energy = c.g * c.g;
        float last = 0.0f;
        for (int i = 1; i < 100000; ++i) {
            last = diffuser.process(0.0f);
            energy += double(last) * last;
        }
        EXPECT_NEAR(energy, 1.0, 0.02);
        // The response must also have died away by the end, or the sum would be missing energy
        // still inside the delays.
        EXPECT_LT(std::fabs(last), 1e-6f);
    }
}
