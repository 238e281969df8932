#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

// The deferred block's spans: its control when nothing ramps, its reads and damping, its feedback
// product and its line writes. Every loop keeps the per-frame order of the frame path's arithmetic,
// so a block gives the very samples single frames give.
namespace KV::DSP {

namespace {

#if defined(__SSE2__)
// Lanes whose line follows the read modulation: all but line 0, which keeps its fixed length.
inline __m128 modulatedLanes(int k0) noexcept
{
    return _mm_castsi128_ps(_mm_setr_epi32(k0 == 0 ? 0 : -1, -1, -1, -1));
}
#endif

} // namespace

// With every value standing still no coefficient moves and beginFrame's ramp work is idle, so the
// block's control runs as spans: the read modulation, all read positions, the predelay.
bool GaloisReverb::steadyPredelay(int frames) const noexcept
{
    // The predelay's reads must stay behind the block's inputs, which are all written first.
    const float longest =
        m_scalars.current(SlotPredelay) + std::max(m_scalars.current(SlotStereoOffset), 0.0f);
    return longest >= 0.0f && longest + static_cast<float>(frames + 2) < static_cast<float>(kPredelayLength);
}

void GaloisReverb::steadyControl(const float* inL, const float* inR, int frames) noexcept
{
    const float depth = m_scalars.current(SlotModulation);
    alignas(16) float modEven[kBlock];
    alignas(16) float modOdd[kBlock];
    for (int j = 0; j < frames; ++j) {
        m_lfo.step();
        modEven[j] = depth * m_lfo.sine();
        modOdd[j] = depth * m_lfo.cosine();
    }
#if defined(__SSE2__)
    // Per line only what the block needs as a whole: whether its whole delay moves, where it starts,
    // and the last frame's positions. The frames' positions follow from m_blockBase and
    // m_blockModulation where dampBlock needs them.
    const float* lengths = m_lengths.currentValues();
    const float fixedLength = m_readLength[0];
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (int j = 0; j < frames; ++j) {
        const __m128 modulation = _mm_setr_ps(modEven[j], modOdd[j], modEven[j], modOdd[j]);
        _mm_store_ps(m_blockModulation[j], modulation);
        low = _mm_min_ps(low, modulation);
        high = _mm_max_ps(high, modulation);
    }
    const __m128 last = _mm_load_ps(m_blockModulation[frames - 1]);
    for (int k = 0; k < kWidth; k += 4) {
        const __m128 keep = modulatedLanes(k);
        __m128 base = _mm_load_ps(lengths + k);
        if (k == 0) base = _mm_move_ss(base, _mm_set_ss(fixedLength));
        _mm_store_ps(m_blockBase + k, base);
        // Sums and truncation never decrease as the modulation grows, so a line's whole delay holds
        // through the block exactly when it is the same at the block's lowest and highest modulation.
        const __m128i lowest = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(base, _mm_and_ps(low, keep)), one));
        const __m128i highest = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(base, _mm_and_ps(high, keep)), one));
        _mm_store_si128(reinterpret_cast<__m128i*>(m_blockMoved + k), _mm_xor_si128(lowest, highest));
        _mm_store_si128(reinterpret_cast<__m128i*>(m_blockFirstWhole + k), lowest);
        const __m128 length = _mm_add_ps(base, _mm_and_ps(last, keep));
        _mm_store_ps(m_readLength + k, length);
        const __m128 delay = _mm_sub_ps(length, one);
        const __m128i whole = _mm_cvttps_epi32(delay);
        _mm_store_si128(reinterpret_cast<__m128i*>(m_whole + k), whole);
        _mm_store_ps(m_part + k, _mm_sub_ps(delay, _mm_cvtepi32_ps(whole)));
    }
    m_blockMoved[kWidth - 1] = 0;
    m_readLength[kWidth - 1] = 0.0f;
    m_whole[kWidth - 1] = 0;
    m_part[kWidth - 1] = 0.0f;
    m_positionsSpanned = true;
#else
    for (int j = 0; j < frames; ++j) readPositions(modEven[j], modOdd[j], m_blockWhole[j], m_blockPart[j]);
    m_positionsSpanned = false;
#endif
    const float predelay = m_scalars.current(SlotPredelay);
    predelaySpan(m_predelay[0], inL, frames, predelay + m_scalars.current(SlotStereoOffset), m_blockLeft);
    predelaySpan(m_predelay[1], inR, frames, predelay, m_blockRight);
    m_predelayedLeft = m_blockLeft[frames - 1];
    m_predelayedRight = m_blockRight[frames - 1];
    std::fill_n(m_blockWetGain, frames, m_scalars.current(SlotWetGain));
    std::fill_n(m_blockMix, frames, m_scalars.current(SlotMix));
}

#if defined(__SSE2__)
// The per-frame read positions of lines k0 .. k0 + 3 of a block whose control ran as spans, as
// readPositions computes them.
void GaloisReverb::spanPositions(int k0, int frames) noexcept
{
    const __m128 base = _mm_load_ps(m_blockBase + k0);
    const __m128 keep = modulatedLanes(k0);
    const __m128 one = _mm_set1_ps(1.0f);
    for (int j = 0; j < frames; ++j) {
        const __m128 delay =
            _mm_sub_ps(_mm_add_ps(base, _mm_and_ps(_mm_load_ps(m_blockModulation[j]), keep)), one);
        const __m128i whole = _mm_cvttps_epi32(delay);
        _mm_store_si128(reinterpret_cast<__m128i*>(m_blockWhole[j] + k0), whole);
        _mm_store_ps(m_blockPart[j] + k0, _mm_sub_ps(delay, _mm_cvtepi32_ps(whole)));
    }
}
#endif

// A span of frames through one predelay line at a fixed delay: the inputs go in first, then each
// frame's interpolated read, as DelayLine::readInterpolated computes it per frame.
void GaloisReverb::predelaySpan(DelayLine& line, const float* in, int frames, float delay,
                                float* out) noexcept
{
    float* buffer = line.data();
    const int mask = line.mask();
    const int start = line.writeIndex();
    for (int j = 0; j < frames; ++j) buffer[(start + j) & mask] = in[j];
    const int k = static_cast<int>(delay);
    const float part = delay - static_cast<float>(k);
    const int further = (start - k - 1) & mask;
    int j = 0;
#if defined(__SSE__)
    if (further + frames + 1 <= mask + 1) {
        const float* b = buffer + further;
        const __m128 fraction = _mm_set1_ps(part);
        for (; j + 4 <= frames; j += 4) {
            const __m128 a = _mm_loadu_ps(b + j + 1);
            _mm_storeu_ps(out + j, _mm_add_ps(a, _mm_mul_ps(fraction, _mm_sub_ps(_mm_loadu_ps(b + j), a))));
        }
    }
#endif
    for (; j < frames; ++j) {
        const float a = buffer[(start + j - k) & mask];
        const float b = buffer[(start + j - k - 1) & mask];
        out[j] = a + part * (b - a);
    }
    line.advanceBy(frames);
}

// Each line's reads over a settled block, interpolated and damped, and the block's tap sums. The slow
// modulation mostly keeps a line's whole delay through a block: then its two read neighbours are plain
// runs of the buffer, and four lines at a time go across with a 4 x 4 transpose. Four lines run through
// all frames with their damper state in a register; the tap sums of each frame gather across the line
// groups in the order dampAndTap adds them, so the samples match the frame loop exactly.
void GaloisReverb::dampBlock(int frames) noexcept
{
    const int* moved = m_blockMoved;
    static constexpr float kSilence[kBlock + 1] = {}; // the padding lane's runs
    const float* runs[kWidth];
    bool steady[kWidth];
    for (int k = 0; k < kLines; ++k) {
        const DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        const int mask = line.mask();
        const int start = ((line.writeIndex() - m_blockFirstWhole[k]) & mask) - 1;
        steady[k] = moved[k] == 0 && start >= 0 && start + frames <= mask;
        runs[k] = line.constData() + start;
    }
    runs[kWidth - 1] = kSilence;
    steady[kWidth - 1] = true;

#if defined(__SSE__)
    __m128 wet[2][kBlock];
    for (int j = 0; j < frames; ++j) wet[0][j] = wet[1][j] = _mm_setzero_ps();
    for (int k0 = 0; k0 < kWidth; k0 += 4) {
        const __m128 gain = _mm_load_ps(m_dampGain + k0);
        const __m128 coefficient = _mm_load_ps(m_dampCoef + k0);
        const __m128 tapLeft = _mm_load_ps(m_tapLeft + k0);
        const __m128 tapRight = _mm_load_ps(m_tapRight + k0);
        __m128 state = _mm_load_ps(m_dampState + k0);
        const bool steadyGroup = steady[k0] && steady[k0 + 1] && steady[k0 + 2] && steady[k0 + 3];
#if defined(__SSE2__)
        // A steady group of a spanned block works out its fractions here: its whole delays hold.
        const bool ownParts = m_positionsSpanned && steadyGroup && frames % 4 == 0;
        if (m_positionsSpanned && !ownParts) spanPositions(k0, frames);
        const __m128 base = _mm_load_ps(m_blockBase + k0);
        const __m128 keep = modulatedLanes(k0);
        const __m128 wholeDelay =
            _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(m_blockFirstWhole + k0)));
        const __m128 one = _mm_set1_ps(1.0f);
        const auto partAt = [&](int j) {
            if (!ownParts) return _mm_load_ps(m_blockPart[j] + k0);
            const __m128 delay =
                _mm_sub_ps(_mm_add_ps(base, _mm_and_ps(_mm_load_ps(m_blockModulation[j]), keep)), one);
            return _mm_sub_ps(delay, wholeDelay);
        };
#else
        const auto partAt = [&](int j) { return _mm_load_ps(m_blockPart[j] + k0); };
#endif
        const auto damp = [&](int j, __m128 nearer, __m128 further) {
            const __m128 read = _mm_add_ps(nearer, _mm_mul_ps(partAt(j), _mm_sub_ps(further, nearer)));
            state = _mm_add_ps(_mm_mul_ps(gain, read), _mm_mul_ps(coefficient, state));
            _mm_store_ps(m_blockOut[j + 1] + k0, state);
            wet[0][j] = _mm_add_ps(wet[0][j], _mm_mul_ps(tapLeft, state));
            wet[1][j] = _mm_add_ps(wet[1][j], _mm_mul_ps(tapRight, state));
        };
        int j = 0;
        if (steadyGroup) {
            // A frame's further neighbour is the previous frame's nearer one, so one transpose serves
            // both.
            __m128 previous = _mm_setr_ps(runs[k0][0], runs[k0 + 1][0], runs[k0 + 2][0], runs[k0 + 3][0]);
            for (; j + 4 <= frames; j += 4) {
                __m128 n0 = _mm_loadu_ps(runs[k0] + j + 1);
                __m128 n1 = _mm_loadu_ps(runs[k0 + 1] + j + 1);
                __m128 n2 = _mm_loadu_ps(runs[k0 + 2] + j + 1);
                __m128 n3 = _mm_loadu_ps(runs[k0 + 3] + j + 1);
                _MM_TRANSPOSE4_PS(n0, n1, n2, n3);
                damp(j, n0, previous);
                damp(j + 1, n1, n0);
                damp(j + 2, n2, n1);
                damp(j + 3, n3, n2);
                previous = n3;
            }
        }
        gatherLines(k0, j, frames);
        for (; j < frames; ++j)
            damp(j, _mm_load_ps(m_blockNearer[j] + k0), _mm_load_ps(m_blockFurther[j] + k0));
        _mm_store_ps(m_dampState + k0, state);
        _mm_store_ps(m_lineOut + k0, state);
    }
    for (int j = 0; j < frames; ++j) {
        // As dampAndTap: lanes 0-1 hold left halves, lanes 2-3 right halves.
        const __m128 left = wet[0][j];
        const __m128 right = wet[1][j];
        const __m128 halves = _mm_add_ps(_mm_movelh_ps(left, right), _mm_movehl_ps(right, left));
        const __m128 pairs = _mm_add_ps(halves, _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 3, 0, 1)));
        m_blockWet[0][j] = _mm_cvtss_f32(pairs);
        m_blockWet[1][j] = _mm_cvtss_f32(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 2, 2, 2)));
    }
#else
    static_cast<void>(runs);
    static_cast<void>(steady);
    for (int k0 = 0; k0 < kWidth; k0 += 4) gatherLines(k0, 0, frames);
    for (int j = 0; j < frames; ++j) {
        float wetR = 0.0f;
        m_blockWet[0][j] = dampAndTap(m_blockNearer[j], m_blockFurther[j], m_blockPart[j], wetR);
        m_blockWet[1][j] = wetR;
        std::copy_n(m_lineOut, kWidth, m_blockOut[j + 1]);
    }
#endif
}

// The read neighbours of lines k0 .. k0 + 3 for frames from .. frames - 1, one sample at a time.
void GaloisReverb::gatherLines(int k0, int from, int frames) noexcept
{
    for (int k = k0; k < std::min(k0 + 4, kLines); ++k) {
        const DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        const float* buffer = line.constData();
        const int mask = line.mask();
        const int base = line.writeIndex();
        for (int f = from; f < frames; ++f) {
            const int at = base + f - m_blockWhole[f][k];
            m_blockNearer[f][k] = buffer[at & mask];
            m_blockFurther[f][k] = buffer[(at - 1) & mask];
        }
    }
    if (k0 + 4 > kLines)
        for (int f = from; f < frames; ++f)
            m_blockNearer[f][kWidth - 1] = m_blockFurther[f][kWidth - 1] = 0.0f;
}

void GaloisReverb::blockProduct(int frames) noexcept
{
    // Every block sums all kBlock frames: fixed-length loops vectorise fully, and the rows past a short
    // block's end hold finite leftovers whose sums are never written.
    static_cast<void>(frames);
    constexpr int n = kBlock;
    float(*outputs)[kBlock] = m_blockSums[0];
#if defined(__SSE__)
    for (int j = 0; j < n; j += 4) {
        for (int k = 0; k < kWidth; k += 4) {
            __m128 r0 = _mm_load_ps(m_blockOut[j] + k);
            __m128 r1 = _mm_load_ps(m_blockOut[j + 1] + k);
            __m128 r2 = _mm_load_ps(m_blockOut[j + 2] + k);
            __m128 r3 = _mm_load_ps(m_blockOut[j + 3] + k);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_store_ps(outputs[k] + j, r0);
            _mm_store_ps(outputs[k + 1] + j, r1);
            _mm_store_ps(outputs[k + 2] + j, r2);
            _mm_store_ps(outputs[k + 3] + j, r3);
        }
    }
#else
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < kWidth; ++k) outputs[k][j] = m_blockOut[j][k];
#endif
    alignas(16) float common[kBlock];
    for (int j = 0; j < n; ++j) common[j] = outputs[0][j];
    for (int k = 1; k < kLines; ++k)
        for (int j = 0; j < n; ++j) common[j] += outputs[k][j];
    for (int j = 0; j < n; ++j) common[j] *= m_secondValue;
    {
        float(*pairs)[kBlock] = m_blockSums[1];
        for (int k = 0; k < kLines; ++k) {
            const float* a = outputs[k];
            const float* b = outputs[(k + m_pairShift) % kLines];
            for (int j = 0; j < n; ++j) pairs[k][j] = a[j] + b[j];
        }
    }
    const float difference = m_firstValue - m_secondValue;
    for (int i = 0; i < kLines; ++i) {
        const float* sums = &m_blockSums[0][0][0];
        const int* offsets = m_runOffsets[i];
        float* feedback = m_blockFeedback[i];
#if defined(__SSE__)
        // All of the block's frames sum their runs in registers, one run at a time.
        constexpr int kVectors = kBlock / 4;
        __m128 acc[kVectors];
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) acc[v] = _mm_load_ps(sums + offsets[0] + 4 * v);
        for (int r = 1; r < m_runCount; ++r) {
            const float* run = sums + offsets[r];
#pragma GCC unroll 8
            for (int v = 0; v < kVectors; ++v) acc[v] = _mm_add_ps(acc[v], _mm_load_ps(run + 4 * v));
        }
        const __m128 scale = _mm_set1_ps(difference);
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v)
            _mm_store_ps(feedback + 4 * v,
                         _mm_add_ps(_mm_load_ps(common + 4 * v), _mm_mul_ps(scale, acc[v])));
#else
        for (int j = 0; j < n; ++j) {
            float sum = sums[offsets[0] + j];
            for (int r = 1; r < m_runCount; ++r) sum += sums[offsets[r] + j];
            feedback[j] = common[j] + difference * sum;
        }
#endif
    }
}

// The deferred block's line traffic, one line at a time: the feedback of each frame overwrites its slot,
// then each frame's input is added where it enters the line. The order within a frame is kept, so the
// samples match frame-by-frame processing exactly.
void GaloisReverb::writeBlock(int frames, int inject) noexcept
{
    // Each frame's feedback comes from the outputs of the frame before, all known by now.
    blockProduct(frames);
    for (int k = 0; k < kLines; ++k) {
        DelayLine& line = m_lines[static_cast<std::size_t>(k)];
        float* buffer = line.data();
        const int mask = line.mask();
        const int start = line.writeIndex();
        const int entry = (start + inject) & mask;
#if defined(__SSE__)
        if (frames == kBlock && start + kBlock <= mask + 1 && entry + kBlock <= mask + 1) {
            // A whole block whose spans do not wrap, four frames per vector in the frame loop's order.
            const __m128 left = _mm_set1_ps(m_inLeft[k]);
            const __m128 right = _mm_set1_ps(m_inRight[k]);
            float* slot = buffer + start;
            float* into = buffer + entry;
#pragma GCC unroll 8
            for (int j = 0; j < kBlock; j += 4) {
                _mm_storeu_ps(slot + j, _mm_load_ps(m_blockFeedback[k] + j));
                const __m128 in = _mm_add_ps(_mm_mul_ps(left, _mm_load_ps(m_blockLeft + j)),
                                             _mm_mul_ps(right, _mm_load_ps(m_blockRight + j)));
                _mm_storeu_ps(into + j, _mm_add_ps(_mm_loadu_ps(into + j), in));
            }
        } else
#endif
        {
            writeLine(k, frames, start, entry);
        }
        line.advanceBy(frames);

        // The next block reads this line a little over a block's span behind its read position, and
        // adds its input a block's span further on; with 31 lines the hardware prefetcher loses track
        // of these streams, so ask for them now.
        const int next = line.writeIndex();
        const int read = next - m_whole[k] - 1;
        for (int ahead = 0; ahead <= kBlock + 16; ahead += 16) {
            __builtin_prefetch(buffer + ((read + ahead) & mask), 0);
            __builtin_prefetch(buffer + ((next + inject + ahead) & mask), 1);
        }
    }
}

// One line's share of writeBlock, for any block length and spans that may wrap.
void GaloisReverb::writeLine(int k, int frames, int start, int entry) noexcept
{
    DelayLine& line = m_lines[static_cast<std::size_t>(k)];
    float* buffer = line.data();
    const int mask = line.mask();
    if (start + frames <= mask + 1) {
        float* slot = buffer + start;
        for (int j = 0; j < frames; ++j) slot[j] = m_blockFeedback[k][j];
    } else {
        for (int j = 0; j < frames; ++j) buffer[(start + j) & mask] = m_blockFeedback[k][j];
    }
    const float left = m_inLeft[k];
    const float right = m_inRight[k];
    if (entry + frames <= mask + 1) {
        float* slot = buffer + entry;
        for (int j = 0; j < frames; ++j) slot[j] += left * m_blockLeft[j] + right * m_blockRight[j];
    } else {
        for (int j = 0; j < frames; ++j)
            buffer[(entry + j) & mask] += left * m_blockLeft[j] + right * m_blockRight[j];
    }
}

} // namespace KV::DSP
