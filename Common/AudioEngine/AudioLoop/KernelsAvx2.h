#pragma once
// Vector pieces the voice and effect loops share, for the AVX2 versions of those loops only (each caller
// checks the processor first).

#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace kernels_avx2 {

// round32(x x g) per 32-bit lane, truncated to 32 bits: the 64-bit products of the even and the odd
// lanes, each rounded, then their bits 32..63 put back side by side.
__attribute__((target("avx2"))) inline __m256i mulRound32(__m256i x, __m256i g) noexcept
{
    const __m256i half = _mm256_set1_epi64x(fixed::kHalf32);
    const __m256i even = _mm256_add_epi64(_mm256_mul_epi32(x, g), half);
    const __m256i odd =
        _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(g, 32)), half);
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

} // namespace kernels_avx2

#endif
