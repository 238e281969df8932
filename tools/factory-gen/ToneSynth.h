#pragma once

#include "tools/factory-gen/Synth.h"

namespace factorygen {

// The pitched sounds of the factory instruments; each is sampled at a few root keys.
enum class Tone : int {
    BreathBass, // saw and sub through a closing low-pass, mono
    RubberBass, // soft FM pluck, mono
    VelvetKeys, // FM electric piano with a bell tine, mono
    ClubStab,   // bright detuned saws with a snappy filter, stereo
    AirPad,     // slow detuned saw ensemble, stereo
    Tick,       // the metronome's click
};

// One note of the sound at the MIDI key `rootKey`, long enough for the notes the instrument plays.
Signal synthTone(Tone tone, int rootKey);

} // namespace factorygen
