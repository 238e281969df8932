/*
 * Computes the coefficients of a one-band equaliser and runs two such filters at once over a pair
 * of buffers. setParams turns frequency, quality and gain into filter coefficients and mix
 * weights, which the per-sample step combines with two integrator states. The states carry over
 * between calls, so a signal can be processed in spans of any length, with new coefficients set
 * between them.
 */
#include "dsp/EQ.h"

#include <cmath>
#include <numbers>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace KV::DSP {

void EQ::setParams(float frequency, float q, float gainDb, Modes mode, float sampleRate) noexcept
{
    if (mode != LowShelf && mode != HighShelf && mode != Bell) return;

    // The square of a is the linear gain: 20 dB gives a = 3.162 and a * a = 10. At 0 dB a is 1, so
    // m1 and m2 become 0 and the input passes unchanged in each mode.
    const float a = std::pow(10.0f, gainDb / 40.0f);
    const float w = static_cast<float>(static_cast<double>(frequency) * std::numbers::pi / sampleRate);
    // Series for tan(w): cheap, and close enough below a quarter of the rate.
    const float w3 = w * w * w;
    const float t = w + w3 * 0.33333334f + w3 * w * w * 0.13333334f;
    const float rootA = std::sqrt(a);

    switch (mode) {
    // At the lowest frequencies band fades and low equals the input, so the gain is m0 + m2 = a *
    // a; far above the corner only m0 = 1 remains. The high shelf reverses this.
    case LowShelf:
        m_g = t / rootA;
        m_k = 1.0f / q;
        m_m0 = 1.0f;
        m_m1 = (a - 1.0f) / q;
        m_m2 = a * a - 1.0f;
        break;
    case HighShelf:
        m_g = t * rootA;
        m_k = 1.0f / q;
        m_m0 = a * a;
        m_m1 = a * (1.0f - a) / q;
        m_m2 = 1.0f - a * a;
        break;
    case Bell:
        m_g = t;
        m_k = 1.0f / (a * q);
        m_m0 = 1.0f;
        m_m1 = (a * a - 1.0f) / (a * q);
        m_m2 = 0.0f;
        break;
    }
    m_a1 = 1.0f / (1.0f + m_g * (m_g + m_k));
    m_a2 = m_g * m_a1;
    m_a3 = m_g * m_a2;
}

void EQ::processPair(EQ& first, EQ& second, float* a, float* b, int frames) noexcept
{
    // An empty span has to leave here, or the stores at the end would overwrite the last
    // per-sample values with zeros.
    if (frames <= 0) return;
#if defined(__SSE__)
    // Lane 0 is the first filter, lane 1 the second; lanes 2 and 3 idle at zero.
    const auto pair = [](float x, float y) { return _mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y)); };
    const __m128 m0 = pair(first.m_m0, second.m_m0);
    const __m128 m1 = pair(first.m_m1, second.m_m1);
    const __m128 m2 = pair(first.m_m2, second.m_m2);
    const __m128 a1 = pair(first.m_a1, second.m_a1);
    const __m128 a2 = pair(first.m_a2, second.m_a2);
    const __m128 a3 = pair(first.m_a3, second.m_a3);
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 ic1 = pair(first.m_ic1, second.m_ic1);
    __m128 ic2 = pair(first.m_ic2, second.m_ic2);
    __m128 x = _mm_setzero_ps();
    __m128 high = x;
    __m128 band = x;
    __m128 low = x;
    for (int j = 0; j < frames; ++j) {
        x = pair(a[j], b[j]);
        high = _mm_sub_ps(x, ic2);
        band = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, high));
        low = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, high));
        ic1 = _mm_sub_ps(_mm_mul_ps(two, band), ic1);
        ic2 = _mm_sub_ps(_mm_mul_ps(two, low), ic2);
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m1, band)), _mm_mul_ps(m2, low));
        a[j] = _mm_cvtss_f32(y);
        b[j] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    const auto store = [](__m128 v, float& x0, float& x1) {
        x0 = _mm_cvtss_f32(v);
        x1 = _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    };
    // The states stay in registers during the loop and go back once, so that process() or another
    // span can continue from them.
    store(ic1, first.m_ic1, second.m_ic1);
    store(ic2, first.m_ic2, second.m_ic2);
    store(x, first.m_input, second.m_input);
    store(high, first.m_high, second.m_high);
    store(band, first.m_band, second.m_band);
    store(low, first.m_low, second.m_low);
#else
    for (int j = 0; j < frames; ++j) {
        a[j] = first.process(a[j]);
        b[j] = second.process(b[j]);
    }
#endif
}

} // namespace KV::DSP
