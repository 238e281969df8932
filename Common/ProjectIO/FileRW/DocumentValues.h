#pragma once

#include <algorithm>
#include <cmath>

// Range checks for values read from documents, before they reach the live setup or the render thread.
namespace documentvalues {

// The value within [lo, hi]; a value that is not a number gives the fallback.
inline float clampFinite(float v, float lo, float hi, float fallback)
{
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

inline bool within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// The value when within [lo, hi], else the fallback.
inline int orFallback(int v, int lo, int hi, int fallback)
{
    return within(v, lo, hi) ? v : fallback;
}

// A tempo the clock can run at, else the fallback.
inline float tempo(float bpm, float fallback)
{
    return std::isfinite(bpm) && bpm >= 1.0f && bpm <= 1000.0f ? bpm : fallback;
}

// Swing as a fraction: files keep it as a percentage when above 1 (scaled in double, as it always was).
inline float swing(float stored)
{
    const float fraction = stored > 1.0f ? static_cast<float>(static_cast<double>(stored) * 0.01) : stored;
    return clampFinite(fraction, 0.0f, 1.0f, 0.0f);
}

} // namespace documentvalues
