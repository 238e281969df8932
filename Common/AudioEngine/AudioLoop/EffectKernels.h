#pragma once
// The effect slots' per-frame loops that run often enough to have a vector version: render thread only;
// nothing here allocates, locks or keeps state between calls. As with the voice loops, the plain and the
// AVX2 version (checked once at run time) compute the same integers.

#include <cstdint>

namespace effect_kernels {

// The delay at rest: `frames` frames into an interleaved stereo line of 2^16 frames (line[2 x frame +
// side]) from write index w, every frame tapping the frame `delay` before its own. Per side:
// o = (tap >> 1) x 4, line[w] = sat32(in + round32(o x feedback)), out = sat32(o). Needs
// frames <= delay <= 2^16 (no frame hears what another frame of the call wrote) and 0 <= feedback.
void delayAtRest(std::int32_t* line, std::uint32_t w, std::uint32_t delay, std::int32_t feedback,
                 const std::int32_t* inL, const std::int32_t* inR, std::int32_t* outL, std::int32_t* outR,
                 int frames) noexcept;

} // namespace effect_kernels
