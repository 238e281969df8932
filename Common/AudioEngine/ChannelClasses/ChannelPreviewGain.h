#pragma once
// The gain of a file preview of a channel's sound, for screens that may not reach the audio helpers: group
// volume x channel volume x velocity / 127, at least 0.1, with a 3 dB boost. Either argument may be null.
// Main thread.

class GroupInfo;
class MidiChannel;

float channelPreviewGain(const MidiChannel* channel, const GroupInfo* group);
