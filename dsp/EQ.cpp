#include "dsp/EQ.h"

#include <cmath>
#include <numbers>

namespace KV::DSP {

void EQ::setParams(float frequency, float q, float gainDb, Modes mode, float sampleRate) noexcept
{
    if (mode != LowShelf && mode != HighShelf && mode != Bell) return;

    const float a = std::pow(10.0f, gainDb / 40.0f);
    const float w = static_cast<float>(static_cast<double>(frequency) * std::numbers::pi / sampleRate);
    // Series for tan(w): cheap, and close enough below a quarter of the rate.
    const float w3 = w * w * w;
    const float t = w + w3 * 0.33333334f + w3 * w * w * 0.13333334f;
    const float rootA = std::sqrt(a);

    switch (mode) {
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

} // namespace KV::DSP
