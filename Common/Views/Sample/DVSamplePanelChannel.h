#pragma once
// The channel the sample screen works on, looked up afresh on every use (the selected group and pad may
// change under an open screen): in pads mode the selected group's current pad, otherwise the group's keys
// channel. Also the preview note both panels play on it. Main thread.
#include <functional>
#include <string>

class CDSample;
class MidiChannel;
namespace ui {
class View;
}

namespace dvsamplepanel {

inline constexpr int kChannelsPerGroup = 18;
inline constexpr int kKeysChannel = 16;
// The performance screen's number among the shell's screens.
inline constexpr int kPerformanceScreen = 1;

MidiChannel* currentChannel();
// The engine number of the current channel: group * 18 + the channel's index in the group.
int currentChannelIndex();
bool isKeysMode();
// Empties the channel but keeps its root note and octave, which the user set for the pad, not the sound.
void clearKeepingNote(MidiChannel& channel, bool postReset);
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

// What the sample screen needs of the application shell above it.
struct Hooks
{
    // Ends a running sequencer recording.
    std::function<void()> stopRecording;
    // Asks for the microphone; unset answers "granted" at once.
    std::function<void(std::function<void(bool granted)>)> requestRecordPermission;
    // The shell's current screen; unset answers the performance screen.
    std::function<int()> currentScreen;
    // The sample screen's last page (0 record, 1 edit), kept by the shell; unset keeps it in the process.
    std::function<int()> lastSamplerState;
    std::function<void(int)> setLastSamplerState;
    // Switches the pattern edit's erase, mute and step modes off.
    std::function<void()> switchOffPatternEditModes;
    // Phones: the root view the pad colour panel covers; unset uses the sample screen's own view.
    std::function<ui::View*()> phoneRootView;
};

} // namespace dvsamplepanel
