// The effect loops against the frame-by-frame loop: whichever version runs here (vector or plain), every
// line frame written and every output frame must be the reference's, across line wraps and saturation.
#include "Common/AudioEngine/AudioLoop/EffectKernels.h"

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace effectkernelstest {

using fixed::round32;
using fixed::sat32;

constexpr std::uint32_t kFrames = engine::kDelayLineFrames;

void delayReference(std::vector<std::int32_t>& line, std::uint32_t w, std::uint32_t delay,
                    std::int64_t feedback, const std::vector<std::int32_t>& inL,
                    const std::vector<std::int32_t>& inR, std::vector<std::int32_t>& outL,
                    std::vector<std::int32_t>& outR, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        const std::uint32_t wi = (w + static_cast<std::uint32_t>(i)) & (kFrames - 1);
        const std::uint32_t ri = (wi - delay) & (kFrames - 1);
        const std::int64_t oL = (std::int64_t{line[2 * ri]} >> 1) * 4;
        const std::int64_t oR = (std::int64_t{line[2 * ri + 1]} >> 1) * 4;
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
    const auto edges =
        std::to_array<std::int32_t>({INT32_MIN, INT32_MAX, 0, -1, 1, 1 << 30, (1 << 30) - 1, (1 << 30) + 1,
                                     -(1 << 30), -(1 << 30) - 1, -(1 << 30) - 2, -(1 << 30) + 1});
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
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
    std::mt19937 rng(43);
    for (const std::int32_t feedback : {0, 1, 1234567890, fixed::kQ31Max}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", feedback " << feedback);
            const auto n = static_cast<std::size_t>(c.frames);
            const auto inL = values(n, rng), inR = values(n, rng);
            auto want = values(2 * kFrames, rng);
            auto got = want;
            std::vector<std::int32_t> wantL(n), wantR(n), gotL(n, -7), gotR(n, -7);
            delayReference(want, c.w, c.delay, feedback, inL, inR, wantL, wantR, c.frames);
            effect_kernels::delayAtRest(got.data(), c.w, c.delay, feedback, inL.data(), inR.data(),
                                        gotL.data(), gotR.data(), c.frames);
            EXPECT_EQ(gotL, wantL);
            EXPECT_EQ(gotR, wantR);
            EXPECT_TRUE(got == want) << "the line differs";
        }
    }
}

} // namespace effectkernelstest
