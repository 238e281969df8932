#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <cstdint>

// Channel numbering: channel = group * 18 + index; index 0..15 pads, 16 keys, 17 recorded audio;
// channel 72 is the metronome and preview channel. Values from outside (files, UI, MIDI) are checked
// with these before they index a per-channel table.
namespace engine {

constexpr bool isValidChannel(std::int64_t channel) noexcept
{
    return channel >= 0 && channel < kChannelCount;
}
constexpr bool isValidNote(std::int64_t note) noexcept
{
    return note >= 0 && note < kMidiNoteCount;
}
constexpr bool isValidGroup(std::int64_t group) noexcept
{
    return group >= 0 && group < kGroupCount;
}
constexpr int channelFor(int group, int index) noexcept
{
    return group * kChannelsPerGroup + index;
}
// Group of a channel below 72; -1 for the metronome channel or anything out of range.
constexpr int groupOfChannel(std::int64_t channel) noexcept
{
    return (channel >= 0 && channel < kMetronomeChannel) ? static_cast<int>(channel / kChannelsPerGroup) : -1;
}
// Index within the group (0..17); -1 for the metronome channel or anything out of range.
constexpr int indexInGroup(std::int64_t channel) noexcept
{
    return (channel >= 0 && channel < kMetronomeChannel) ? static_cast<int>(channel % kChannelsPerGroup) : -1;
}
constexpr bool isPadChannel(std::int64_t channel) noexcept
{
    const int i = indexInGroup(channel);
    return i >= 0 && i < kPadsPerGroup;
}
constexpr bool isKeysChannel(std::int64_t channel) noexcept
{
    return indexInGroup(channel) == kKeysChannelIndex;
}
constexpr bool isAudioTrackChannel(std::int64_t channel) noexcept
{
    return indexInGroup(channel) == kAudioChannelIndex;
}

} // namespace engine
