#pragma once

#include <cmath>
#include <numbers>

namespace KV::DSP {

// One-pole low-pass: y = x + c * (y[-1] - x). No allocation, no locks; process is inline for the
// render loop.
class OnePoleFilter
{
public:
    OnePoleFilter() noexcept = default;

    // The coefficient for a cutoff in Hz at 44,100 Hz, exp(-2 pi fc / 44100), computed in double.
    static float coefficientForCutoff(double cutoffHz) noexcept
    {
        return static_cast<float>(std::exp(-2.0 * std::numbers::pi * cutoffHz / 44100.0));
    }

    void setCoefficient(float c) noexcept { m_coefficient = c; }
    float coefficient() const noexcept { return m_coefficient; }
    float state() const noexcept { return m_state; }
    void resetState() noexcept { m_state = 0.0f; }

    // Per sample; render thread.
    float process(float x) noexcept
    {
        const float y = x + m_coefficient * (m_state - x);
        m_state = y;
        return y;
    }

private:
    float m_state = 0.0f; // last output
    float m_coefficient = 0.0f;
};

} // namespace KV::DSP
