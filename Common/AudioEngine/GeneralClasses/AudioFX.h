#pragma once

#include <cstdint>

namespace Audio {

// Effect ids of the two insert-effect slots; stored in project files as numbers.
enum eFX : std::int32_t {
    kFXNone = 0,
    kFXDelay = 1,
    kFXChorus = 2,
    kFXFlanger = 3,
    kFXLofi = 4,
    kFXLowPass = 5,
    kFXBandPass = 6,
    kFXHighPass = 7,
    kFXReverb = 8,
};

inline constexpr int kFXCount = 9;

constexpr bool isValidFX(std::int64_t fx) noexcept
{
    return fx >= 0 && fx < kFXCount;
}

} // namespace Audio
