// The rate converter's conversion, which runs on the render thread and never allocates, locks or waits.
// Every function the block loops call is in this file, so the compiler can inline them into convert(). The
// phase table (main thread; it allocates) is built here too, beside the weights it caches: both then come
// from one compiled generalWeights(), and the compiler weighs inlining the weights into the conversion as
// it did when the converter was one file.
#include "dsp/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <emmintrin.h>
#include <xmmintrin.h>

namespace KV::AB {

namespace {

constexpr long kMaxPhases = 8193; // phase tables beyond this are computed on the fly
constexpr std::size_t kMaxPhaseFloats = 1u << 18;
constexpr int kDownPhaseZero = 16; // accumulators ahead of the phase-0 delay in a down history

// Takes count new frames into a history of size floats (oldest first), dropping the oldest.
void shiftIn(float* history, unsigned size, const float* src, unsigned count) noexcept
{
    if (count == 0) return;
    if (count >= size) {
        std::memcpy(history, src + (count - size), size * sizeof(float));
        return;
    }
    std::memmove(history, history + count, (size - count) * sizeof(float));
    std::memcpy(history + (size - count), src, count * sizeof(float));
}

} // namespace

// ---- the general mode's weights: once per phase into the table (main thread), or on the fly ----

void SampleRateConverter::buildPhaseTable()
{
    m_phaseCount = 0;
    m_phaseWeights.release();
    const double remainder = m_remainder;
    const double divisor = m_divisor;
    constexpr double kExact = 16777216.0; // whole floats up to 2^24 add and subtract exactly
    if (remainder != std::floor(remainder) || divisor != std::floor(divisor) || divisor >= kExact) return;
    const long step = std::gcd(static_cast<long>(remainder), static_cast<long>(divisor));
    if (step <= 0) return;
    // The fraction runs over (0, divisor] after the first output, and starts at 0.
    const long count = static_cast<long>(divisor) / step + 1;
    const std::size_t size = historyFloats();
    if (count > kMaxPhases || static_cast<std::size_t>(count) * size > kMaxPhaseFloats) return;
    m_phaseStep = static_cast<float>(step);
    m_inversePhaseStep = 1.0f / m_phaseStep;
    m_phaseWeights.allocate(static_cast<std::size_t>(count) * size);
    for (long k = 0; k < count; ++k) {
        const float fraction = static_cast<float>(k * step);
        generalWeights(fraction * m_inverseDivisor,
                       m_phaseWeights.data() + static_cast<std::size_t>(k) * size);
    }
    m_phaseCount = static_cast<int>(count);
}

void SampleRateConverter::generalWeights(float mu, float* weights) const noexcept
{
    const unsigned size = historyFloats();
    const int stride = m_order + 1;
    for (unsigned m = 0; m < size; ++m) {
        const float* poly = m_polynomials.data() + m * 2 * stride;
        if (mu >= m_breaks[m]) poly += stride;
        float w = poly[m_order];
        for (int e = m_order - 1; e >= 0; --e) w = w * mu + poly[e];
        weights[m] = w;
    }
}

const float* SampleRateConverter::phaseWeights(float fraction) noexcept
{
    if (m_phaseCount > 0) {
        const int k = static_cast<int>(fraction * m_inversePhaseStep + 0.5f);
        if (k >= 0 && k < m_phaseCount && static_cast<float>(k) * m_phaseStep == fraction)
            return m_phaseWeights.data() + static_cast<std::size_t>(k) * historyFloats();
    }
    generalWeights(fraction * m_inverseDivisor, m_weights.data());
    return m_weights.data();
}

void SampleRateConverter::resetAllChannels() noexcept
{
    if (!m_history.empty()) m_history.clear();
    m_position = 1;
    m_fraction = 0.0f;
}

unsigned SampleRateConverter::framesYielded(unsigned inFrames) const noexcept
{
    if (m_mode == ModeNone) return 0;
    if (m_mode == ModePassThrough) return inFrames;
    const double divisor = m_divisor;
    const double numerator =
        divisor * (static_cast<double>(inFrames) - m_position + 1.0) - static_cast<double>(m_fraction);
    const double denominator = static_cast<double>(m_remainder) + divisor * m_wholeSteps;
    if (numerator <= 0.0 || denominator <= 0.0) return 0;
    return static_cast<unsigned>(std::ceil(numerator / denominator));
}

void SampleRateConverter::advancePhaseOnly(unsigned inFrames, unsigned outFrames) noexcept
{
    const double whole = std::trunc(static_cast<double>(outFrames) * m_remainder / m_divisor);
    const int w = static_cast<int>(whole);
    m_position += m_wholeSteps * static_cast<int>(outFrames) + w;
    m_fraction += static_cast<float>(outFrames) * m_remainder - m_divisor * static_cast<float>(w);
    if (m_fraction >= m_divisor) {
        m_fraction -= m_divisor;
        m_position += 1;
    }
    m_position -= static_cast<int>(inFrames);
}

void SampleRateConverter::convert(const float* const* in, unsigned inFrames, float* const* out,
                                  unsigned outFrames, unsigned channels) noexcept
{
    if (inFrames + outFrames == 0) return;
    switch (m_mode) {
    case ModeNone: // not set up: silence rather than stale output
        for (unsigned c = 0; c < channels; ++c) std::fill_n(out[c], outFrames, 0.0f);
        return;
    case ModePassThrough: {
        const unsigned frames = std::min(inFrames, outFrames);
        for (unsigned c = 0; c < channels; ++c)
            if (in[c] != out[c]) std::memmove(out[c], in[c], frames * sizeof(float));
        return;
    }
    default:
        break;
    }
    if (m_channels == 0) {
        advancePhaseOnly(inFrames, outFrames);
        return;
    }
    switch (m_mode) {
    case ModeUp2:
    case ModeUpWhole:
        convertUp(in, inFrames, out, outFrames);
        break;
    case ModeDown2:
    case ModeDownWhole:
        convertDown(in, inFrames, out, outFrames);
        break;
    case ModeGeneral:
        convertGeneral(in, inFrames, out, outFrames);
        break;
    default:
        break;
    }
}

// Output R j is input j - 8 itself; outputs R j + p interpolate with phase p's 16 taps.
void SampleRateConverter::convertUp(const float* const* in, unsigned inFrames, float* const* out,
                                    unsigned outFrames) noexcept
{
    const unsigned r = static_cast<unsigned>(m_factor);
    for (unsigned c = 0; c < m_channels; ++c) {
        float* h = history(c); // h[15] is the newest input
        const float* src = in[c];
        float* dst = out[c];
        for (unsigned i = 0; i < inFrames; ++i) {
            std::memmove(h, h + 1, (kWholeTaps - 1) * sizeof(float));
            h[kWholeTaps - 1] = src[i];
            const unsigned base = r * i;
            if (base >= outFrames) continue;
            dst[base] = h[kWholeTaps - 1 - kWholeDelay];
            for (unsigned p = 1; p < r && base + p < outFrames; ++p) {
                const float* tap = m_coefficients.data() + (p - 1) * kWholeTaps;
                float y = 0.0f;
                for (int m = 0; m < kWholeTaps; ++m) y += h[m] * tap[kWholeTaps - 1 - m];
                dst[base + p] = y;
            }
        }
    }
}

// Transposed polyphase form: every input outside phase 0 is spread over the 16 pending outputs it
// touches; on each phase-0 input the oldest pending output is complete, gets its own phase-0 sample
// (8 outputs old) and the gain, and leaves. The position counts the inputs up to the next phase 0.
void SampleRateConverter::convertDown(const float* const* in, unsigned inFrames, float* const* out,
                                      unsigned outFrames) noexcept
{
    const int r = m_factor;
    int position = m_position;
    for (unsigned c = 0; c < m_channels; ++c) {
        float* acc = history(c);
        float* phaseZero = acc + kDownPhaseZero;
        const float* src = in[c];
        float* dst = out[c];
        unsigned written = 0;
        position = m_position;
        for (unsigned i = 0; i < inFrames; ++i) {
            const float x = src[i];
            if (position == 1) {
                const float y = m_gain * (acc[0] + phaseZero[0]);
                if (written < outFrames) dst[written] = y;
                ++written;
                std::memmove(acc, acc + 1, (kWholeTaps - 1) * sizeof(float));
                acc[kWholeTaps - 1] = 0.0f;
                std::memmove(phaseZero, phaseZero + 1, (kWholeDelay - 1) * sizeof(float));
                phaseZero[kWholeDelay - 1] = x;
                position += r;
            } else {
                const int phase = r - position + 1;
                const float* tap = m_coefficients.data() + (phase - 1) * kWholeTaps;
                for (int j = 0; j < kWholeTaps; ++j) acc[j] += tap[j] * x;
            }
            --position;
        }
    }
    m_position = position;
}

// Output j's newest input frame is frame `position` of the block (1-based; 0 is the last frame of the
// previous block), and it reads the historyFloats() frames ending there. While that window reaches back
// before the block it is read from m_window (history, then the block's first frames); after that straight
// from the block. The block must not overlap the output.
namespace {

// Both channels' sums at once, left in lane 0 and right in lane 1, each adding its products in tap order
// from zero exactly as the one-channel loop does, so the results are the same bits. size is a multiple
// of four.
inline __m128 stereoDot(const float* weights, const float* l, const float* r, unsigned size) noexcept
{
    __m128 y = _mm_setzero_ps();
    for (unsigned m = 0; m < size; m += 4) {
        const __m128 w = _mm_loadu_ps(weights + m);
        const __m128 hl = _mm_loadu_ps(l + m);
        const __m128 hr = _mm_loadu_ps(r + m);
        const __m128 low = _mm_mul_ps(_mm_unpacklo_ps(w, w), _mm_unpacklo_ps(hl, hr));  // taps m, m + 1
        const __m128 high = _mm_mul_ps(_mm_unpackhi_ps(w, w), _mm_unpackhi_ps(hl, hr)); // m + 2, m + 3
        y = _mm_add_ps(y, low);
        y = _mm_add_ps(y, _mm_movehl_ps(low, low));
        y = _mm_add_ps(y, high);
        y = _mm_add_ps(y, _mm_movehl_ps(high, high));
    }
    return y;
}

// The stereo loop over outputs whose weights come from the phase table, with everything it steps in
// registers. Each channel's products are formed four taps at a time and added one by one in tap order
// from zero, so every output is the same bits as stereoDot's and the one-channel loop's. kSize is the
// history length in floats when known at compile time (the loop then unrolls), 0 for any other.
struct StereoRun
{
    const float* table; // phase rows of size weights, 16-byte aligned
    const float* windowLeft;
    const float* windowRight;
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;
    unsigned size;
    unsigned inFrames;
    unsigned outFrames;
    float remainder;
    float divisor;
    int wholeSteps;
    int phaseAdvance;
    int phaseWrap;
};

inline __m128 highPair(__m128 v) noexcept
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(3, 2, 3, 2)));
}

template <unsigned kSize>
unsigned stereoTableRun(const StereoRun& run, int& positionInOut, float& fractionInOut, int& phaseInOut,
                        unsigned j) noexcept
{
    const unsigned size = kSize != 0 ? kSize : run.size;
    int position = positionInOut;
    float fraction = fractionInOut;
    int phase = phaseInOut;
    const int last = static_cast<int>(run.inFrames);
    for (; j < run.outFrames && position <= last; ++j) {
        const float* w = run.table + static_cast<std::size_t>(phase) * size;
        const auto p = static_cast<unsigned>(position);
        const float* l = p < size ? run.windowLeft + p : run.inLeft + (p - size);
        const float* r = p < size ? run.windowRight + p : run.inRight + (p - size);
        __m128 y = _mm_setzero_ps();
        for (unsigned m = 0; m < size; m += 4) {
            const __m128 weights = _mm_load_ps(w + m);
            const __m128 left = _mm_mul_ps(weights, _mm_loadu_ps(l + m));
            const __m128 right = _mm_mul_ps(weights, _mm_loadu_ps(r + m));
            const __m128 low = _mm_unpacklo_ps(left, right);  // taps m, m + 1
            const __m128 high = _mm_unpackhi_ps(left, right); // taps m + 2, m + 3
            y = _mm_add_ps(y, low);
            y = _mm_add_ps(y, highPair(low));
            y = _mm_add_ps(y, high);
            y = _mm_add_ps(y, highPair(high));
        }
        _mm_store_ss(run.outLeft + j, y);
        _mm_store_ss(run.outRight + j, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        fraction += run.remainder;
        int carry = 0;
        if (fraction > run.divisor) {
            fraction -= run.divisor;
            carry = 1;
        }
        phase += run.phaseAdvance - carry * run.phaseWrap;
        position += run.wholeSteps + carry;
    }
    positionInOut = position;
    fractionInOut = fraction;
    phaseInOut = phase;
    return j;
}

} // namespace

void SampleRateConverter::convertGeneral(const float* const* in, unsigned inFrames, float* const* out,
                                         unsigned outFrames) noexcept
{
    const unsigned size = historyFloats();
    const unsigned lead = std::min(inFrames, size - 1);
    for (unsigned c = 0; c < m_channels; ++c) {
        float* window = m_window.data() + c * 2 * size;
        std::copy_n(history(c), size, window);
        std::copy_n(in[c], lead, window + size);
    }
    int position = m_position;
    float fraction = m_fraction;
    // While the fraction is a whole float that stays exact as it steps (below 2^24), its phase in the
    // table steps by whole numbers too, so the table row is found without a lookup per output.
    int phase = -1;
    int phaseAdvance = 0;
    int phaseWrap = 0;
    if (m_phaseCount > 0 && 2.0f * m_divisor < 16777216.0f) {
        const int k = static_cast<int>(fraction * m_inversePhaseStep + 0.5f);
        if (k >= 0 && k < m_phaseCount && static_cast<float>(k) * m_phaseStep == fraction) {
            phase = k;
            phaseAdvance = static_cast<int>(m_remainder * m_inversePhaseStep + 0.5f);
            phaseWrap = static_cast<int>(m_divisor * m_inversePhaseStep + 0.5f);
        }
    }
    unsigned j = 0;
    if (m_channels == 2 && phase >= 0) {
        const StereoRun run{m_phaseWeights.data(),
                            m_window.data(),
                            m_window.data() + 2 * size,
                            in[0],
                            in[1],
                            out[0],
                            out[1],
                            size,
                            inFrames,
                            outFrames,
                            m_remainder,
                            m_divisor,
                            m_wholeSteps,
                            phaseAdvance,
                            phaseWrap};
        if (size == 4)
            j = stereoTableRun<4>(run, position, fraction, phase, j);
        else if (size == 8)
            j = stereoTableRun<8>(run, position, fraction, phase, j);
        else
            j = stereoTableRun<0>(run, position, fraction, phase, j);
    }
    for (; j < outFrames; ++j) {
        if (position > static_cast<int>(inFrames)) break; // this block cannot support more output
        const float* weights = phase >= 0 ? m_phaseWeights.data() + static_cast<std::size_t>(phase) * size
                                          : phaseWeights(fraction);
        const auto p = static_cast<unsigned>(position);
        if (m_channels == 2) {
            const float* l = p < size ? m_window.data() + p : in[0] + (p - size);
            const float* r = p < size ? m_window.data() + 2 * size + p : in[1] + (p - size);
            const __m128 y = stereoDot(weights, l, r, size);
            _mm_store_ss(out[0] + j, y);
            _mm_store_ss(out[1] + j, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        for (unsigned c = m_channels == 2 ? 2u : 0u; c < m_channels; ++c) {
            const float* h = p < size ? m_window.data() + c * 2 * size + p : in[c] + (p - size);
            float y = 0.0f;
            for (unsigned m = 0; m < size; ++m) y += weights[m] * h[m];
            out[c][j] = y;
        }
        fraction += m_remainder;
        int carry = 0;
        if (fraction > m_divisor) {
            fraction -= m_divisor;
            carry = 1;
        }
        if (phase >= 0) phase += phaseAdvance - carry * phaseWrap;
        position += m_wholeSteps + carry;
    }
    for (unsigned c = 0; c < m_channels; ++c) std::fill(out[c] + j, out[c] + outFrames, 0.0f);
    for (unsigned c = 0; c < m_channels; ++c) shiftIn(history(c), size, in[c], inFrames);
    // A caller that took fewer outputs than the block holds drops the rest of its phase.
    position -= static_cast<int>(inFrames);
    m_position = std::max(position, 0);
    m_fraction = fraction;
}

} // namespace KV::AB
