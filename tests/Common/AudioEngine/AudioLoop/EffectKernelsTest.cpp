// The effect loops against the frame-by-frame loop: whichever version runs here (vector or plain), every
// line frame written and every output frame must be the reference's, across line wraps and saturation.
#include "Common/AudioEngine/AudioLoop/EffectKernels.h"

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace effectkernelstest {

using fixed::round32;
using fixed::sat32;

// The index masks below stand in for a modulo, which holds only while this is a power of two.
constexpr std::uint32_t kFrames = engine::kDelayLineFrames;

// Plain form of the delay. The line holds left and right interleaved, two entries per frame, and w
// is the slot the first input frame goes into. A frame's tap is read before its write, so a delay
// of kFrames, which masks to the same slot, still yields the old content.
void delayReference(std::vector<std::int32_t>& line, std::uint32_t w, std::uint32_t delay,
                    std::int64_t feedback, const std::vector<std::int32_t>& inL,
                    const std::vector<std::int32_t>& inR, std::vector<std::int32_t>& outL,
                    std::vector<std::int32_t>& outR, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const std::uint32_t wi = (w + static_cast<std::uint32_t>(i)) & (kFrames - 1);
        // The subtraction may go below zero: unsigned wrap and the mask bring it back into the
        // line. With wi 5 and delay 9 it gives kFrames - 4.
        const std::uint32_t ri = (wi - delay) & (kFrames - 1);
        // Drops the lowest bit, then scales, so the result is twice the tap with that bit cleared:
        // 5 gives 8 and -1 gives -4. It needs 64 bits, since a tap of 2^30 already gives 2^31.
        const std::int64_t oL = (std::int64_t{line[2 * ri]} >> 1) * 4;
        const std::int64_t oR = (std::int64_t{line[2 * ri + 1]} >> 1) * 4;
        // Feedback takes the tap before saturation, while the output below is clamped on its own.
        // Feeding back the clamped value would change the line for taps beyond the edges.
        line[2 * wi] = sat32(inL[ui] + round32(oL * feedback));
        line[2 * wi + 1] = sat32(inR[ui] + round32(oR * feedback));
        outL[ui] = sat32(oL);
        outR[ui] = sat32(oR);
    }
}

// Values that reach every saturation: the extremes, the edges of the taps that still fit when doubled
// twice, and anything between.
std::vector<std::int32_t> values(std::size_t count, std::mt19937& rng)
{
    // In the delay, (1 << 30) - 1 becomes 2^31 - 4 and fits, while 1 << 30 becomes 2^31 and must
    // clamp. On the negative side -(1 << 30) lands exactly on INT32_MIN and one less must clamp.
    const auto edges =
        std::to_array<std::int32_t>({INT32_MIN, INT32_MAX, 0, -1, 1, 1 << 30, (1 << 30) - 1, (1 << 30) + 1,
                                     -(1 << 30), -(1 << 30) - 1, -(1 << 30) - 2, -(1 << 30) + 1});
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    // The range is twice the number of edges, so about half the draws pick an edge and the rest
    // fall through to a full-range number.
    std::uniform_int_distribution<std::size_t> pick(0, edges.size() * 2 - 1);
    std::vector<std::int32_t> v(count);
    for (auto& x : v) {
        const std::size_t k = pick(rng);
        x = k < edges.size() ? edges[k] : any(rng);
    }
    return v;
}

TEST(EffectKernels, DelayAtRestMatchesFrameByFrameLoop)
{
    struct Case
    {
        const char* name;
        std::uint32_t w, delay;
        int frames;
    };
    // Start positions decide where a wrap falls. From kFrames - 6 the write wraps in the middle of
    // the second group of four; from kFrames - 8 it wraps between groups. With w 9 and delay 11
    // the tap starts at kFrames - 2, and from the twelfth frame on it reads what the same call
    // wrote. With delay kFrames - 1 the tap is the slot the next frame overwrites, so a late read
    // would show.
    const auto cases = std::to_array<Case>({
        {"no frames", 100, 500, 0},
        {"fewer than four", 100, 500, 3},
        {"whole fours", 64, 2000, 256},
        {"odd count", 7, 1323, 1323},
        {"shortest delay", 1000, 133, 133},
        {"write wraps", kFrames - 6, 900, 40},
        {"write wraps on a four", kFrames - 8, 900, 40},
        {"tap wraps", 5, 9, 9},
        {"tap wraps inside a four", 9, 11, 128},
        {"longest delay reads what it overwrites", kFrames - 3, kFrames, 64},
        {"one frame short of the line", 31, kFrames - 1, 200},
    });
    // A fixed seed repeats the same data on every run, so a failing case can be reproduced.
    std::mt19937 rng(43);
    for (const std::int32_t feedback : {0, 1, 1234567890, fixed::kQ31Max}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", feedback " << feedback);
            const auto n = static_cast<std::size_t>(c.frames);
            const auto inL = values(n, rng), inR = values(n, rng);
            auto want = values(2 * kFrames, rng);
            // Copied before the reference runs, because both loops change the line in place and
            // must start from the same content.
            auto got = want;
            // The outputs under test start at -7, which the delay cannot produce: its results are
            // multiples of 4 or a clamped extreme. A frame left unwritten therefore shows up as a
            // difference.
            std::vector<std::int32_t> wantL(n), wantR(n), gotL(n, -7), gotR(n, -7);
            delayReference(want, c.w, c.delay, feedback, inL, inR, wantL, wantR, c.frames);
            effect_kernels::delayAtRest(got.data(), c.w, c.delay, feedback, inL.data(), inR.data(),
                                        gotL.data(), gotR.data(), c.frames);
            EXPECT_EQ(gotL, wantL);
            EXPECT_EQ(gotR, wantR);
            // Compares the whole line, not just the written frames, so a stray write elsewhere in
            // it is caught too.
            EXPECT_TRUE(got == want) << "the line differs";
        }
    }
}

// The chorus frame by frame: the sweep moves, both taps read, then the write index moves and takes the input.
std::uint32_t chorusReference(std::vector<std::int32_t>& line, std::uint32_t w,
                              effect_kernels::Sweep sweep[2], const std::vector<std::int32_t>& inL,
                              const std::vector<std::int32_t>& inR, std::vector<std::int32_t>& outL,
                              std::vector<std::int32_t>& outR, int frames)
{
    constexpr std::uint32_t mask = engine::kChorusLineFrames - 1;
    for (int i = 0; i < frames; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        for (int side = 0; side < 2; ++side) {
            effect_kernels::Sweep& s = sweep[side];
            // Taken in 64 bits because the step can leave the 32-bit range: in the widest case the
            // left delay goes from 0 to -INT32_MAX and the next step would overflow.
            const std::int64_t next = std::int64_t{s.delay} - s.delta;
            // A positive delta shortens the delay down to end, a negative one lengthens it up to
            // end, and zero holds it and ignores end. A delay already past its stop jumps there on
            // the first frame: 20 frames with delta 1000 and end at 25 frames becomes 25 frames.
            if (s.delta > 0) s.delay = static_cast<std::int32_t>(std::max<std::int64_t>(next, s.end));
            if (s.delta < 0) s.delay = static_cast<std::int32_t>(std::min<std::int64_t>(next, s.end));
            // A negative delay becomes a large unsigned one. Minus five frames gives k = 4091,
            // which on a line of 2048 frames masks to five frames ahead of w.
            const auto d = static_cast<std::uint32_t>(s.delay);
            // The upper 12 bits are whole frames and the lower 20 the fraction between two frames.
            const std::uint32_t k = d >> 20;
            const std::int64_t f = d & 0xFFFFF;
            const std::int64_t a = line[2 * ((w - k) & mask) + static_cast<std::uint32_t>(side)];
            const std::int64_t b = line[2 * ((w - k - 1) & mask) + static_cast<std::uint32_t>(side)];
            // Interpolates from a towards the one frame older b, scaled by 2^20. The shift by 21
            // and the doubling then clear the lowest bit: a and b both 5 give 4.
            const std::int64_t v = a * (std::int64_t{1} << 20) + (b - a) * f;
            (side == 0 ? outL : outR)[ui] = sat32((v >> 21) * 2);
        }
        // Here w is the last frame written, unlike in the delay, where it is the next to write. As
        // the taps are read before this step, a delay of zero returns the previous frame's input.
        w = (w + 1) & mask;
        line[2 * w] = inL[ui];
        line[2 * w + 1] = inR[ui];
    }
    return w;
}

TEST(EffectKernels, ChorusMatchesFrameByFrameLoop)
{
    constexpr std::int32_t kFrame = 1 << 20; // one frame of delay
    struct Case
    {
        const char* name;
        std::uint32_t w;
        effect_kernels::Sweep left, right;
        int frames;
    };
    // Sweeps are given as delay, delta, end. The slow sweeps that stop do so on their fourth
    // frame: 5000 down to 1500 in steps of 1000. For the farthest taps, on a line of 2048 frames,
    // a delay of 1982 frames puts the older tap at w + 65, just beyond the 64 frames written; one
    // frame more puts it at w + 64, which the call itself overwrites at its end.
    const auto cases = std::to_array<Case>({
        {"held, whole eights", 100, {30 * kFrame + 5, 0, 0}, {700 * kFrame, 0, 0}, 1024},
        {"held, no delay", 9, {0, 0, 0}, {kFrame - 1, 0, 0}, 64},
        {"held, odd count", 2040, {3 * kFrame + 77, 0, 0}, {12 * kFrame, 0, 0}, 61},
        {"one frame", 2047, {5 * kFrame, 0, 0}, {6 * kFrame, 0, 0}, 1},
        {"taps wrap", 3, {40 * kFrame + 9, 0, 0}, {7 * kFrame, 0, 0}, 300},
        {"sweeps cross frames",
         500,
         {100 * kFrame, 40000, 10 * kFrame},
         {10 * kFrame, -77777, 900 * kFrame},
         1024},
        {"sweeps stop inside",
         1200,
         {20 * kFrame, 1 << 20, 15 * kFrame + 3},
         {5 * kFrame, -(1 << 19), 9 * kFrame},
         200},
        {"already past the stop",
         0,
         {20 * kFrame, 1000, 25 * kFrame},
         {30 * kFrame, -1000, 25 * kFrame},
         100},
        {"slow sweeps", 300, {100 * kFrame + 999, 3001, 90 * kFrame}, {50 * kFrame, -2999, 60 * kFrame}, 512},
        {"slow sweeps stop inside an eight",
         300,
         {100 * kFrame + 5000, 1000, 100 * kFrame + 1500},
         {40 * kFrame + 10, -1000, 40 * kFrame + 3333},
         256},
        {"farthest tap just fits", 77, {(2048 - 64 - 2) * kFrame + 12345, 0, 0}, {0, 0, 0}, 64},
        {"farthest tap one too far", 77, {(2048 - 64 - 1) * kFrame + 12345, 0, 0}, {0, 0, 0}, 64},
        {"sweep reaches the far end", 1500, {1000 * kFrame, -(1 << 22), 2040 * kFrame}, {0, 0, 0}, 512},
        {"delay below zero", 600, {-5 * kFrame, 0, 0}, {8 * kFrame, 0, 0}, 128},
        {"sweep crosses zero", 600, {2 * kFrame, 1 << 16, -3 * kFrame}, {8 * kFrame, 0, 0}, 128},
        {"widest steps", 10, {INT32_MAX, INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MAX}, 16},
    });
    std::mt19937 rng(44);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<std::size_t>(c.frames);
        const auto inL = values(n, rng), inR = values(n, rng);
        // Exactly the frames the chorus may touch, so a read beyond them fails under the address checker.
        auto want = values(2 * engine::kChorusLineFrames, rng);
        auto got = want;
        std::vector<std::int32_t> wantL(n), wantR(n), gotL(n, -7), gotR(n, -7);
        // The sweeps advance in place, so each loop needs its own pair.
        effect_kernels::Sweep wantSweep[2] = {c.left, c.right}, gotSweep[2] = {c.left, c.right};
        const std::uint32_t wantW = chorusReference(want, c.w, wantSweep, inL, inR, wantL, wantR, c.frames);
        const std::uint32_t gotW = effect_kernels::chorus(got.data(), c.w, gotSweep, inL.data(), inR.data(),
                                                          gotL.data(), gotR.data(), c.frames);
        // The write index and both delays are the state a following block continues from, so they
        // must match as well as the audio.
        EXPECT_EQ(gotW, wantW);
        EXPECT_EQ(gotSweep[0].delay, wantSweep[0].delay);
        EXPECT_EQ(gotSweep[1].delay, wantSweep[1].delay);
        EXPECT_EQ(gotL, wantL);
        EXPECT_EQ(gotR, wantR);
        EXPECT_TRUE(got == want) << "the line differs";
    }
}

// The limiter at rest, frame by frame: stops at the first frame that overshoots, touches only its side.
TEST(EffectKernels, LimiterAtRestMatchesFrameByFrameLoop)
{
    struct Case
    {
        const char* name;
        std::int64_t factor;
        // Both are positions in the bus: frames is the end, not a count starting at from, so 5 and
        // 300 cover 295 frames. overshootAt is counted from the start of the bus too.
        int from, frames;
        int overshootAt; // -1 for none
    };
    const auto cases = std::to_array<Case>({
        {"no overshoot", 1 << 20, 0, 1024, -1},
        {"odd count", 3000000, 0, 77, -1},
        {"from inside", 16777215, 5, 300, -1},
        {"overshoot in the first eight", 1 << 24, 0, 64, 3},
        {"overshoot on an eight's first frame", 1 << 24, 0, 64, 16},
        {"overshoot in the tail", 1 << 24, 2, 45, 43},
        {"largest factor", (std::int64_t{1} << 25) - 1, 0, 256, 200},
        {"unity", 0, 0, 100, -1},
        {"factor too wide for the vector", std::int64_t{1} << 25, 0, 100, 50},
    });
    std::mt19937 rng(45);
    for (const bool right : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (right ? ", right" : ", left"));
            const auto n = static_cast<std::size_t>(c.frames);
            // Buses whose limited value reaches exactly +-32,767, and one frame that overshoots.
            const std::int64_t reach =
                c.factor == 0 ? INT32_MAX : (std::int64_t{32767} << 32) / std::max<std::int64_t>(c.factor, 1);
            // The largest bus value that still gives 32,767. At 2^24 this is 32,767 * 256 =
            // 8,388,352. A factor of 0 makes every result 0, so the full range is allowed.
            const auto top = static_cast<std::int32_t>(std::min<std::int64_t>(reach, INT32_MAX));
            std::uniform_int_distribution<std::int32_t> within(-top, top);
            std::vector<std::int32_t> bus(n);
            for (auto& b : bus) b = within(rng);
            // Plants both exact limits, which random draws would hardly hit; neither may stop the
            // loop.
            if (n > 10) bus[9] = top, bus[10] = -top;
            if (c.overshootAt >= 0) {
                // At 2^24 the overshoot is by one step (+32,768 or -32,768); otherwise by all there is.
                const bool low = c.overshootAt % 2 != 0;
                // With factor 2^24 the result is the bus value divided by 256, so 32768 << 8 gives
                // 32,768, one above the highest value kept.
                const std::int32_t byOne = low ? -(32768 << 8) : 32768 << 8;
                bus[static_cast<std::size_t>(c.overshootAt)] =
                    c.factor == 1 << 24 ? byOne : (low ? INT32_MIN : INT32_MAX);
            }

            std::vector<tStereo16bit> want(n), got(n);
            // Gives the frames distinct contents beforehand, so a write to the other side, before
            // from or at and after the stop is visible.
            for (std::size_t i = 0; i < n; ++i)
                want[i] =
                    got[i] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-static_cast<int>(i))};
            int wantStop = c.from;
            for (; wantStop < c.frames; ++wantStop) {
                const std::int64_t y =
                    round32(c.factor * std::int64_t{bus[static_cast<std::size_t>(wantStop)]});
                // The accepted range is symmetric: -32,768 would fit 16 bits but still stops the
                // loop. The break comes before the store, so the overshooting frame keeps its old
                // content.
                if (y >= 32768 || y < -32767) break;
                auto& frame = want[static_cast<std::size_t>(wantStop)];
                (right ? frame.right : frame.left) = static_cast<std::int16_t>(y);
            }
            // The result is the index of the first overshooting frame, or frames if none
            // overshoots.
            EXPECT_EQ(effect_kernels::limiterHeld(bus.data(), got.data(), right, c.factor, c.from, c.frames),
                      wantStop);
            EXPECT_TRUE(got == want) << "the output differs";
        }
    }
}

} // namespace effectkernelstest
