// Render thread: the effect slots' per-frame loops, plain and (where the processor has it) AVX2.
#include "Common/AudioEngine/AudioLoop/EffectKernels.h"

#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"

#include <algorithm>

#if defined(__x86_64__)
#include "Common/AudioEngine/AudioLoop/KernelsAvx2.h"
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

constexpr std::uint32_t kChorusMask = engine::kChorusLineFrames - 1;

// One frame of the sweep: subtract delta, stop at end.
inline std::int32_t sweepOn(const Sweep& s, std::int32_t value) noexcept
{
    const std::int64_t next = std::int64_t{value} - s.delta;
    if (s.delta > 0) return static_cast<std::int32_t>(std::max<std::int64_t>(next, s.end));
    if (s.delta < 0) return static_cast<std::int32_t>(std::min<std::int64_t>(next, s.end));
    return value;
}

// The chorus output of one side at write index wi for the delay d.
inline std::int32_t chorusTap(const std::int32_t* line, std::uint32_t wi, std::uint32_t d, int side) noexcept
{
    const std::uint32_t k = d >> 20;
    const std::int64_t f = d & 0xFFFFF;
    const std::int64_t a = line[2 * ((wi - k) & kChorusMask) + static_cast<std::uint32_t>(side)];
    const std::int64_t b = line[2 * ((wi - k - 1) & kChorusMask) + static_cast<std::uint32_t>(side)];
    const std::int64_t v = a * (std::int64_t{1} << 20) + (b - a) * f;
    return fixed::sat32((v >> 21) * 2);
}

// Frame after frame, each reading the line before writing its input.
std::uint32_t chorusFrames(std::int32_t* line, std::uint32_t w, Sweep sweep[2], const std::int32_t* inL,
                           const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR,
                           int frames) noexcept
{
    for (int i = 0; i < frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            sweep[side].delay = sweepOn(sweep[side], sweep[side].delay);
            (side == 0 ? outL : outR)[i] =
                chorusTap(line, w, static_cast<std::uint32_t>(sweep[side].delay), side);
        }
        w = (w + 1) & kChorusMask;
        line[2 * w] = inL[i];
        line[2 * w + 1] = inR[i];
    }
    return w;
}

#if DV_EFFECT_KERNELS_AVX2

// Four frames of both sides, side by side as the lines keep them.
__attribute__((target("avx2"))) inline __m256i interleaveFour(const std::int32_t* left,
                                                              const std::int32_t* right) noexcept
{
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right));
    return _mm256_set_m128i(_mm_unpackhi_epi32(l, r), _mm_unpacklo_epi32(l, r));
}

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

    const __m256i in = interleaveFour(inL, inR);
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

// One side of the eight line frames from `at` on (interleaved), in order.
__attribute__((target("avx2"))) inline __m256i sideOfEight(const std::int32_t* at, __m256i pick) noexcept
{
    const __m256i lo =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), pick);
    const __m256i hi =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8)), pick);
    return _mm256_permute2x128_si256(lo, hi, 0x20);
}

// Eight frames of one side whose taps all sit the same k frames back: a is the side's value at line frames
// p .. p + 7 and b at p - 1 .. p + 6. With g = 2^20 - f, v = a x g + b x f is the same sum; |v| <= 2^51,
// so (v >> 21) x 2 never saturates, and its low 32 bits are bits 21..52 of v, doubled.
__attribute__((target("avx2"))) inline void chorusEight(const std::int32_t* line, std::uint32_t p, int side,
                                                        __m256i delays, std::int32_t* out) noexcept
{
    const __m256i pick = _mm256_add_epi32(_mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6), _mm256_set1_epi32(side));
    const __m256i a = sideOfEight(line + 2 * p, pick);
    const __m256i b = sideOfEight(line + 2 * (p - 1), pick);
    const __m256i f = _mm256_and_si256(delays, _mm256_set1_epi32(0xFFFFF));
    const __m256i g = _mm256_sub_epi32(_mm256_set1_epi32(1 << 20), f);
    const __m256i even = _mm256_add_epi64(_mm256_mul_epi32(a, g), _mm256_mul_epi32(b, f));
    const __m256i odd =
        _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(g, 32)),
                         _mm256_mul_epi32(_mm256_srli_epi64(b, 32), _mm256_srli_epi64(f, 32)));
    const __m256i v = _mm256_blend_epi32(_mm256_srli_epi64(even, 21), _mm256_slli_epi64(odd, 11), 0xAA);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_slli_epi32(v, 1));
}

// The chorus when no frame reads a line frame that a later frame of the call writes: then every input
// can be written first, and each side's taps read afterwards, eight frames at a time wherever the eight
// sit the same k back without wrapping.
__attribute__((target("avx2"))) void chorusAfterWrites(std::int32_t* line, std::uint32_t w, Sweep sweep[2],
                                                       const std::int32_t* inL, const std::int32_t* inR,
                                                       std::int32_t* outL, std::int32_t* outR,
                                                       int frames) noexcept
{
    for (int i = 0; i < frames;) {
        const std::uint32_t wi = (w + 1 + static_cast<std::uint32_t>(i)) & kChorusMask;
        if (i + 4 <= frames && wi + 4 <= engine::kChorusLineFrames) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + 2 * wi), interleaveFour(inL + i, inR + i));
            i += 4;
        } else {
            line[2 * wi] = inL[i];
            line[2 * wi + 1] = inR[i];
            ++i;
        }
    }
    for (int side = 0; side < 2; ++side) {
        std::int32_t* out = side == 0 ? outL : outR;
        Sweep& s = sweep[side];
        for (int i = 0; i < frames; i += 8) {
            const int count = std::min(8, frames - i);
            const std::uint32_t wi = w + static_cast<std::uint32_t>(i);
            // Eight frames of the sweep at once where none leaves 32 bits: frame j is the delay minus
            // j deltas, held at the end once it gets there, as frame-by-frame stepping leaves it.
            const std::int64_t unclamped = std::int64_t{s.delay} - std::int64_t{s.delta} * 8;
            if (count == 8 && unclamped >= INT32_MIN && unclamped <= INT32_MAX) {
                const std::int32_t first = sweepOn(s, s.delay);
                std::int32_t eighth = s.delay;
                if (s.delta > 0) eighth = static_cast<std::int32_t>(std::max<std::int64_t>(unclamped, s.end));
                if (s.delta < 0) eighth = static_cast<std::int32_t>(std::min<std::int64_t>(unclamped, s.end));
                const std::uint32_t k = static_cast<std::uint32_t>(first) >> 20;
                const std::uint32_t p = (wi - k) & kChorusMask;
                if (static_cast<std::uint32_t>(eighth) >> 20 == k && p >= 1 && p + 7 <= kChorusMask) {
                    const __m256i raw =
                        _mm256_sub_epi32(_mm256_set1_epi32(s.delay),
                                         _mm256_mullo_epi32(_mm256_set1_epi32(s.delta),
                                                            _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)));
                    __m256i delays = raw;
                    if (s.delta > 0) delays = _mm256_max_epi32(raw, _mm256_set1_epi32(s.end));
                    if (s.delta < 0) delays = _mm256_min_epi32(raw, _mm256_set1_epi32(s.end));
                    chorusEight(line, p, side, delays, out + i);
                    s.delay = eighth;
                    continue;
                }
            }
            for (int j = 0; j < count; ++j) {
                s.delay = sweepOn(s, s.delay);
                out[i + j] = chorusTap(line, wi + static_cast<std::uint32_t>(j),
                                       static_cast<std::uint32_t>(s.delay), side);
            }
        }
    }
}

// Whole eights of frames while every one stays within +-32,767; returns where it stopped.
__attribute__((target("avx2"))) int limiterHeldVector(const std::int32_t* bus, tStereo16bit* output,
                                                      bool right, std::int32_t factor, int from,
                                                      int frames) noexcept
{
    const __m256i gain = _mm256_set1_epi32(factor);
    const __m256i highest = _mm256_set1_epi32(32767);
    const __m256i lowest = _mm256_set1_epi32(-32767);
    int i = from;
    for (; i + 8 <= frames; i += 8) {
        // |factor| < 2^25 and |bus| <= 2^31: the product fits 57 bits, its rounded high half 32.
        const __m256i y =
            kernels_avx2::mulRound32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bus + i)), gain);
        const __m256i over = _mm256_or_si256(_mm256_cmpgt_epi32(y, highest), _mm256_cmpgt_epi32(lowest, y));
        if (!_mm256_testz_si256(over, over)) break;
        // Each frame is one 32-bit lane, left in its low half: put y in this side's half, keep the other.
        auto* at = reinterpret_cast<__m256i*>(output + i);
        const __m256i frames16 = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, right ? _mm256_blend_epi16(frames16, _mm256_slli_epi32(y, 16), 0xAA)
                                      : _mm256_blend_epi16(frames16, y, 0x55));
    }
    return i;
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

int limiterHeld(const std::int32_t* bus, tStereo16bit* output, bool right, std::int64_t factor, int from,
                int frames) noexcept
{
    int i = from;
#if DV_EFFECT_KERNELS_AVX2
    if (voice_kernels::vectorized() && factor > -(1 << 25) && factor < (1 << 25))
        i = limiterHeldVector(bus, output, right, static_cast<std::int32_t>(factor), i, frames);
#endif
    for (; i < frames; ++i) {
        const std::int64_t y = fixed::round32(factor * std::int64_t{bus[i]});
        if (y >= 32768 || y < -32767) break;
        (right ? output[i].right : output[i].left) = static_cast<std::int16_t>(y);
    }
    return i;
}

std::uint32_t chorus(std::int32_t* line, std::uint32_t w, Sweep sweep[2], const std::int32_t* inL,
                     const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR, int frames) noexcept
{
#if DV_EFFECT_KERNELS_AVX2
    if (voice_kernels::vectorized() && frames > 0) {
        // The sweeps move one way from their first frame on, so the farthest tap is at the first or the
        // last frame; a delay below zero reads as a tap beyond the line and takes the frame loop.
        bool fits = true;
        for (int side = 0; side < 2 && fits; ++side) {
            const std::int32_t first = sweepOn(sweep[side], sweep[side].delay);
            std::int32_t last = first;
            const std::int64_t moved = std::int64_t{first} - std::int64_t{sweep[side].delta} * (frames - 1);
            if (sweep[side].delta > 0)
                last = static_cast<std::int32_t>(std::max<std::int64_t>(moved, sweep[side].end));
            if (sweep[side].delta < 0)
                last = static_cast<std::int32_t>(std::min<std::int64_t>(moved, sweep[side].end));
            const std::int32_t farthest = std::max(first, last) >> 20;
            fits = std::min(first, last) >= 0 && farthest + frames + 2 <= engine::kChorusLineFrames;
        }
        if (fits) {
            chorusAfterWrites(line, w, sweep, inL, inR, outL, outR, frames);
            return (w + static_cast<std::uint32_t>(frames)) & kChorusMask;
        }
    }
#endif
    return chorusFrames(line, w, sweep, inL, inR, outL, outR, frames);
}

} // namespace effect_kernels
