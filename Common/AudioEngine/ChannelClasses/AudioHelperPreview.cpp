/*
 * Computes the linear gain for previewing a sound from optional channel and group settings;
 * forChannel only forwards, so both entry points agree.
 */
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/PreviewGain.h"
#include "Common/AudioIO/AudioHelper.h"

#include <algorithm>

namespace {
constexpr float kPreviewBoost = 1.4125376f; // +3 dB
constexpr float kMinPreviewGain = 0.1f;
} // namespace

float AudioHelper::getAvPlayerPreviewVolumeForChannel(const MidiChannel* channel, const GroupInfo* group)
{
    float g = group != nullptr ? group->getVolume() : 1.0f;
    // The 0.5 fallback applies only without a channel; a muted channel falls to the floor below.
    if (channel != nullptr)
        g = g * channel->getVolume() * (static_cast<float>(channel->getVelocity()) / 127.0f);
    else if (!(g > 0.0f))
        g = 0.5f;
    // Flooring precedes the boost, so the lowest usual result is about 0.141, and full volume
    // gives about 1.41, above unity.
    return std::max(g, kMinPreviewGain) * kPreviewBoost;
}

float previewgain::forChannel(const MidiChannel* channel, const GroupInfo* group)
{
    return AudioHelper::getAvPlayerPreviewVolumeForChannel(channel, group);
}
