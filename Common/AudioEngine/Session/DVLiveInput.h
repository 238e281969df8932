#pragma once
// The audio input as the input pages drive it: the audio unit's input capture, the sampler's mode and its
// input meters, and the voice engine's input monitoring. The screens reach these through here, so that
// they include nothing of the render thread. The values are single atomics the input callback reads or
// writes; every call here comes from the main thread.
namespace dvliveinput {

// Sampler modes (the sampler's eSamplerMode).
inline constexpr int kSamplerOff = 0;
inline constexpr int kSamplerThreshold = 1;
inline constexpr int kSamplerRecorderGate = 2;

void setInputCapture(bool on);
bool isCapturingInput();

// Setting the recorder gate resets the gate.
void setSamplerMode(int mode);
int samplerMode();
// The held input peak for recording, 0 or more; it halves on every read.
float recordingInputLevel();
bool isGateOpen();

void setMonitor(bool on);
bool isMonitorOn();
// The group whose mix settings the monitored input passes through.
void setMonitorGroup(int group);
int monitorGroup();
// The monitoring switch remembered across restarts of the audio unit (phones restore it).
void rememberMonitor(bool on);
bool rememberedMonitor();

} // namespace dvliveinput
