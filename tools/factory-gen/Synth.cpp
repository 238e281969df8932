/*
 * Provides the building blocks for synthesised samples: buffers, noise, a filter, a sawtooth,
 * envelopes and the finishing steps. A caller fills a Signal frame by frame, scales it with
 * normalise and can then turn it into integers with toPcm16. Noise, Svf and Saw carry state from
 * one call to the next, so each voice or channel needs its own instance, stepped once per frame in
 * order.
 */
#include "tools/factory-gen/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace factorygen {

Signal::Signal(std::size_t frames, bool stereo) : left(frames, 0.0f)
{
    if (stereo) right.assign(frames, 0.0f);
}

float Noise::next()
{
    // A zero state would stay zero through these shifts; the constructor's + 1 keeps seed 0 away
    // from it.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const std::uint64_t r = m_state * 0x2545F4914F6CDD1Dull;
    // The top 24 bits as a float in [0, 1), mapped to [-1, 1).
    return static_cast<float>(r >> 40) * (2.0f / 16777216.0f) - 1.0f;
}

void Svf::set(double cutoffHz, double q)
{
    // tan() blows up at half the sample rate, so the cutoff stops at 0.45 of it (19845 Hz). The
    // integrator states are left alone, which lets callers sweep the cutoff every sample.
    const double fc = std::clamp(cutoffHz, 10.0, kSampleRate * 0.45);
    m_g = std::tan(std::numbers::pi * fc / kSampleRate);
    m_k = 1.0 / std::max(q, 0.05);
    m_a1 = 1.0 / (1.0 + m_g * (m_g + m_k));
    m_a2 = m_g * m_a1;
    m_a3 = m_g * m_a2;
}

Svf::Out Svf::process(float in)
{
    const double v0 = in;
    const double v3 = v0 - m_ic2;
    const double v1 = m_a1 * m_ic1 + m_a2 * v3;
    const double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
    m_ic1 = 2.0 * v1 - m_ic1;
    m_ic2 = 2.0 * v2 - m_ic2;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(v0 - m_k * v1 - v2)};
}

namespace {
// The polyBLEP residual at phase t (0..1) for a step of phase increment dt.
double polyBlep(double t, double dt)
{
    // Just after the wrap the residual climbs from -1 to 0, just before it from 0 to 1. With dt =
    // 0.01 and t = 0.005, x is 0.5 and the result -0.25.
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}
} // namespace

float Saw::next(double hz)
{
    const double dt = hz / kSampleRate;
    const double value = 2.0 * m_phase - 1.0 - polyBlep(m_phase, dt);
    m_phase += dt;
    if (m_phase >= 1.0) m_phase -= 1.0;
    return static_cast<float>(value);
}

double midiToHz(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

float decay(double seconds, double tau)
{
    return static_cast<float>(std::exp(-seconds / tau));
}

float attackDecay(double seconds, double attack, double tau)
{
    if (seconds < attack) return static_cast<float>(seconds / attack);
    return decay(seconds - attack, tau);
}

void normalise(Signal& s, float peak, double fadeSeconds)
{
    float largest = 0.0f;
    for (float v : s.left) largest = std::max(largest, std::fabs(v));
    for (float v : s.right) largest = std::max(largest, std::fabs(v));
    const float gain = largest > 0.0f ? peak / largest : 0.0f;
    const std::size_t n = s.frames();
    const std::size_t fade = std::min(n, static_cast<std::size_t>(fadeSeconds * kSampleRate));
    for (std::size_t i = 0; i < n; ++i) {
        float g = gain;
        // The peak was measured before this fade. With n = 1000 and fade = 220, frame 780 gets
        // 219/220 and frame 999 exactly 0.
        if (i + fade >= n && fade > 0) g *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
        s.left[i] *= g;
        if (s.stereo()) s.right[i] *= g;
    }
}

float drive(float x, float amount)
{
    if (amount <= 0.0f) return x;
    return std::tanh(x * (1.0f + amount)) / (1.0f + amount);
}

std::vector<std::int16_t> toPcm16(const Signal& s)
{
    const std::size_t channels = s.stereo() ? 2 : 1;
    std::vector<std::int16_t> out(s.frames() * channels);
    const auto pcm = [](float v) {
        // Full scale maps to +-32767. Clamping comes before the cast because converting an
        // out-of-range float is undefined.
        const float scaled = std::round(v * 32767.0f);
        return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    };
    for (std::size_t i = 0; i < s.frames(); ++i) {
        out[i * channels] = pcm(s.left[i]);
        if (channels == 2) out[i * 2 + 1] = pcm(s.right[i]);
    }
    return out;
}

} // namespace factorygen
