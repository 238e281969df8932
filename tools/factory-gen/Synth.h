#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

// Small deterministic synthesis blocks for the factory library: the same inputs give the same samples on
// every run (no clocks, no global random state; noise comes from a seeded generator).
namespace factorygen {

inline constexpr double kSampleRate = 44100.0;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline std::size_t framesOf(double seconds)
{
    return static_cast<std::size_t>(seconds * kSampleRate);
}
// Seconds from the start of a sample to its frame i.
inline double timeOf(std::size_t i)
{
    return static_cast<double>(i) / kSampleRate;
}

// A mono or stereo signal in floating point, full scale at +-1; stereo is two channels of equal length.
struct Signal
{
    std::vector<float> left;
    std::vector<float> right; // empty for mono

    explicit Signal(std::size_t frames = 0, bool stereo = false);
    std::size_t frames() const { return left.size(); }
    bool stereo() const { return !right.empty(); }
};

// xorshift64*: a fixed sequence per seed, uniform in [-1, 1).
class Noise
{
public:
    explicit Noise(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float next();

private:
    std::uint64_t m_state;
};

// Topology-preserving state-variable filter: one call gives low-, band- and high-pass of the same input.
class Svf
{
public:
    struct Out
    {
        float low, band, high;
    };
    void set(double cutoffHz, double q);
    Out process(float in);

private:
    double m_g = 0.0, m_k = 1.0, m_a1 = 0.0, m_a2 = 0.0, m_a3 = 0.0;
    double m_ic1 = 0.0, m_ic2 = 0.0;
};

// A sawtooth with polyBLEP edges (little aliasing up to the top of the keyboard).
class Saw
{
public:
    explicit Saw(double phase = 0.0) : m_phase(phase) {}
    float next(double hz);

private:
    double m_phase;
};

double midiToHz(double note);
// exp(-t / tau), the decay of most envelopes here.
float decay(double seconds, double tau);
// Linear fade-in over `attack` seconds, then the exp decay with `tau`.
float attackDecay(double seconds, double attack, double tau);

// Scales the signal so its largest sample reaches `peak`; then fades the last `fadeSeconds` to zero so a
// sample never ends on a step.
void normalise(Signal& s, float peak, double fadeSeconds = 0.005);
// Soft saturation for drive, unity slope at 0.
float drive(float x, float amount);

// Interleaved 16-bit samples of the signal, rounded to nearest and clamped.
std::vector<std::int16_t> toPcm16(const Signal& s);

} // namespace factorygen
