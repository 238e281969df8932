#pragma once

#include <algorithm>
#include <cstdint>

namespace KV::DSP {

// Ramps N parameters linearly to new targets over a fixed number of control ticks, so that a parameter
// change never clicks. Plain data: no allocation, no locks; the per-sample and per-tick steps are inline
// so the owner's processing loop can run them on the render thread.
//
// The arrays are padded to a multiple of four because the work is done four values at a time; padding
// values stay 0.
template <int N> class SmoothingToolbox
{
public:
    static constexpr int kCount = N;
    static constexpr int kPadded = (N + 3) / 4 * 4;
    static constexpr int kGroups = kPadded / 4;

    // Ramp states.
    static constexpr int kIdle = 0;
    static constexpr int kChangePending = 1;
    static constexpr int kRampStarted = 2;
    static constexpr int kRamping = 3;
    static constexpr int kRampFinished = 4; // one more tick, then idle

    SmoothingToolbox() noexcept { clear(); }

    // Zeroes every field, the ramp length included.
    void clear() noexcept
    {
        std::fill_n(m_current, kPadded, 0.0f);
        std::fill_n(m_delta, kPadded, 0.0f);
        m_moving = false;
        std::fill_n(m_end, kPadded, 0.0f);
        std::fill_n(m_target, kPadded, 0.0f);
        std::fill_n(m_start, kPadded, 0.0f);
        std::fill_n(m_counter, kPadded, 0.0f);
        std::fill_n(m_inverseLength, 4, 0.0f);
        m_state = kIdle;
        m_restart = 0;
        m_active = 0;
        m_countdown = 0;
        m_rampTicks = 0;
        m_rampSamples = 0.0f;
    }

    // Ramp length: ticks control ticks of samplesPerTick samples each. Main thread.
    void setRampLength(int ticks, int samplesPerTick) noexcept
    {
        m_rampTicks = ticks;
        m_rampSamples = static_cast<float>(ticks) * static_cast<float>(samplesPerTick);
        const float inverse = m_rampSamples > 0.0f ? 1.0f / m_rampSamples : 0.0f;
        std::fill_n(m_inverseLength, 4, inverse);
    }
    int rampTicks() const noexcept { return m_rampTicks; }
    float inverseLength() const noexcept { return m_inverseLength[0]; }

    // Sets the value a later ramp heads for and marks a change as pending; the next control tick with
    // the restart flag set starts the ramp.
    void setTarget(int i, float value) noexcept
    {
        m_target[i] = value;
        requestRestart();
    }
    void requestRestart() noexcept
    {
        m_restart = 1;
        m_state = kChangePending;
    }

    float current(int i) const noexcept { return m_current[i]; }
    // All current values, kPadded of them on a 16-byte boundary (the padding holds 0).
    const float* currentValues() const noexcept { return m_current; }
    float target(int i) const noexcept { return m_target[i]; }
    float end(int i) const noexcept { return m_end[i]; }
    // The distance of the running ramp; 0 when the value does not move.
    float rampDistance(int i) const noexcept { return m_delta[i]; }
    int state() const noexcept { return m_state; }
    bool isActive() const noexcept { return m_active != 0; }
    // False while every value stands still: advance() then changes nothing.
    bool isMoving() const noexcept { return m_moving; }
    bool restartRequested() const noexcept { return m_restart != 0; }
    int countdown() const noexcept { return m_countdown; }

    // Prepares the ramp of the four values group * 4 .. group * 4 + 3 from their current values to their
    // targets; returns the sum of the squared distances that remain after snapping.
    float setSmoothInc(int group) noexcept
    {
        float sum = 0.0f;
        for (int i = group * 4; i < group * 4 + 4; ++i) {
            m_end[i] = m_target[i];
            m_start[i] = m_current[i];
            m_counter[i] = 0.0f;
            m_delta[i] = m_target[i] - m_current[i];
            sum += snap(i);
        }
        if (sum != 0.0f) m_moving = true;
        return sum;
    }

    // Starts a ramp from the values reached to the targets. A ramp that starts while another runs starts
    // from where that one got to, with a full ramp length.
    void startSmooth() noexcept
    {
        float sum = 0.0f;
        for (int group = 0; group < kGroups; ++group) sum += setSmoothInc(group);
        m_moving = sum != 0.0f;
        if (sum > 0.0f)
            beginRamp();
        else
            m_state = kRampFinished;
    }

    // Finishes the running ramp at its end value, then starts a ramp from there to the targets.
    void endSmooth() noexcept
    {
        settleAtEnd();
        float sum = 0.0f;
        for (int i = 0; i < kPadded; ++i) {
            m_end[i] = m_target[i];
            m_delta[i] = m_target[i] - m_start[i];
            sum += snap(i);
        }
        m_moving = sum != 0.0f;
        if (sum > 0.0f) beginRamp();
    }

    // The jump to the final values: afterwards current equals target and no ramp runs.
    void jumpToTargets() noexcept
    {
        std::copy_n(m_target, kPadded, m_end);
        endSmooth();
    }

    // Per sample; render thread. The counter stops at the ramp length, so a caller that runs more samples
    // per tick than the ramp was set up for never pushes a value past its end.
    void advance() noexcept
    {
        // With no distance to cover every value already stands at its start: nothing moves.
        if (!m_moving) return;
        for (int i = 0; i < kPadded; ++i) {
            m_counter[i] = std::min(m_counter[i] + 1.0f, m_rampSamples);
            m_current[i] = m_start[i] + m_counter[i] * m_inverseLength[i & 3] * m_delta[i];
        }
    }

    // Per control tick; render thread.
    void controlTick() noexcept
    {
        if (m_restart) {
            m_restart = 0;
            startSmooth();
            return;
        }
        if (m_state == kIdle) return;
        const int before = m_countdown--;
        if (before == 1)
            endSmooth(); // the end step followed by a restart towards the targets
        else if (m_state == kRampStarted)
            m_state = kRamping;
        else if (m_state == kRampFinished)
            m_state = kIdle;
    }

private:
    // A distance too small to matter (under about 3.2e-8) snaps at once; returns the squared distance left.
    float snap(int i) noexcept
    {
        const float squared = m_delta[i] * m_delta[i];
        if (squared < 1e-15f) {
            m_delta[i] = 0.0f;
            m_current[i] = m_target[i];
            m_start[i] = m_target[i];
            return 0.0f;
        }
        return squared;
    }

    // Every value stands at its ramp's end and no ramp runs.
    void settleAtEnd() noexcept
    {
        for (int i = 0; i < kPadded; ++i) {
            m_current[i] = m_end[i];
            m_start[i] = m_end[i];
            m_counter[i] = 0.0f;
            m_delta[i] = 0.0f;
        }
        m_state = kRampFinished;
        m_active = 0;
        m_moving = false;
    }

    void beginRamp() noexcept
    {
        if (m_rampTicks <= 0) { // no ramp length set: move at once
            settleAtEnd();
            return;
        }
        m_state = kRampStarted;
        m_countdown = m_rampTicks;
        m_active = 1;
    }

    alignas(16) float m_current[kPadded];
    alignas(16) float m_delta[kPadded];
    alignas(16) float m_end[kPadded];
    alignas(16) float m_target[kPadded];
    alignas(16) float m_start[kPadded];
    alignas(16) float m_counter[kPadded];
    alignas(16) float m_inverseLength[4];
    int m_state;
    std::uint8_t m_restart;
    std::uint8_t m_active;
    bool m_moving = false; // some distance is not 0
    int m_countdown;
    int m_rampTicks;
    float m_rampSamples; // ramp ticks * samples per tick: where the sample counter stops
};

} // namespace KV::DSP
