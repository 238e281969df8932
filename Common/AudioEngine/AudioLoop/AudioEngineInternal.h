#pragma once
// Shared by the two halves of the voice engine (main-thread setters and the render thread): the command
// kinds of the engine's own ring, the objects it hands back, and the fixed-point names the render path uses.
// Private to AudioEngine*.cpp.

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"

#include <cstdint>
#include <memory>

namespace audio_engine_detail {

using fixed::busAdd;
using fixed::kGainScale;
using fixed::kRampFactor;
using fixed::kVelocityScale;
using fixed::rampDeltaWrapping;
using fixed::rampedGain;
using fixed::round32;
using fixed::truncGain;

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
