#pragma once

#include <cstdint>

// Float sample-buffer primitives used by the stream engine and the render-side scheduler. Counts are
// numbers of floats (frames for the stereo conversion). Real-time safe: no allocation, no locks.

// Nearest single-precision value to 1/32767: 32,767 converts to exactly 1.0f.
inline constexpr float kInt16ToFloat10 = 1.0f / 32767.0f;

void ClearSamples(float* buffer, int count) noexcept;
void CopySamples(const float* source, int count, float* destination) noexcept;
void OverlaySamples(const float* source, int count, float* destination) noexcept;
void Convert16To32Float10(const std::int16_t* source, int count, float* destination) noexcept;
void Convert16StereoTo32Float10Deint(const std::int16_t* source, int frames, float* left,
                                     float* right) noexcept;
