// Render thread: the effect slots' per-frame loops, plain and (where the processor has it) AVX2.
#include "Common/AudioEngine/AudioLoop/EffectKernels.h"

#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define DV_EFFECT_KERNELS_AVX2 1
#endif

namespace effect_kernels {
namespace {

constexpr std::uint32_t kDelayMask = engine::kDelayLineFrames - 1;

inline void delayFrame(std::int32_t* line, std::uint32_t wi, std::uint32_t ri, std::int64_t feedback,
                       std::int32_t inL, std::int32_t inR, std::int32_t& outL, std::int32_t& outR) noexcept
{
    const std::int64_t oL = (std::int64_t{line[2 * ri]} >> 1) * 4;
    const std::int64_t oR = (std::int64_t{line[2 * ri + 1]} >> 1) * 4;
    line[2 * wi] = fixed::sat32(inL + fixed::round32(oL * feedback));
    line[2 * wi + 1] = fixed::sat32(inR + fixed::round32(oR * feedback));
    outL = fixed::sat32(oL);
    outR = fixed::sat32(oR);
}

#if DV_EFFECT_KERNELS_AVX2

// Four frames from read index ri to write index wi, neither wrapping, both sides side by side as the line
// keeps them. The tap halved is h: out = sat32(4h) is 4 x h clamped to +-2^29 (then 2^31 - 1 for the high
// side), and round32(4h x feedback) is the high half of that 64-bit product plus 2^31, which fits 32 bits.
__attribute__((target("avx2"))) inline void delayFourFrames(std::int32_t* line, std::uint32_t wi,
                                                            std::uint32_t ri, __m256i feedback,
                                                            const std::int32_t* inL, const std::int32_t* inR,
                                                            std::int32_t* outL, std::int32_t* outR) noexcept
{
    const __m256i tap = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 2 * ri));
    const __m256i h = _mm256_srai_epi32(tap, 1);

    const __m256i highest = _mm256_set1_epi32((1 << 29) - 1);
    const __m256i clamped = _mm256_max_epi32(_mm256_min_epi32(h, highest), _mm256_set1_epi32(-(1 << 29)));
    const __m256i over = _mm256_and_si256(_mm256_cmpgt_epi32(h, highest), _mm256_set1_epi32(3));
    const __m256i out = _mm256_or_si256(_mm256_slli_epi32(clamped, 2), over);

    const __m256i half = _mm256_set1_epi64x(fixed::kHalf32);
    const __m256i even = _mm256_add_epi64(_mm256_slli_epi64(_mm256_mul_epi32(h, feedback), 2), half);
    const __m256i odd =
        _mm256_add_epi64(_mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(h, 32), feedback), 2), half);
    const __m256i fed = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);

    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inL));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inR));
    const __m256i in = _mm256_set_m128i(_mm_unpackhi_epi32(l, r), _mm_unpacklo_epi32(l, r));
    // in + fed saturated: the sum overflowed where its sign differs from both operands'.
    const __m256i sum = _mm256_add_epi32(in, fed);
    const __m256i overflow = _mm256_and_si256(_mm256_xor_si256(sum, in), _mm256_xor_si256(sum, fed));
    const __m256i limit = _mm256_xor_si256(_mm256_srai_epi32(in, 31), _mm256_set1_epi32(INT32_MAX));
    const __m256i written = _mm256_castps_si256(_mm256_blendv_ps(
        _mm256_castsi256_ps(sum), _mm256_castsi256_ps(limit), _mm256_castsi256_ps(overflow)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + 2 * wi), written);

    // Left sides to the low half, right sides to the high half.
    const __m256i sides = _mm256_permutevar8x32_epi32(out, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outL), _mm256_castsi256_si128(sides));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outR), _mm256_extracti128_si256(sides, 1));
}

__attribute__((target("avx2"))) void delayAtRestVector(std::int32_t* line, std::uint32_t w,
                                                       std::uint32_t delay, std::int32_t feedback,
                                                       const std::int32_t* inL, const std::int32_t* inR,
                                                       std::int32_t* outL, std::int32_t* outR,
                                                       int frames) noexcept
{
    const __m256i gain = _mm256_set1_epi64x(feedback);
    for (int i = 0; i < frames;) {
        const std::uint32_t wi = (w + static_cast<std::uint32_t>(i)) & kDelayMask;
        const std::uint32_t ri = (wi - delay) & kDelayMask;
        // Loads come before stores within the four, so a tap the four overwrite reads its old value
        // as the frame-by-frame loop does (taps only ever reach frames written later, never earlier).
        if (i + 4 <= frames && wi + 4 <= engine::kDelayLineFrames && ri + 4 <= engine::kDelayLineFrames) {
            delayFourFrames(line, wi, ri, gain, inL + i, inR + i, outL + i, outR + i);
            i += 4;
        } else {
            delayFrame(line, wi, ri, feedback, inL[i], inR[i], outL[i], outR[i]);
            ++i;
        }
    }
}

#endif // DV_EFFECT_KERNELS_AVX2

} // namespace

void delayAtRest(std::int32_t* line, std::uint32_t w, std::uint32_t delay, std::int32_t feedback,
                 const std::int32_t* inL, const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR,
                 int frames) noexcept
{
#if DV_EFFECT_KERNELS_AVX2
    if (voice_kernels::vectorized()) {
        delayAtRestVector(line, w, delay, feedback, inL, inR, outL, outR, frames);
        return;
    }
#endif
    for (int i = 0; i < frames; ++i) {
        const std::uint32_t wi = (w + static_cast<std::uint32_t>(i)) & kDelayMask;
        delayFrame(line, wi, (wi - delay) & kDelayMask, feedback, inL[i], inR[i], outL[i], outR[i]);
    }
}

} // namespace effect_kernels
