#pragma once

#include "Common/AudioEngine/PatternClasses/GroupData.h"

// What the live sound setup (channels, groups, metronome, effect slots) needs of the session facade and of
// the engine parts the facade owns (sequencer mutes, sampler thresholds). The session implements it and
// installs itself with setLiveSession; until then the setup works without one: edits are not reported,
// nothing records and every group counts as a pads group. Main thread.
class ILiveSession
{
public:
    virtual ~ILiveSession() = default;

    // The project changed in a way the undo history does not hold.
    virtual void SetCurrentProjectEdited(bool edited) = 0;
    virtual bool IsRecording() const = 0;
    // The play mode of group 0..3; -1 means the group selected in the session.
    virtual eGroupDataMode GetGroupMode(int group) const = 0;
    // The sequencer's mute of one engine channel.
    virtual void MuteChannel(int channel, bool mute) = 0;
    // The input sampler's level thresholds.
    virtual void SetSamplerSamplingThreshold(float threshold) = 0;
    virtual void SetSamplerRecordingThreshold(float threshold) = 0;
};

// The installed session, or null. Not owned. Main thread.
ILiveSession* liveSession();
void setLiveSession(ILiveSession* session);

// Helpers for the common calls that tolerate a missing session. Main thread.
namespace livesession {
void markProjectEdited();
bool isRecording();
eGroupDataMode groupMode(int group);
} // namespace livesession
