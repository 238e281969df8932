#pragma once

#include <cmath>
#include <numbers>

namespace KV::DSP {

// A rotating phasor used as a sine and cosine oscillator: each step multiplies it by e^(i omega), in
// double so that it stays on the unit circle for a long time. No allocation, no locks.
class ComplexResonator
{
public:
    ComplexResonator() noexcept = default;

    // Sets the step for a frequency in Hz at a rate, and puts the phasor back at 1 + 0i.
    void setFrequency(double frequency, double rate) noexcept
    {
        m_omega = 2.0 * std::numbers::pi * frequency / rate;
        m_cos = std::cos(m_omega);
        m_sin = std::sin(m_omega);
        m_real = 1.0;
        m_imag = 0.0;
    }

    // Per sample; render thread.
    void step() noexcept
    {
        const double re = m_cos * m_real - m_sin * m_imag;
        const double im = m_sin * m_real + m_cos * m_imag;
        m_real = re;
        m_imag = im;
    }

    float cosine() const noexcept { return static_cast<float>(m_real); }
    float sine() const noexcept { return static_cast<float>(m_imag); }
    double real() const noexcept { return m_real; }
    double imag() const noexcept { return m_imag; }
    double omega() const noexcept { return m_omega; }

private:
    double m_real = 0.0;
    double m_imag = 0.0;
    double m_cos = 0.0;
    double m_sin = 0.0;
    double m_omega = 0.0; // radians per sample
};

} // namespace KV::DSP
