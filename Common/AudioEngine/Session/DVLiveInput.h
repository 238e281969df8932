#pragma once
// The audio input as the input pages drive it: the audio unit's input capture, the sampler's mode and its
// input meters, and the voice engine's input monitoring. The screens reach these through here, so that
// they include nothing of the render thread. The values are single atomics the input callback reads or
// writes; every call here comes from the main thread.
#include <string>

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

// Threshold sampling (the sampler's eSamplingState): armed waits for the input to pass the threshold,
// capturing records it, ended means the sampler stopped by itself (quiet or full).
inline constexpr int kSamplingIdle = 0;
inline constexpr int kSamplingArmed = 1;
inline constexpr int kSamplingCapturing = 2;
inline constexpr int kSamplingEnded = 3;
// Posted on the main loop (nil object) when the armed sampler starts capturing, and when it ends a take
// by itself.
extern const char* const kSamplerDidStartRecord;
extern const char* const kSamplerRecordTimeout;

int samplingState();
void setSamplingState(int state);
// The held input peak for threshold sampling, 0 or more; it halves on every read.
float samplingInputLevel();
// Trims, normalises and fades the captured take and writes it as a WAV file. False when nothing was
// captured or the write failed.
bool writeSampledTake(const std::string& path);

void setMonitor(bool on);
bool isMonitorOn();
// The group whose mix settings the monitored input passes through.
void setMonitorGroup(int group);
int monitorGroup();
// The monitoring switch remembered across restarts of the audio unit (phones restore it).
void rememberMonitor(bool on);
bool rememberedMonitor();

} // namespace dvliveinput
