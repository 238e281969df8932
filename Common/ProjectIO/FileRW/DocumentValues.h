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

} // namespace documentvalues
