#pragma once
// The preview player's gain for a channel, for the views, which reach the live sound setup but not the
// audio I/O helpers: the same value as AudioHelper::getAvPlayerPreviewVolumeForChannel. Main thread.

class GroupInfo;
class MidiChannel;

namespace previewgain {

float forChannel(const MidiChannel* channel, const GroupInfo* group);

} // namespace previewgain
