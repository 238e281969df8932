#pragma once
// The channel the sample screen works on, looked up afresh on every use (the selected group and pad may
// change under an open screen): in pads mode the selected group's current pad, otherwise the group's keys
// channel. Also the preview note both panels play on it. Main thread.
#include <string>

class CDSample;
class MidiChannel;

namespace dvsamplepanel {

inline constexpr int kKeysChannel = 16;

MidiChannel* currentChannel();
// The engine number of the current channel: group * 18 + the channel's index in the group.
int currentChannelIndex();
bool isKeysMode();
// Empties the channel but keeps its root note and octave, which the user set for the pad, not the sound.
void clearKeepingNote(MidiChannel& channel, bool postReset);
// Loads a library sample into a channel of no group (a take's preview); nothing is marked changed.
bool loadTake(MidiChannel& channel, const CDSample* sample);
// Loads a library sample into the channel; a success marks the current group changed.
bool loadSample(MidiChannel& channel, const CDSample* sample);
// The library sample of a path relative to the user content root, in the main context.
CDSample* sampleForRelativePath(const std::string& relativePath);

// The play button's preview: in keys mode it counts as a held key, as a key press on the keys page does.
struct PreviewNote
{
    int channel = -1;
    int note = 60;
    void press();
    void release();
};

} // namespace dvsamplepanel
