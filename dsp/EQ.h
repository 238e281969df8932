#pragma once

namespace KV::DSP {

// One-band equaliser: a linear trapezoidal state-variable filter whose three outputs are mixed into a low
// shelf, a high shelf or a bell. setParams runs on whichever thread owns the filter; process is inline
// for the render loop. No allocation, no locks.
class EQ
{
public:
    enum Modes : int { LowShelf = 0, HighShelf = 1, Bell = 2 };

    EQ() noexcept = default;

    // Coefficients for a corner (or centre) frequency in Hz, a quality, a gain in dB and a sample rate.
    // A mode outside Modes leaves every coefficient as it was; the integrator states never change here.
    void setParams(float frequency, float q, float gainDb, Modes mode, float sampleRate) noexcept;

    // Per sample; render thread.
    float process(float x) noexcept
    {
        m_input = x;
        m_high = x - m_ic2;
        m_band = m_a1 * m_ic1 + m_a2 * m_high;
        m_low = m_ic2 + m_a2 * m_ic1 + m_a3 * m_high;
        m_ic1 = 2.0f * m_band - m_ic1;
        m_ic2 = 2.0f * m_low - m_ic2;
        return m_m0 * x + m_m1 * m_band + m_m2 * m_low;
    }

    // Two filters over a span each, in place, as process() per sample gives it: the pair runs side by
    // side in two vector lanes. Render thread.
    static void processPair(EQ& first, EQ& second, float* a, float* b, int frames) noexcept;

    // Clears the integrators (the coefficients stay).
    void resetState() noexcept
    {
        m_ic1 = m_ic2 = 0.0f;
        m_band = m_low = m_high = m_input = 0.0f;
    }

    float m0() const noexcept { return m_m0; }
    float m1() const noexcept { return m_m1; }
    float m2() const noexcept { return m_m2; }
    float a1() const noexcept { return m_a1; }
    float a2() const noexcept { return m_a2; }
    float a3() const noexcept { return m_a3; }
    float g() const noexcept { return m_g; }
    float k() const noexcept { return m_k; }
    float ic1() const noexcept { return m_ic1; }
    float ic2() const noexcept { return m_ic2; }

private:
    float m_m0 = 0.0f, m_m1 = 0.0f, m_m2 = 0.0f; // output mix of input, band and low
    float m_ic1 = 0.0f, m_ic2 = 0.0f;            // integrator states
    float m_a1 = 0.0f, m_a2 = 0.0f, m_a3 = 0.0f;
    float m_band = 0.0f, m_low = 0.0f, m_high = 0.0f, m_input = 0.0f; // last per-sample values
    float m_g = 0.0f, m_k = 0.0f;
};

} // namespace KV::DSP
