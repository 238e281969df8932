// The voice loops against a frame-by-frame reference: whichever version runs here (vector or plain),
// every frame, position, end flag, extreme and bus value must be the reference's.
#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using fixed::busAdd;
using fixed::rampedGain;
using fixed::round32;

// What the plain reading yields: the kept frames of both channels, plus the frame count, end flag
// and extremes the kernel must report.
struct Reference
{
    std::vector<std::int32_t> left, right;
    voice_kernels::Interpolated r;
};

// One frame at a time: read, advance, jump back past the loop end, stop on reaching the end.
Reference interpolateReference(const std::int16_t* left, const std::int16_t* right, voice_kernels::Cursor& c,
                               int count)
{
    Reference out;
    for (int n = 0; n < count; ++n) {
        const auto j = static_cast<std::size_t>(c.position >> 12);
        const auto f = static_cast<std::int32_t>(c.position & 4095u);
        // Linear interpolation scaled by 4096, with no rounding: samples 100 and 200 at fraction
        // 1024 give 100 x 1024 + 100 x 4096 = 512,000, which is 125 x 4096. The result never
        // exceeds 2^27 in magnitude, so 32 bits are enough.
        const std::int32_t L = (left[j + 1] - left[j]) * f + left[j] * 4096;
        const std::int32_t R = (right[j + 1] - right[j]) * f + right[j] * 4096;
        c.position += c.step;
        // A position exactly on the loop end does not jump, and only one loop length comes off per
        // frame. A cursor that starts far past the loop end therefore needs several frames to get
        // back: from 3000 with loop end 2100, length 150 and a unit step, it takes seven.
        if (c.position > c.loopEnd) c.position -= c.loopLength;
        // The end is tested after the jump and before the frame is stored, so the frame whose
        // advance reaches the end is dropped. Starting 40 samples before the end with a unit step
        // keeps 39 frames. The cursor still holds the advanced position.
        if (c.position >= c.end) {
            out.r.finished = true;
            break;
        }
        out.left.push_back(L);
        out.right.push_back(R);
        // The extremes come from the left channel alone.
        out.r.lowest = std::min(out.r.lowest, L);
        out.r.highest = std::max(out.r.highest, L);
    }
    out.r.frames = static_cast<int>(out.left.size());
    return out;
}

// Repeatable full-range samples: the same seed gives the same data on each run. It needs at least
// two frames, since the extremes are written at frames / 3 and the index after it.
std::vector<std::int16_t> noise(std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<std::int16_t> s(frames);
    for (auto& v : s) v = static_cast<std::int16_t>(d(rng));
    s[frames / 3] = -32768; // the extremes, next to each other
    s[frames / 3 + 1] = 32767;
    return s;
}

// The kernel from `start` against the reference: frames, end flag, position, extremes.
void expectReadsAsReference(const std::vector<std::int16_t>& left, const std::vector<std::int16_t>& right,
                            const voice_kernels::Cursor& start, int count)
{
    // Both readings advance their own copy of the cursor, so the final positions can be compared
    // as well.
    voice_kernels::Cursor mine = start, ref = start;
    std::vector<std::int32_t> outL(static_cast<std::size_t>(count), -1), outR(outL);
    const auto got =
        voice_kernels::interpolate(left.data(), right.data(), mine, count, outL.data(), outR.data());
    const Reference want = interpolateReference(left.data(), right.data(), ref, count);
    ASSERT_EQ(got.frames, want.r.frames);
    EXPECT_EQ(got.finished, want.r.finished);
    EXPECT_EQ(mine.position, ref.position);
    // Entries past the reported frame count are cut off before comparing, so what the kernel
    // leaves there does not matter.
    outL.resize(static_cast<std::size_t>(got.frames));
    outR.resize(static_cast<std::size_t>(got.frames));
    EXPECT_EQ(outL, want.left);
    EXPECT_EQ(outR, want.right);
    // A run that ends on its first frame has no samples, hence no extremes to compare.
    if (got.frames > 0) {
        EXPECT_EQ(got.lowest, want.r.lowest);
        EXPECT_EQ(got.highest, want.r.highest);
    }
}

TEST(VoiceKernels, InterpolationMatchesFrameByFrameReading)
{
    constexpr std::size_t kFrames = 40000;
    const auto left = noise(kFrames, 1);
    const auto right = noise(kFrames, 2);
    // The largest position value: nothing can be greater, so the loop test never fires.
    constexpr Pos20_12 kNoLoop = ~Pos20_12{0};
    struct Case
    {
        const char* name;
        Pos20_12 position;
        Step20_12 step;
        Pos20_12 loopEnd, loopLength, end;
        int count;
    };
    // Positions that are read stay below this end, so the neighbour at j + 1 is at most sample
    // 39,998 of the 40,000.
    const Pos20_12 end = Pos20_12{kFrames - 2} << 12;
    // The loop of one step settles on sample 2001: it lands there without jumping, then each
    // advance to 2002 is taken back by one. The two widest steps keep a single frame, as their
    // second advance passes the end.
    const auto cases = std::to_array<Case>({
        {"unity", 123, 4096, kNoLoop, 0, end, 256},
        {"slow, fraction", 7777, 1, kNoLoop, 0, end, 1024},
        {"step 0", 5000, 0, kNoLoop, 0, end, 37},
        {"pitched up", 100 << 12 | 17, 6133, kNoLoop, 0, end, 1024},
        {"odd count", 99, 2731, kNoLoop, 0, end, 13},
        {"one frame", 99, 2731, kNoLoop, 0, end, 1},
        {"ends inside", end - 40 * 4096, 4096, kNoLoop, 0, end, 256},
        {"ends on the first frame", end - 10, 4096, kNoLoop, 0, end, 64},
        {"loops several times", 2000 << 12, 9000, 2100 << 12, 150 << 12, end, 1024},
        {"loop of one step", 2000 << 12, 4096, 2001 << 12, 1 << 12, end, 300},
        {"starts past the loop end", 3000 << 12, 4096, 2100 << 12, 150 << 12, end, 100},
        {"loop end meets the end", 2000 << 12, 5000, 2050 << 12, 40 << 12, 2050 << 12, 512},
        {"widest vector step", 10, (1u << 27) - 1, kNoLoop, 0, end, 9},
        {"too wide for vectors", 10, 1u << 27, kNoLoop, 0, end, 9},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadsAsReference(left, right, {c.position, c.step, c.loopEnd, c.loopLength, c.end}, c.count);
    }
}

// The last sample the frame-by-frame reading of c touches (each frame reads its sample and the next).
std::size_t lastSampleRead(voice_kernels::Cursor c, int count)
{
    std::size_t last = 0;
    for (int n = 0; n < count; ++n) {
        // Taken before the end test, because the reference also reads the two samples of the frame
        // it then drops. The maximum is needed since a jump back makes later positions smaller.
        last = std::max(last, static_cast<std::size_t>(c.position >> 12) + 1);
        c.position += c.step;
        if (c.position > c.loopEnd) c.position -= c.loopLength;
        if (c.position >= c.end) break;
    }
    return last;
}

// Every step the wide reads take (a unit step side by side, small steps through a permute, wider ones
// gathered) over stretches that end, jump back or hand over inside a block of eight. The samples end
// right after the last one the reference reads, so a read past it fails under the address checker.
TEST(VoiceKernels, WideReadsMatchFrameByFrameReadingUpToTheLastSample)
{
    constexpr Pos20_12 kNoLoop = ~Pos20_12{0};
    // 8777 and 8778 lie either side of a boundary: from fraction 4095, seven steps reach 65,534 or
    // 65,541, so the eighth frame starts 15 or 16 samples after the first.
    const auto steps =
        std::to_array<Step20_12>({0, 1, 2048, 3763, 4095, 4096, 4097, 6133, 8191, 8777, 8778, 12000, 40000});
    struct Shape
    {
        const char* name;
        Pos20_12 position;
        int count;
        Pos20_12 loopEnd; // relative to the start; kNoLoop for none
        Pos20_12 loopLength;
        Pos20_12 end; // relative to the start; 0 for far beyond what the count reads
    };
    // With a unit step, the end inside a block keeps 28 frames (three blocks and four), and the
    // end right after a block keeps exactly 24. Where the loop end meets the end, the 50th advance
    // lands on both, so it finishes instead of jumping.
    const auto shapes = std::to_array<Shape>({
        {"whole blocks, no fraction", 16 << 12, 64, kNoLoop, 0, 0},
        {"whole blocks, fraction", (16 << 12) | 4095, 64, kNoLoop, 0, 0},
        {"odd count", (3 << 12) | 1234, 61, kNoLoop, 0, 0},
        {"ends inside a block", (5 << 12) | 77, 200, kNoLoop, 0, 29 << 12},
        {"ends right after a block", 5 << 12, 200, kNoLoop, 0, (24 << 12) + 1},
        {"loop jumps inside blocks", (2 << 12) | 300, 300, 37 << 12, 19 << 12, 0},
        {"loop of one sample", 7 << 12, 50, 8 << 12, 1 << 12, 0},
        {"loop end meets the end", 9 << 12, 300, 50 << 12, 20 << 12, 50 << 12},
    });
    for (const Step20_12 step : steps) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", " << shape.name);
            // The no-loop value is passed on as it is, because adding the start position would
            // wrap it into a small, real loop end.
            const Pos20_12 loopEnd = shape.loopEnd == kNoLoop ? kNoLoop : shape.position + shape.loopEnd;
            const Pos20_12 end = shape.end == 0 ? ~Pos20_12{0} >> 1 : shape.position + shape.end;
            const voice_kernels::Cursor start{shape.position, step, loopEnd, shape.loopLength, end};
            const std::size_t samples = lastSampleRead(start, shape.count) + 1;
            const auto noiseL = noise(samples + 3, 11), noiseR = noise(samples + 3, 12);
            // Copied into new vectors instead of shrinking the noise, whose spare samples would
            // stay allocated and hide a read past the end.
            const std::vector<std::int16_t> left(noiseL.begin(), noiseL.begin() + static_cast<long>(samples));
            const std::vector<std::int16_t> right(noiseR.begin(),
                                                  noiseR.begin() + static_cast<long>(samples));
            expectReadsAsReference(left, right, start, shape.count);
        }
    }
}

// Gains at the edges of Q31 (and ramps that wrap through them) against 64-bit products frame by frame.
TEST(VoiceKernels, MixAndPeakMatchSixtyFourBitProducts)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> anyInt(INT32_MIN, INT32_MAX);
    // The range interpolated frames can take: 32,768 x 4096 = 2^27.
    std::uniform_int_distribution<std::int32_t> frameValue(-(1 << 27), 1 << 27);
    struct Gains
    {
        GainQ31 l, r;
        std::int32_t dl, dr;
    };
    const auto gains = std::to_array<Gains>({
        {INT32_MAX, INT32_MIN, 0, 0},
        {1500000000, 0, 0, 0},
        {-1, 1, 0, 0},
        {0, 0, -1623191, 1623191},
        {INT32_MAX, 5, 1 << 30, -(1 << 30)}, // wraps within a few frames
        {anyInt(rng), anyInt(rng), anyInt(rng), anyInt(rng)},
    });
    // Counts below, on and just above a block of eight, an empty run, and 255, which leaves seven
    // frames after 31 blocks.
    for (const int frames : {0, 1, 7, 8, 9, 255, 1024}) {
        std::vector<std::int32_t> frameL(static_cast<std::size_t>(frames)), frameR(frameL), bus0(frameL);
        for (int i = 0; i < frames; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            frameL[ui] = frameValue(rng);
            frameR[ui] = frameValue(rng);
            // Bus values span all 32 bits, so a sum can leave the range and the kernel must then
            // give what busAdd gives.
            bus0[ui] = anyInt(rng);
        }
        if (frames > 0) frameL[0] = -(1 << 27);
        for (const Gains& g : gains) {
            SCOPED_TRACE(testing::Message() << frames << " frames, gains " << g.l << "/" << g.r << " steps "
                                            << g.dl << "/" << g.dr);
            // The mix adds to what the bus holds, so each result starts from its own copy of the
            // same contents.
            auto wantL = bus0, wantR = bus0, heldL = bus0, heldR = bus0, gotL = bus0, gotR = bus0;
            for (int i = 0; i < frames; ++i) {
                const auto ui = static_cast<std::size_t>(i);
                // Counting from 1 means frame 0 already has one step of the ramp and the last
                // frame has all of them.
                const auto steps = static_cast<std::uint32_t>(i + 1);
                // Widened before multiplying: a product can reach 2^31 x 2^27 = 2^58.
                busAdd(wantL[ui], round32(std::int64_t{rampedGain(g.l, g.dl, steps)} * frameL[ui]));
                busAdd(wantR[ui], round32(std::int64_t{rampedGain(g.r, g.dr, steps)} * frameR[ui]));
            }
            voice_kernels::mixRamped(gotL.data(), gotR.data(), frameL.data(), frameR.data(), g.l, g.dl, g.r,
                                     g.dr, frames);
            EXPECT_EQ(gotL, wantL);
            EXPECT_EQ(gotR, wantR);
            // Held gains have no ramp, so they can match the ramped reference only when both steps
            // are zero.
            if (g.dl == 0 && g.dr == 0) {
                voice_kernels::mixHeld(heldL.data(), heldR.data(), frameL.data(), frameR.data(), g.l, g.r,
                                       frames);
                EXPECT_EQ(heldL, wantL);
                EXPECT_EQ(heldR, wantR);
            }

            const GainQ31 three[3] = {g.l, g.r, anyInt(rng)};
            const std::int32_t steps3[3] = {g.dl, g.dr, anyInt(rng)};
            std::int64_t peak = 0;
            for (int i = 0; i < frames; ++i) {
                const auto s = static_cast<std::uint32_t>(i + 1);
                // The largest gain is chosen by signed value, not magnitude, so 1 wins over
                // -2,000,000,000. Only the product with the left frame is made absolute, and an
                // empty run leaves the peak at 0.
                const std::int64_t p =
                    std::max({rampedGain(three[0], steps3[0], s), rampedGain(three[1], steps3[1], s),
                              rampedGain(three[2], steps3[2], s)});
                peak = std::max<std::int64_t>(peak,
                                              std::llabs(round32(p * frameL[static_cast<std::size_t>(i)])));
            }
            EXPECT_EQ(voice_kernels::rampedPeak(frameL.data(), three, steps3, frames), peak);
        }
    }
}

} // namespace
