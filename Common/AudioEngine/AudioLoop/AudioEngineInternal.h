#pragma once
// Shared by the two halves of the voice engine (main-thread setters and the render thread): the command
// kinds of the engine's own ring, the objects it hands back, and the Q31 helpers of the render path.
// Private to AudioEngine*.cpp.

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace audio_engine_detail {

constexpr float kGainScale = 2147482324.0f;       // K: the float gain 1.0 as a Q31 value
constexpr std::int32_t kVelocityScale = 16909320; // velocity 127 lands just below 2^31
constexpr std::int64_t kRampFactor = 3246384;     // 2^32 / 1,323: one control period of ramp
constexpr std::int64_t kHalf = std::int64_t{1} << 31;

// round(x / 2^32) for a 64-bit product.
inline std::int64_t round32(std::int64_t x) noexcept
{
    return (x + kHalf) >> 32;
}

// A computed float gain truncated to Q31, saturating (as the conversion does on ARM) instead of wrapping
// when a volume above 1 pushes it past full scale.
inline std::int32_t truncGain(float g) noexcept
{
    if (std::isnan(g)) return 0;
    if (g >= 2147483647.0f) return INT32_MAX;
    if (g <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(g);
}

inline std::int32_t rampDelta(std::int64_t current, std::int64_t target) noexcept
{
    return static_cast<std::int32_t>(round32((current - target) * kRampFactor));
}

// Buses are 32-bit and wrap, as a hardware accumulator would; the adds are done unsigned so that the
// wrap is defined and the order of voices does not change the result.
inline void busAdd(std::int32_t& bus, std::int64_t v) noexcept
{
    bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

enum CommandKind : std::int32_t {
    kCmdVolume = 1,
    kCmdVolumeGroup,
    kCmdPan,
    kCmdPitch,
    kCmdGlide,
    kCmdChoke,
    kCmdMono,
    kCmdLegato,
    kCmdOneshot,
    kCmdSample,
    kCmdStopChannelSound,
    kCmdStopAllVoices,
    kCmdFXMute,
    kCmdSetFX,
    kCmdFXValueX,
    kCmdFXValueY,
    kCmdFXValueS,
    kCmdStopCurrentFX,
    kCmdPublishFX,
};

enum ReturnKind : std::int32_t { kReturnZoneSet = 1, kReturnReleaseSamples = 2, kReturnFreeSampleList = 3 };

} // namespace audio_engine_detail

// An immutable copy of a channel's zones, built on the main thread.
struct AudioEngine::ZoneSet
{
    int count = 0;
    std::unique_ptr<tSampleData[]> zones;
};

// Slots whose final release waits for the channel's voices to end.
struct AudioEngine::SampleList
{
    int count = 0;
    std::unique_ptr<SampleData*[]> samples;
};
