/*
 * Range checks that keep channel, group and note numbers within the engine's tables. The command
 * check picks its test by kind, because the channel field holds a channel, a group or some other
 * argument depending on the kind.
 */
#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include <cstring>

bool AudioCntrlNoteOnParams::HasValidRange() const noexcept
{
    return engine::isValidChannel(channel) && engine::isValidNote(note);
}

namespace engine::cmd {

bool hasValidRange(const AudioCommand& c) noexcept
{
    switch (c.kind) {
    case kStartNote:
    case kStopNote:
    case kStartNoteErase:
    case kEndNoteErase:
    case kStartNoteRepeat:
    case kStartStreamRecording: // note = zone index, one per MIDI note
        return isValidChannel(c.channel) && isValidNote(c.note);
    case kEndNoteRepeat:
    case kChangeNoteRepeat: // -1 ends or changes the repeats of every channel, or of any note
        return (c.channel == -1 || isValidChannel(c.channel)) && (c.note == -1 || isValidNote(c.note));
    case kReleaseAllNotes:
    case kReleaseLiveNotes:
    case kExtendCurrentLiveNotes:
        return c.channel == -1 || isValidChannel(c.channel);
    case kMuteChannel:
        return isValidChannel(c.channel);
    // Here the channel field is a group, so 4 fails although it is a valid channel number.
    case kMuteGroup:
    case kStartStreamPlayback:
        return isValidGroup(c.channel);
    default:
        return true;
    }
}

} // namespace engine::cmd
