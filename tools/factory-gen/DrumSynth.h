#pragma once

#include "tools/factory-gen/Synth.h"

#include <cstdint>

namespace factorygen {

// The sixteen pads of every factory kit, in pad order.
enum class Drum : int {
    Kick,
    Snare,
    Clap,
    ClosedHat,
    OpenHat,
    Crash,
    Ride,
    LowTom,
    MidTom,
    HighTom,
    Rim,
    Shaker,
    HighConga,
    LowConga,
    Cowbell,
    Clave,
};
inline constexpr int kDrumCount = 16;

// What makes one kit sound unlike another: every drum of a kit is drawn with the same character.
struct KitCharacter
{
    double tune = 1.0;   // frequency factor
    double length = 1.0; // decay-time factor
    float drive = 0.0f;  // saturation amount
    double bright = 1.0; // filter-frequency factor of noise and metal
    std::uint64_t seed = 1;
};

Signal synthDrum(Drum drum, const KitCharacter& kit);

} // namespace factorygen
