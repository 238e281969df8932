#pragma once
// The effect slots' and the output limiter's per-frame loops that run often enough to have a vector version:
// render thread only; nothing here allocates, locks or keeps state between calls. As with the voice loops,
// the plain and the AVX2 version (checked once at run time) compute the same integers.

#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"

#include <cstdint>

namespace effect_kernels {

// The delay at rest: `frames` frames into an interleaved stereo line of 2^16 frames (line[2 x frame +
// side]) from write index w, every frame tapping the frame `delay` before its own. Per side:
// o = (tap >> 1) x 4, line[w] = sat32(in + round32(o x feedback)), out = sat32(o). Needs
// frames <= delay <= 2^16 (no frame hears what another frame of the call wrote) and 0 <= feedback.
void delayAtRest(std::int32_t* line, std::uint32_t w, std::uint32_t delay, std::int32_t feedback,
                 const std::int32_t* inL, const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR,
                 int frames) noexcept;

// One side's modulated delay: where it is, how much it moves each frame and where it stops (a ramp that
// subtracts delta per frame, clamped at end).
struct Sweep
{
    std::int32_t delay = 0, delta = 0, end = 0;
};

// The chorus: `frames` frames over an interleaved stereo line of 2,048 frames from write index w. Per frame
// and side the sweep moves on; with d its delay in 11.20 frames, k = d >> 20 and f its fraction, the
// output is sat32((v >> 21) x 2) with v = a x 2^20 + (b - a) x f, a the frame k before w and b the one
// before that; then w moves on and the frame's input is written there. Returns the new write index; the
// sweeps end where the frames leave them.
std::uint32_t chorus(std::int32_t* line, std::uint32_t w, Sweep sweep[2], const std::int32_t* inL,
                     const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR, int frames) noexcept;

// The limiter at rest on one side (the left or the right of each output frame): from frame `from` on,
// output = round32(factor x bus) while that stays within +-32,767. Returns the first frame it does not
// write (the first that overshoots), or `frames`.
int limiterHeld(const std::int32_t* bus, tStereo16bit* output, bool right, std::int64_t factor, int from,
                int frames) noexcept;

} // namespace effect_kernels
