/*
 * Synthesises the sixteen drum sounds of a kit from sines, square waves, filtered noise and
 * decaying envelopes. synthDrum() picks the recipe, and the kit's character shifts it: tune scales
 * pitches, bright the filter frequencies, length the decay times and drive the distortion where a
 * recipe has any. Each recipe fills the left channel sample by sample and then normalises the
 * result. Oscillators, filters and noise are created inside the call, and the noise seed comes
 * from the kit plus an offset per drum, so no sound depends on what was rendered before.
 */
#include "tools/factory-gen/DrumSynth.h"

#include <array>
#include <cmath>
#include <numbers>

namespace factorygen {

namespace {

// A sine whose frequency follows base * (1 + sweep * exp(-t / sweepTau)): the pitch drop of skins.
class SweptSine
{
public:
    // A sweep of 0 gives a steady tone; sweepTau is then irrelevant but must still not be zero, as
    // next() divides by it.
    SweptSine(double base, double sweep, double sweepTau) : m_base(base), m_sweep(sweep), m_tau(sweepTau) {}
    // Must be called once per sample in order: the time only sets the current frequency, while the
    // position in the wave is carried in m_phase.
    float next(double t)
    {
        // For a kick with tune 1 this starts at 48 * 3.6 = 172.8 Hz, is near 94 Hz after 30 ms and
        // settles at 48 Hz.
        const double hz = m_base * (1.0 + m_sweep * std::exp(-t / m_tau));
        // The phase is summed up step by step because the frequency changes; a sine of frequency
        // times time would bend the pitch wrongly.
        m_phase += kTwoPi * hz / kSampleRate;
        if (m_phase > kTwoPi) m_phase -= kTwoPi;
        return static_cast<float>(std::sin(m_phase));
    }

private:
    double m_base, m_sweep, m_tau;
    double m_phase = 0.0;
};

// Six detuned square waves at inharmonic ratios: the metal of hats, cymbals and bells.
class Metal
{
public:
    // At a scale of 1 the table holds the frequencies in hertz; the scale moves all six together
    // and so keeps their ratios.
    explicit Metal(double scale)
    {
        constexpr std::array<double, 6> kRatios = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        for (std::size_t i = 0; i < kRatios.size(); ++i) m_hz[i] = kRatios[i] * scale;
    }
    float next()
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < m_hz.size(); ++i) {
            // Phases count in cycles from 0 to 1, and a single subtraction is enough to wrap them
            // as long as each frequency stays below the sample rate.
            m_phase[i] += m_hz[i] / kSampleRate;
            if (m_phase[i] >= 1.0) m_phase[i] -= 1.0;
            sum += m_phase[i] < 0.5 ? 1.0 : -1.0;
        }
        // Dividing by the number of oscillators keeps the sum between -1 and 1.
        return static_cast<float>(sum / 6.0);
    }

private:
    std::array<double, 6> m_hz{};
    std::array<double, 6> m_phase{};
};

// A falling sine for the body plus a click of band-passed noise that fades with a time constant of
// 4 ms. Both go through the drive together.
Signal kick(const KitCharacter& k)
{
    Signal s(framesOf(0.6 * k.length));
    SweptSine body(48.0 * k.tune, 2.6, 0.03);
    Noise noise(k.seed);
    Svf click;
    click.set(3200.0 * k.bright, 0.8);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        const float b = body.next(t) * attackDecay(t, 0.0008, 0.24 * k.length);
        const float c = click.process(noise.next()).band * decay(t, 0.004) * 0.6f;
        s.left[i] = drive(b + c, 0.6f + 3.0f * k.drive);
    }
    // Comes after the drive, which changes the level, so kits with different drive end up at a
    // comparable loudness.
    normalise(s, 0.89f);
    return s;
}

// Two short tones stand for the skin and longer filtered noise for the snares. The seed offset
// gives it a different noise from the kick's.
Signal snare(const KitCharacter& k)
{
    Signal s(framesOf(0.42 * k.length));
    SweptSine low(185.0 * k.tune, 0.25, 0.01), high(330.0 * k.tune, 0.2, 0.01);
    Noise noise(k.seed + 11);
    Svf f;
    f.set(5200.0 * k.bright, 0.6);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        const float tone = 0.6f * low.next(t) * decay(t, 0.06) + 0.35f * high.next(t) * decay(t, 0.04);
        const Svf::Out n = f.process(noise.next());
        const float rattle = (n.band + 0.6f * n.high) * attackDecay(t, 0.0005, 0.11 * k.length);
        s.left[i] = drive(tone + 0.9f * rattle, 0.3f + 2.0f * k.drive);
    }
    normalise(s, 0.89f);
    return s;
}

// Imitates several hands: three short bursts at 0, 10.5 and 21.5 ms, then a fourth at 33.5 ms with
// the long tail.
Signal clap(const KitCharacter& k)
{
    Signal s(framesOf(0.5 * k.length));
    Noise noise(k.seed + 23);
    Svf f;
    f.set(1150.0 * k.bright, 1.3);
    constexpr std::array<double, 4> kBursts = {0.0, 0.0105, 0.0215, 0.0335};
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        float env = 0.0f;
        // Earlier bursts keep ringing while later ones start, so their envelopes add up. The last
        // entry is left out here because it gets its own slower decay below.
        for (double b : kBursts)
            if (t >= b && b < kBursts.back()) env += decay(t - b, 0.0055);
        if (t >= kBursts.back()) env += 0.8f * decay(t - kBursts.back(), 0.115 * k.length);
        s.left[i] = f.process(noise.next()).band * env;
    }
    normalise(s, 0.89f);
    return s;
}

// Hats and cymbals: metal and noise, high-passed, shaped by one envelope.
Signal cymbal(const KitCharacter& k, double seconds, double metalScale, double highpassHz, double tau,
              float noiseShare, std::uint64_t seed)
{
    // The duration is not scaled by the kit's length; callers scale only the decay, so a longer
    // kit rings longer within the same number of frames.
    Signal s(framesOf(seconds));
    Metal metal(metalScale * k.tune);
    Noise noise(k.seed + seed);
    Svf hp, air;
    hp.set(highpassHz * k.bright, 0.7);
    air.set(10500.0 * k.bright, 0.9);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        // The share blends the two sources: 0.45 means 55 % metal and 45 % noise.
        const float raw = (1.0f - noiseShare) * metal.next() + noiseShare * noise.next();
        const float h = hp.process(raw).high;
        // Adds a band around 10.5 kHz, taken from the high-passed signal, for extra sheen.
        const float x = h + 0.5f * air.process(h).band;
        s.left[i] = x * attackDecay(t, 0.0007, tau);
    }
    normalise(s, 0.85f);
    return s;
}

// Lays two steady bell tones over a cymbal that is already normalised, so the bell's share is the
// same whatever the kit; the sum then needs normalising again.
Signal ride(const KitCharacter& k)
{
    Signal s = cymbal(k, 2.6, 2.2, 3000.0, 1.1 * k.length, 0.3f, 41);
    SweptSine bellA(2150.0 * k.tune, 0.0, 1.0), bellB(3420.0 * k.tune, 0.0, 1.0);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        s.left[i] += 0.25f * (bellA.next(t) + 0.6f * bellB.next(t)) * decay(t, 0.45 * k.length);
    }
    normalise(s, 0.8f);
    return s;
}

// The pitch starts 60 % above its final value, so the low tom falls from 136 to 85 Hz at tune 1. A
// short noise burst adds the stick.
Signal tom(const KitCharacter& k, double hz, std::uint64_t seed)
{
    Signal s(framesOf(0.7 * k.length));
    SweptSine skin(hz * k.tune, 0.6, 0.05);
    Noise noise(k.seed + seed);
    Svf f;
    f.set(800.0 * k.bright, 0.9);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        const float x = skin.next(t) * attackDecay(t, 0.001, 0.22 * k.length) +
                        0.25f * f.process(noise.next()).band * decay(t, 0.02);
        s.left[i] = drive(x, 0.4f + 2.0f * k.drive);
    }
    normalise(s, 0.85f);
    return s;
}

// The parts fade with time constants of 3 to 15 ms, so a fixed 0.12 seconds suffices and the kit's
// length is not used.
Signal rim(const KitCharacter& k)
{
    Signal s(framesOf(0.12));
    SweptSine ping(1700.0 * k.tune, 0.0, 1.0), body(460.0 * k.tune, 0.0, 1.0);
    Noise noise(k.seed + 53);
    Svf hp;
    hp.set(3000.0 * k.bright, 0.7);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        s.left[i] = ping.next(t) * decay(t, 0.008) + 0.5f * body.next(t) * decay(t, 0.015) +
                    0.4f * hp.process(noise.next()).high * decay(t, 0.003);
    }
    normalise(s, 0.8f);
    return s;
}

Signal shaker(const KitCharacter& k)
{
    Signal s(framesOf(0.25 * k.length));
    Noise noise(k.seed + 61);
    Svf f;
    f.set(6500.0 * k.bright, 0.8);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        // The attack of 12 ms is far slower than that of the struck drums, so the sound swells
        // instead of hitting.
        s.left[i] = f.process(noise.next()).band * attackDecay(t, 0.012, 0.045 * k.length);
    }
    normalise(s, 0.75f);
    return s;
}

// Like a tom but with a much smaller pitch drop, 15 %, and without drive, which leaves the tone
// clear.
Signal conga(const KitCharacter& k, double hz, double seconds, std::uint64_t seed)
{
    Signal s(framesOf(seconds * k.length));
    SweptSine skin(hz * k.tune, 0.15, 0.02);
    Noise noise(k.seed + seed);
    Svf slap;
    slap.set(2000.0 * k.bright, 1.0);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        s.left[i] = skin.next(t) * attackDecay(t, 0.0008, 0.17 * k.length) +
                    0.25f * slap.process(noise.next()).band * decay(t, 0.006);
    }
    normalise(s, 0.82f);
    return s;
}

Signal cowbell(const KitCharacter& k)
{
    Signal s(framesOf(0.45 * k.length));
    double pa = 0.0, pb = 0.0;
    Svf f;
    f.set(2600.0 * k.bright, 1.5);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        pa += 540.0 * k.tune / kSampleRate;
        pb += 800.0 * k.tune / kSampleRate;
        pa -= std::floor(pa);
        pb -= std::floor(pb);
        // Two squares of half height add up to -1, 0 or 1. Their frequencies, 540 and 800 Hz, are
        // also the top two of Metal.
        const float sq = (pa < 0.5 ? 0.5f : -0.5f) + (pb < 0.5 ? 0.5f : -0.5f);
        // A fast part makes the stroke and a slow part the ring; only the ring follows the kit's
        // length.
        const float env = 0.45f * decay(t, 0.012) + 0.55f * decay(t, 0.13 * k.length);
        s.left[i] = f.process(sq).band * env;
    }
    normalise(s, 0.78f);
    return s;
}

Signal clave(const KitCharacter& k)
{
    Signal s(framesOf(0.15));
    SweptSine wood(2500.0 * k.tune, 0.0, 1.0);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        s.left[i] = wood.next(t) * attackDecay(t, 0.0004, 0.025 * k.length);
    }
    normalise(s, 0.78f);
    return s;
}

} // namespace

// Each call starts from fresh state, so drums may be rendered in any order. The numeric seed
// offsets must stay distinct, or two drums of a kit would share the same noise.
Signal synthDrum(Drum drum, const KitCharacter& k)
{
    switch (drum) {
    case Drum::Kick:
        return kick(k);
    case Drum::Snare:
        return snare(k);
    case Drum::Clap:
        return clap(k);
    case Drum::ClosedHat:
        // Closed and open hat share pitch, filter and noise share, and differ in duration, decay
        // (35 against 300 ms at length 1) and seed, so they sound like one instrument.
        return cymbal(k, 0.25, 1.0, 7000.0, 0.035 * k.length, 0.45f, 31);
    case Drum::OpenHat:
        return cymbal(k, 0.9, 1.0, 7000.0, 0.3 * k.length, 0.45f, 32);
    case Drum::Crash:
        return cymbal(k, 2.6, 1.45, 4500.0, 0.9 * k.length, 0.6f, 33);
    case Drum::Ride:
        return ride(k);
    case Drum::LowTom:
        return tom(k, 85.0, 71);
    case Drum::MidTom:
        return tom(k, 120.0, 72);
    case Drum::HighTom:
        return tom(k, 165.0, 73);
    case Drum::Rim:
        return rim(k);
    case Drum::Shaker:
        return shaker(k);
    case Drum::HighConga:
        return conga(k, 330.0, 0.45, 81);
    case Drum::LowConga:
        return conga(k, 215.0, 0.55, 82);
    case Drum::Cowbell:
        return cowbell(k);
    case Drum::Clave:
        return clave(k);
    }
    // Reached only for a value outside the listed drums, which gives a default signal.
    return Signal();
}

} // namespace factorygen
