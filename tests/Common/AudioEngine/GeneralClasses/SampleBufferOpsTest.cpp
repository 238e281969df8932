/*
 * Checks the bulk sample routines: 16-bit to float conversion, stereo deinterleaving, and copy,
 * mix and clear. Lengths are chosen on and around the block size, so the vector loop and its
 * scalar remainder must give bit-identical results. An extra element past the requested count
 * shows that a routine stops where it was told to.
 */
#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(SampleBufferOps, Convert16To32Float10IsExactAtFullScaleAndSameOnEveryPath)
{
    // The scale maps 32767, not 32768, to exactly 1, so the most negative sample lands slightly
    // below -1: -32768 / 32767 = -1.0000305. Code that consumes these floats can't assume a strict
    // -1..1 range.
    EXPECT_EQ(32767.0f * kInt16ToFloat10, 1.0f);
    EXPECT_NEAR(-32768.0f * kInt16ToFloat10, -1.0000305f, 1e-7f);

    // Counts below the block size take the scalar path; longer counts mix both.
    for (int count : {1, 7, 8, 9, 23}) {
        SCOPED_TRACE(count);
        std::vector<std::int16_t> src(static_cast<std::size_t>(count));
        // The ramp stays within 16 bits: the largest index, 22, gives 22 * 2731 - 32768 = 27314.
        for (int i = 0; i < count; ++i)
            src[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 2731 - 32768);
        src[0] = 32767;
        std::vector<float> dst(src.size());
        Convert16To32Float10(src.data(), count, dst.data());
        EXPECT_EQ(dst[0], 1.0f);
        for (std::size_t i = 0; i < src.size(); ++i)
            EXPECT_EQ(dst[i], static_cast<float>(src[i]) * kInt16ToFloat10);
    }
}

TEST(SampleBufferOps, DeinterleavesStereoFrames)
{
    for (int frames : {1, 3, 4, 5, 11}) {
        SCOPED_TRACE(frames);
        std::vector<tStereo16bit> src(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            src[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(i * 100),
                                                static_cast<std::int16_t>(-32768 + i)};
        std::vector<float> left(src.size() + 1, 9.f), right(src.size() + 1, 9.f);
        // The source is passed as a plain pointer to interleaved 16-bit values, which relies on
        // tStereo16bit being left then right without padding. The count is in frames, not in
        // single values.
        Convert16StereoTo32Float10Deint(&src[0].left, frames, left.data(), right.data());
        for (std::size_t i = 0; i < src.size(); ++i) {
            EXPECT_EQ(left[i], static_cast<float>(src[i].left) * kInt16ToFloat10);
            EXPECT_EQ(right[i], static_cast<float>(src[i].right) * kInt16ToFloat10);
        }
        EXPECT_EQ(left.back(), 9.f); // nothing written past the count
        EXPECT_EQ(right.back(), 9.f);
    }
}

TEST(SampleBufferOps, ClearCopyOverlay)
{
    std::array<float, 13> a{}, b{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i) + 0.5f;
    CopySamples(a.data(), 12, b.data());
    EXPECT_EQ(b[11], 11.5f);
    EXPECT_EQ(b[12], 0.f);
    // Overlay adds to what is there: b[3] holds 3.5 from the copy and becomes 7, while b[12], not
    // copied, goes from 0 to 12.5.
    OverlaySamples(a.data(), 13, b.data());
    EXPECT_EQ(b[3], 7.f);
    EXPECT_EQ(b[12], 12.5f);
    ClearSamples(b.data(), 12);
    EXPECT_EQ(b[0], 0.f);
    EXPECT_EQ(b[11], 0.f);
    EXPECT_EQ(b[12], 12.5f);
    ClearSamples(b.data(), 0); // no-op
}
