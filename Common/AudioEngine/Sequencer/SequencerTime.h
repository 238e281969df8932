#pragma once

#include <cstdint>

// Grid arithmetic on music-time units for the sequencer, correct for negative times (the count-in).
namespace seqtime {

// Largest multiple of g (g > 0) not above a.
constexpr std::int64_t floorTo(std::int64_t a, std::int64_t g) noexcept
{
    std::int64_t q = a / g;
    if (a % g != 0 && a < 0) --q;
    return q * g;
}

// Smallest multiple of g (g > 0) not below a.
constexpr std::int64_t ceilTo(std::int64_t a, std::int64_t g) noexcept
{
    const std::int64_t f = floorTo(a, g);
    return f == a ? a : f + g;
}

// Remainder in 0..n-1 for either sign of a (n > 0).
constexpr std::int64_t wrap(std::int64_t a, std::int64_t n) noexcept
{
    return ((a % n) + n) % n;
}

} // namespace seqtime
