// Render thread: the voice engine's per-frame loops, plain and (where the processor has it) AVX2.
#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__)
#include "Common/AudioEngine/AudioLoop/KernelsAvx2.h"
#define DV_VOICE_KERNELS_AVX2 1
#endif

using namespace fixed;

namespace voice_kernels {
namespace {

#if DV_VOICE_KERNELS_AVX2
// Read once while the program loads, so the render thread never runs a guarded static initialiser. The
// processor model is filled by a constructor of libgcc's own, which may run after this initialiser: fill it
// here.
bool detectAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool g_avx2 = detectAvx2();
#else
constexpr bool g_avx2 = false;
#endif

// The vector reader takes offsets of up to 7 steps plus a fraction in 31 bits.
constexpr Step20_12 kLargestVectorStep = Step20_12{1} << 27;

inline std::int32_t interpolateAt(const std::int16_t* s, Pos20_12 pos) noexcept
{
    const auto j = static_cast<std::size_t>(pos >> kFractionBits);
    const auto f = static_cast<std::int32_t>(pos & kFractionMask);
    const std::int32_t a = s[j], b = s[j + 1];
    // |b - a| < 2^16 and f < 2^12: both terms and their sum stay well inside 32 bits.
    return (b - a) * f + a * 4096;
}

// Frames that can be read from c.position on without a loop jump or reaching the end: the largest k up
// to `limit` with position + k x step <= loopEnd and < end (both checks run after each advance).
int straightFrames(const Cursor& c, int limit) noexcept
{
    if (c.position > c.loopEnd || c.position >= c.end) return 0;
    if (c.step == 0) return limit;
    const Pos20_12 room = std::min(c.loopEnd - c.position, c.end - 1 - c.position);
    return static_cast<int>(std::min<Pos20_12>(room / c.step, static_cast<Pos20_12>(limit)));
}

// Up to `count` frames with the loop and end checks of every frame; stops after the first frame that
// jumps back (so the caller can look for a new straight stretch) when stopAtJump is set.
void interpolateChecked(const std::int16_t* left, const std::int16_t* right, Cursor& c, int count,
                        bool stopAtJump, std::int32_t* outL, std::int32_t* outR, Interpolated& r) noexcept
{
    for (int n = 0; n < count; ++n) {
        const std::int32_t L = interpolateAt(left, c.position);
        const std::int32_t R = interpolateAt(right, c.position);
        c.position += c.step;
        bool jumped = false;
        if (c.position > c.loopEnd) {
            c.position -= c.loopLength;
            jumped = true;
        }
        if (c.position >= c.end) {
            r.finished = true;
            return;
        }
        outL[r.frames] = L;
        outR[r.frames] = R;
        ++r.frames;
        r.lowest = std::min(r.lowest, L);
        r.highest = std::max(r.highest, L);
        if (jumped && stopAtJump) return;
    }
}

#if DV_VOICE_KERNELS_AVX2

using kernels_avx2::mulRound32;

// Steps up to this keep the samples eight frames read within 17 of the first (offsets up to 15 plus the
// neighbour), so two 16-sample loads and a permute fetch them instead of a gather.
constexpr Step20_12 kLargestPermuteStep = ((Step20_12{16} << kFractionBits) - 1 - kFractionMask) / 7;

// (b - a) x f + a x 4096 per lane, and the left side's extremes.
struct VectorFrames
{
    __m256i lowest, highest;
};

__attribute__((target("avx2"))) inline void storeFrames(__m256i aL, __m256i bL, __m256i aR, __m256i bR,
                                                        __m256i f, std::int32_t* outL, std::int32_t* outR,
                                                        VectorFrames& v) noexcept
{
    const __m256i L =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(bL, aL), f), _mm256_slli_epi32(aL, 12));
    const __m256i R =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(bR, aR), f), _mm256_slli_epi32(aR, 12));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outL), L);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outR), R);
    v.lowest = _mm256_min_epi32(v.lowest, L);
    v.highest = _mm256_max_epi32(v.highest, L);
}

// Sample j + index[k] in the low half of lane k and j + index[k] + 1 in the high half, from 16 samples read
// at j and 16 at j + 1 (index up to 15): an even index is a whole 32-bit word of the first, an odd one of
// the second.
__attribute__((target("avx2"))) inline __m256i permutedPairs(const std::int16_t* s, __m256i index) noexcept
{
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 1));
    const __m256i word = _mm256_srli_epi32(index, 1);
    const __m256 oddLanes = _mm256_castsi256_ps(_mm256_slli_epi32(index, 31));
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, word)),
                                                _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, word)),
                                                oddLanes));
}

// Eight samples side by side, widened.
__attribute__((target("avx2"))) inline __m256i load(const std::int16_t* at) noexcept
{
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

__attribute__((target("avx2"))) inline __m256i lowSample(__m256i pair) noexcept
{
    return _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
}

// frames (a multiple of 8) straight frames from pos; no loop jump or end falls inside. Reads no sample
// the frames themselves do not read: the wide loads run only where the stretch reads that far anyway.
__attribute__((target("avx2"))) void interpolateVector(const std::int16_t* left, const std::int16_t* right,
                                                       Pos20_12 pos, Step20_12 step, int frames,
                                                       std::int32_t* outL, std::int32_t* outR,
                                                       Interpolated& r) noexcept
{
    const __m256i offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(static_cast<int>(step)));
    const __m256i fractionMask = _mm256_set1_epi32(static_cast<int>(kFractionMask));
    VectorFrames v{_mm256_set1_epi32(r.lowest), _mm256_set1_epi32(r.highest)};
    const Pos20_12 advance = Pos20_12{step} * 8;
    int n = 0;
    if (step == Step20_12{1} << kFractionBits) {
        // A unit step reads samples j .. j + 8 side by side, all at the same fraction.
        const __m256i f = _mm256_set1_epi32(static_cast<int>(pos & kFractionMask));
        for (; n < frames; n += 8, pos += advance) {
            const auto j = static_cast<std::size_t>(pos >> kFractionBits);
            storeFrames(load(left + j), load(left + j + 1), load(right + j), load(right + j + 1), f, outL + n,
                        outR + n, v);
        }
    } else if (step <= kLargestPermuteStep) {
        // The last sample the stretch reads; blocks whose 17 samples would pass it are gathered below.
        const std::size_t lastRead =
            static_cast<std::size_t>((pos + Pos20_12{step} * static_cast<Pos20_12>(frames - 1)) >>
                                     kFractionBits) +
            1;
        for (; n < frames; n += 8, pos += advance) {
            const auto j = static_cast<std::size_t>(pos >> kFractionBits);
            if (j + 16 > lastRead) break;
            const __m256i rel =
                _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos & kFractionMask)), offsets);
            const __m256i index = _mm256_srli_epi32(rel, kFractionBits);
            const __m256i f = _mm256_and_si256(rel, fractionMask);
            const __m256i pairL = permutedPairs(left + j, index);
            const __m256i pairR = permutedPairs(right + j, index);
            storeFrames(lowSample(pairL), _mm256_srai_epi32(pairL, 16), lowSample(pairR),
                        _mm256_srai_epi32(pairR, 16), f, outL + n, outR + n, v);
        }
    }
    for (; n < frames; n += 8, pos += advance) {
        const auto j = static_cast<std::size_t>(pos >> kFractionBits);
        const __m256i rel =
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos & kFractionMask)), offsets);
        const __m256i index = _mm256_srli_epi32(rel, kFractionBits);
        const __m256i f = _mm256_and_si256(rel, fractionMask);
        // One 32-bit read per frame fetches both neighbours: sample j in the low half, j + 1 in the high.
        const __m256i pairL = _mm256_i32gather_epi32(reinterpret_cast<const int*>(left + j), index, 2);
        const __m256i pairR = _mm256_i32gather_epi32(reinterpret_cast<const int*>(right + j), index, 2);
        storeFrames(lowSample(pairL), _mm256_srai_epi32(pairL, 16), lowSample(pairR),
                    _mm256_srai_epi32(pairR, 16), f, outL + n, outR + n, v);
    }
    alignas(32) std::int32_t lo[8], hi[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lo), v.lowest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(hi), v.highest);
    r.lowest = *std::min_element(lo, lo + 8);
    r.highest = *std::max_element(hi, hi + 8);
    r.frames += frames;
}

// Gains of the eight frames from frame `first` on: start minus (first + 1 .. first + 8) deltas.
__attribute__((target("avx2"))) inline __m256i rampedGains(GainQ31 start, std::int32_t delta,
                                                           int first) noexcept
{
    const __m256i steps =
        _mm256_add_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32(first));
    return _mm256_sub_epi32(_mm256_set1_epi32(start), _mm256_mullo_epi32(_mm256_set1_epi32(delta), steps));
}

__attribute__((target("avx2"))) int mixRampedVector(std::int32_t* busL, std::int32_t* busR,
                                                    const std::int32_t* frameL, const std::int32_t* frameR,
                                                    GainQ31 gainL, std::int32_t deltaL, GainQ31 gainR,
                                                    std::int32_t deltaR, int frames) noexcept
{
    __m256i gl = rampedGains(gainL, deltaL, 0);
    __m256i gr = rampedGains(gainR, deltaR, 0);
    const __m256i stepL = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(deltaL) * 8u));
    const __m256i stepR = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(deltaR) * 8u));
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i xl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frameL + i));
        const __m256i xr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frameR + i));
        auto* bl = reinterpret_cast<__m256i*>(busL + i);
        auto* br = reinterpret_cast<__m256i*>(busR + i);
        _mm256_storeu_si256(bl, _mm256_add_epi32(_mm256_loadu_si256(bl), mulRound32(xl, gl)));
        _mm256_storeu_si256(br, _mm256_add_epi32(_mm256_loadu_si256(br), mulRound32(xr, gr)));
        gl = _mm256_sub_epi32(gl, stepL);
        gr = _mm256_sub_epi32(gr, stepR);
    }
    return i;
}

__attribute__((target("avx2"))) int rampedPeakVector(const std::int32_t* frame, const GainQ31 gains[3],
                                                     const std::int32_t deltas[3], int frames,
                                                     std::int32_t& peak) noexcept
{
    __m256i g[3];
    __m256i step[3];
    for (int k = 0; k < 3; ++k) {
        g[k] = rampedGains(gains[k], deltas[k], 0);
        step[k] = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(deltas[k]) * 8u));
    }
    __m256i best = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i p = _mm256_max_epi32(_mm256_max_epi32(g[0], g[1]), g[2]);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + i));
        // |gain| <= 2^31 and |frame| <= 2^27, so the rounded product fits 32 bits and its abs is exact.
        best = _mm256_max_epi32(best, _mm256_abs_epi32(mulRound32(x, p)));
        for (int k = 0; k < 3; ++k) g[k] = _mm256_sub_epi32(g[k], step[k]);
    }
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), best);
    peak = std::max(peak, *std::max_element(lanes, lanes + 8));
    return i;
}

#endif // DV_VOICE_KERNELS_AVX2

} // namespace

bool vectorized() noexcept
{
    return g_avx2;
}

Interpolated interpolate(const std::int16_t* left, const std::int16_t* right, Cursor& c, int count,
                         std::int32_t* outLeft, std::int32_t* outRight) noexcept
{
    Interpolated r;
#if DV_VOICE_KERNELS_AVX2
    if (g_avx2 && c.step < kLargestVectorStep) {
        while (r.frames < count && !r.finished) {
            const int straight = straightFrames(c, count - r.frames);
            const int vector = straight & ~7;
            if (vector > 0) {
                interpolateVector(left, right, c.position, c.step, vector, outLeft + r.frames,
                                  outRight + r.frames, r);
                c.position += Pos20_12{c.step} * static_cast<Pos20_12>(vector);
            }
            // The rest of the stretch and the frame that jumps back or ends, checked one by one.
            interpolateChecked(left, right, c, std::min(straight - vector + 1, count - r.frames), true,
                               outLeft, outRight, r);
        }
        return r;
    }
#endif
    interpolateChecked(left, right, c, count, false, outLeft, outRight, r);
    return r;
}

void mixHeld(std::int32_t* busL, std::int32_t* busR, const std::int32_t* frameL, const std::int32_t* frameR,
             GainQ31 gainL, GainQ31 gainR, int frames) noexcept
{
    // A ramp of step 0 is the held gain; the vector loop's two extra subtractions cost next to nothing.
    mixRamped(busL, busR, frameL, frameR, gainL, 0, gainR, 0, frames);
}

void mixRamped(std::int32_t* busL, std::int32_t* busR, const std::int32_t* frameL, const std::int32_t* frameR,
               GainQ31 gainL, std::int32_t deltaL, GainQ31 gainR, std::int32_t deltaR, int frames) noexcept
{
    int i = 0;
#if DV_VOICE_KERNELS_AVX2
    if (g_avx2) i = mixRampedVector(busL, busR, frameL, frameR, gainL, deltaL, gainR, deltaR, frames);
#endif
    for (; i < frames; ++i) {
        const auto steps = static_cast<std::uint32_t>(i + 1);
        busAdd(busL[i], round32(std::int64_t{rampedGain(gainL, deltaL, steps)} * frameL[i]));
        busAdd(busR[i], round32(std::int64_t{rampedGain(gainR, deltaR, steps)} * frameR[i]));
    }
}

std::int32_t rampedPeak(const std::int32_t* frame, const GainQ31 gains[3], const std::int32_t deltas[3],
                        int frames) noexcept
{
    std::int32_t peak = 0;
    int i = 0;
#if DV_VOICE_KERNELS_AVX2
    if (g_avx2) i = rampedPeakVector(frame, gains, deltas, frames, peak);
#endif
    for (; i < frames; ++i) {
        const auto steps = static_cast<std::uint32_t>(i + 1);
        const std::int64_t p =
            std::max({rampedGain(gains[0], deltas[0], steps), rampedGain(gains[1], deltas[1], steps),
                      rampedGain(gains[2], deltas[2], steps)});
        peak = std::max(peak, static_cast<std::int32_t>(std::llabs(round32(p * frame[i]))));
    }
    return peak;
}

} // namespace voice_kernels
