/*
 * Renders one note of a chosen tone. synthTone turns the key into a frequency and hands it to one
 * voice function, which sizes a Signal, fills it frame by frame from oscillators, filters and
 * envelopes, and ends with normalise. Oscillator phases and filters are locals, so every note
 * starts from the same state and repeats exactly.
 */
#include "tools/factory-gen/ToneSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace factorygen {

namespace {

// Holds at 1 after its attack and fades linearly over the last `release` seconds of the sample.
float padEnvelope(double t, double attack, double length, double release)
{
    // The two ramps are multiplied, and the max() holds the result at 0 past the end. With attack
    // 0.8, length 4.6 and release 0.4, both t = 0.4 and t = 4.4 give 0.5.
    const double in = t < attack ? t / attack : 1.0;
    const double out = t > length - release ? (length - t) / release : 1.0;
    return static_cast<float>(std::max(0.0, in * out));
}

Signal breathBass(double hz)
{
    Signal s(framesOf(1.6));
    Saw a, b(0.37);
    Svf f;
    double sub = 0.0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        // The cutoff falls from 2420 Hz towards 220 Hz, passing about 1029 Hz at t = 0.12.
        f.set(220.0 + 2200.0 * std::exp(-t / 0.12), 1.4);
        sub += kTwoPi * hz / kSampleRate;
        const float raw =
            0.55f * a.next(hz) + 0.3f * b.next(hz * 1.005) + 0.6f * static_cast<float>(std::sin(sub));
        const float amp =
            (t < 0.003 ? static_cast<float>(t / 0.003) : 1.0f) * (0.75f + 0.25f * decay(t, 0.2));
        // Drive follows the envelope, so the louder start saturates more than the tail.
        s.left[i] = drive(f.process(raw).low * amp, 0.5f);
    }
    normalise(s, 0.8f, 0.08);
    return s;
}

Signal rubberBass(double hz)
{
    Signal s(framesOf(1.4));
    double carrier = 0.0, modulator = 0.0;
    Svf f;
    f.set(1500.0, 0.7);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        modulator += kTwoPi * hz / kSampleRate;
        // Carrier and modulator run at the same rate, which keeps the sidebands on multiples of
        // hz. The index below drops from 2.8 towards 0.3, so the tone dulls to nearly a sine.
        carrier += kTwoPi * hz / kSampleRate;
        const double index = 2.5 * std::exp(-t / 0.08) + 0.3;
        const float x = static_cast<float>(std::sin(carrier + index * std::sin(modulator)));
        s.left[i] = f.process(x * attackDecay(t, 0.002, 0.5)).low;
    }
    normalise(s, 0.8f, 0.05);
    return s;
}

Signal velvetKeys(double hz)
{
    Signal s(framesOf(2.6));
    double carrier = 0.0, modulator = 0.0, tine = 0.0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        carrier += kTwoPi * hz / kSampleRate;
        modulator += kTwoPi * hz / kSampleRate;
        tine += kTwoPi * hz * 14.0 / kSampleRate;
        const double index = 1.2 * std::exp(-t / 0.6) + 0.2;
        const float body = static_cast<float>(std::sin(carrier + index * std::sin(modulator)));
        // The bell, 14 times the fundamental, fades with a much shorter time constant than the
        // body and colours only the strike.
        const float bell = 0.15f * static_cast<float>(std::sin(tine)) * decay(t, 0.05);
        s.left[i] = (body + bell) * attackDecay(t, 0.002, 1.1);
    }
    normalise(s, 0.75f, 0.1);
    return s;
}

Signal clubStab(double hz)
{
    Signal s(framesOf(1.0), true);
    Saw centre, up(0.31), down(0.67);
    // Each channel has its own filter because the integrator states belong to one input stream.
    Svf fl, fr;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        const double cutoff = 400.0 + 5000.0 * std::exp(-t / 0.09);
        fl.set(cutoff, 1.2);
        fr.set(cutoff, 1.2);
        // The centre saw is stepped once and shared by both channels; a second call would advance
        // its phase twice per frame. The detuned saws, about 10 cents up and down, go to one side
        // each.
        const float c = centre.next(hz), u = up.next(hz * 1.006), d = down.next(hz * 0.994);
        const float amp = attackDecay(t, 0.002, 0.35);
        s.left[i] = fl.process(c + u).low * amp;
        s.right[i] = fr.process(c + d).low * amp;
    }
    normalise(s, 0.75f, 0.05);
    return s;
}

Signal airPad(double hz)
{
    constexpr double kLength = 4.6;
    Signal s(framesOf(kLength), true);
    constexpr std::array<double, 6> kCents = {-14.0, -7.0, -3.0, 3.0, 7.0, 14.0};
    std::array<Saw, 6> saws = {Saw(0.0), Saw(0.13), Saw(0.29), Saw(0.47), Saw(0.61), Saw(0.83)};
    Svf fl, fr;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        float l = 0.0f, r = 0.0f;
        for (std::size_t v = 0; v < saws.size(); ++v) {
            const float x = saws[v].next(hz * std::exp2(kCents[v] / 1200.0));
            (v % 2 == 0 ? l : r) += x;
        }
        // The channels sweep in opposition: both start at 1250 Hz, and after about 1.67 s the left
        // is at 1600 Hz and the right at 900 Hz.
        const double sweep = 0.5 + 0.5 * std::sin(kTwoPi * 0.15 * t);
        fl.set(900.0 + 700.0 * sweep, 0.8);
        fr.set(900.0 + 700.0 * (1.0 - sweep), 0.8);
        const float env = padEnvelope(t, 0.8, kLength, 0.4);
        s.left[i] = fl.process(l).low * env;
        s.right[i] = fr.process(r).low * env;
    }
    // The default short fade is enough here, as the envelope has already released to almost
    // nothing.
    normalise(s, 0.7f);
    return s;
}

Signal tick()
{
    Signal s(framesOf(0.03));
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double t = timeOf(i);
        // The pitch is fixed, so the phase comes straight from t with no running accumulator.
        s.left[i] = static_cast<float>(std::sin(kTwoPi * 1500.0 * t)) * attackDecay(t, 0.0005, 0.006);
    }
    normalise(s, 0.7f);
    return s;
}

} // namespace

Signal synthTone(Tone tone, int rootKey)
{
    const double hz = midiToHz(rootKey);
    switch (tone) {
    case Tone::BreathBass:
        return breathBass(hz);
    case Tone::RubberBass:
        return rubberBass(hz);
    case Tone::VelvetKeys:
        return velvetKeys(hz);
    case Tone::ClubStab:
        return clubStab(hz);
    case Tone::AirPad:
        return airPad(hz);
    case Tone::Tick:
        return tick();
    }
    // Reached only by a value outside the enumerators; the caller then gets an empty mono signal.
    return Signal();
}

} // namespace factorygen
