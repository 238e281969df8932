#pragma once

#include <array>
#include <vector>

class XmlArchive;

namespace KV::DVIO2 {

// One effect slot: the current effect, the (mix, x, y) of each effect 0..7, and a parameter block per
// effect derived from those positions (written for other readers; ours restores a slot from the
// positions alone).
struct Effects
{
    enum eEffects : int {
        kNone = 0,
        kDelay = 1,
        kChorus = 2,
        kFlanger = 3,
        kLofi = 4,
        kLowpass = 5,
        kBandpass = 6,
        kHighpass = 7,
        kCount = 8,
    };

    struct tEffect
    {
        float mix = 1.0f; // attribute "min"
        float x = 0.5f;
        float y = 0.5f;
        void Serialize(XmlArchive& archive, int version);
        bool operator==(const tEffect&) const = default;
    };

    // The reverb has no place among effects 0..7, which every reader of these files knows. It is kept in
    // an extra "reverb" child that older readers skip, written only when the slot uses or has changed it,
    // so files without a reverb stay exactly as before.
    struct tReverb
    {
        bool present = false;
        bool current = false; // the slot's current effect ("curfx" is then 0)
        tEffect values;
        bool operator==(const tReverb&) const = default;
    };

    int curfx = 0;
    std::vector<tEffect> efx = std::vector<tEffect>(kCount);
    struct Delay
    {
        float time = 4.4995f, outmix = 30.000002f, feedamt = 50.0f, offset = 0.0f, cross = 0.0f,
              color = 50.0f, split = 0.0f, stereo = 0.0f, fine = 0.0f;
        bool operator==(const Delay&) const = default;
    } delay;
    struct Chorus
    {
        float outmix = 100.0f, modrate = 43.9f, modamt = 50.0f;
        bool operator==(const Chorus&) const = default;
    } chorus;
    struct Flanger
    {
        float modspeed = 8.0f, freqcenter = 50.0f, outmix = 100.0f, stereo = 100.0f, amount = 100.0f;
        bool invert = false;
        float feedback = 0.0f;
        bool operator==(const Flanger&) const = default;
    } flanger;
    struct Lofi
    {
        float resamsmooth = 100.0f, stereo = 100.0f, outmix = 100.0f, samrate = 22.05f, bircrush = 6.0f;
        bool operator==(const Lofi&) const = default;
    } lofi;
    struct Filter
    {
        float cutoff = 50.0f, res = 25.3f, mod = 0.0f;
        bool operator==(const Filter&) const = default;
    } lowpass, bandpass, highpass;
    tReverb reverb;

    void setFX(int effect) { curfx = effect; }
    // Stores the positions of effect 0..7 and derives its parameter block; other numbers store nothing.
    void setFXValues(int effect, float mix, float x, float y);
    // The stored positions; (1, 0.5, 0.5) for a number without an entry.
    void getFXValues(int effect, float& mix, float& x, float& y) const;
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Effects&) const = default;
};

} // namespace KV::DVIO2
