#pragma once
// The fixed-point vocabulary of the render path: formats, the engine's scale numbers, rounding, saturation
// and ramps. Every helper here is exact integer arithmetic (or a defined float conversion), so the voice
// engine and the effects compute the same bits on every machine; each call site picks the variant whose
// overflow behaviour it was built with (wrapping or saturating), and the two are kept apart by name.

#include <cmath>
#include <cstdint>

// 20.12 sample positions (12 fraction bits). 64 bits wide so zones longer than 2^20 frames play whole.
using Pos20_12 = std::uint64_t;
using Step20_12 = std::uint32_t;
// Gains in Q31: 1.0 is 2^31 (never reached; see kGainScale).
using GainQ31 = std::int32_t;

namespace fixed {

inline constexpr int kFractionBits = 12; // of a 20.12 position
inline constexpr std::uint32_t kFractionMask = (1u << kFractionBits) - 1;
inline constexpr std::int32_t kQ31Max = 2147483647;
inline constexpr std::int64_t kHalf32 = std::int64_t{1} << 31; // rounds a shift by 32 to nearest

// K: the float gain 1.0 as a Q31 value, a little below 2^31 so that a pan or volume of exactly 1 still
// fits after the float multiply rounds up.
inline constexpr float kGainScale = 2147482324.0f;
inline constexpr double kWetScale = 2147482324.0; // K for the effects' wet mix, computed in double
// Velocity to Q31: 127 x 16,909,320 = 2,147,483,640 lands just below 2^31.
inline constexpr std::int32_t kVelocityScale = 16909320;
// One control period of linear ramp: 2^32 / 1,323, so round32(difference x factor) is a 1/1,323 step.
inline constexpr std::int64_t kRampFactor = 3246384;
// 2^31 / 1,323: the delay's crossfade runs over one control period.
inline constexpr std::int32_t kCrossfadeStep = 1623191;
// Float stream samples (full scale 1.0) to bus units: x 1,677,216, truncated, then x 128. Deliberately
// 1,677,216 and not 2^24 (16,777,216): the recorded-audio channel is mixed at this level by design, and
// "correcting" it would change the balance of every project with recorded audio.
inline constexpr float kStreamSampleScale = 1677216.0f;
inline constexpr std::int64_t kStreamSampleShift = 128;

// round(x / 2^32) for a 64-bit product, halves rounding up.
constexpr std::int64_t round32(std::int64_t x) noexcept
{
    return (x + kHalf32) >> 32;
}

// x clamped into the 32-bit range.
constexpr std::int32_t sat32(std::int64_t x) noexcept
{
    return x > kQ31Max ? kQ31Max : (x < -kQ31Max - 1 ? -kQ31Max - 1 : static_cast<std::int32_t>(x));
}

// The low 32 bits of x as a signed value (two's complement wrap, as a 32-bit register keeps it).
constexpr std::int32_t wrap32(std::int64_t x) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// The full 128-bit product, for sums that can pass 2^63 before their final shift.
constexpr __int128 mul128(std::int64_t a, std::int64_t b) noexcept
{
    return static_cast<__int128>(a) * b;
}

// A computed float gain truncated to Q31, saturating (as the conversion does on ARM) instead of wrapping
// when a volume above 1 pushes it past full scale.
inline std::int32_t truncGain(float g) noexcept
{
    if (std::isnan(g)) return 0;
    if (g >= 2147483647.0f) return kQ31Max;
    if (g <= -2147483648.0f) return -kQ31Max - 1;
    return static_cast<std::int32_t>(g);
}

// trunc(v x 2^31) saturating at 2^31 - 1, for coefficients in 0..1 (below 0 gives 0).
inline std::int32_t q31(double v) noexcept
{
    const double s = v * 2147483648.0;
    if (s >= 2147483647.0) return kQ31Max;
    if (s <= 0.0) return 0;
    return static_cast<std::int32_t>(s);
}

// The per-frame step that takes `current` to `target` in one control period; subtracted each frame. The
// voices and group streams keep the low 32 bits (their gains wrap like the registers they model) ...
constexpr std::int32_t rampDeltaWrapping(std::int64_t current, std::int64_t target) noexcept
{
    return wrap32(round32((current - target) * kRampFactor));
}

// ... while the effects' wet and modulation ramps saturate, so a full-scale jump cannot flip sign.
constexpr std::int32_t rampDeltaSaturating(std::int64_t current, std::int64_t target) noexcept
{
    return sat32(round32((current - target) * kRampFactor));
}

// Gain `start` after `steps` ramp steps of `delta`, wrapping as the 32-bit per-frame subtraction does.
constexpr std::int32_t rampedGain(std::int32_t start, std::int32_t delta, std::uint32_t steps) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) -
                                     static_cast<std::uint32_t>(delta) * steps);
}

// Buses are 32-bit and wrap, as a hardware accumulator would; the adds are done unsigned so that the
// wrap is defined and the order of voices does not change the result.
inline void busAdd(std::int32_t& bus, std::int64_t v) noexcept
{
    bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

} // namespace fixed
