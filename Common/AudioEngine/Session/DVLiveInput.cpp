/*
 * Passes calls on to the engines' shared objects and keeps no state of its own. Input capture goes
 * to RemoteIO, sampler modes, states and levels go to SamplerEngine, and monitoring goes to
 * AudioEngine. Switching monitoring and remembering it are separate paths that do not call each
 * other, so a caller that wants both has to make both calls.
 */
#include "Common/AudioEngine/Session/DVLiveInput.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/Session/SessionHosts.h"

namespace dvliveinput {

const char* const kSamplerDidStartRecord = SamplerEngine::kDidStartRecordNotification;
const char* const kSamplerRecordTimeout = SamplerEngine::kRecordTimeoutNotification;

void setInputCapture(bool on)
{
    RemoteIO::get().setCaptureInput(on);
}

bool isCapturingInput()
{
    return RemoteIO::get().isCapturingInput();
}

void setSamplerMode(int mode)
{
    // A mode outside the known range is ignored, so the cast below only sees values the enum has.
    if (mode < kSamplerOff || mode > kSamplerRecorderGate) return;
    SamplerEngine::get().setMode(static_cast<SamplerEngine::eSamplerMode>(mode));
}

int samplerMode()
{
    return SamplerEngine::get().getMode();
}

float recordingInputLevel()
{
    return SamplerEngine::get().getRecordingInputLevel();
}

bool isGateOpen()
{
    return SamplerEngine::get().getIsGateCurrentOpen();
}

int samplingState()
{
    return SamplerEngine::get().getSamplingState();
}

void setSamplingState(int state)
{
    // Same rule as in setSamplerMode: an unknown state leaves the sampler as it is.
    if (state < kSamplingIdle || state > kSamplingEnded) return;
    SamplerEngine::get().setSamplingState(static_cast<SamplerEngine::eSamplingState>(state));
}

float samplingInputLevel()
{
    return SamplerEngine::get().getSamplingInputLevel();
}

bool writeSampledTake(const std::string& path)
{
    return SamplerEngine::get().samplingEnded(path);
}

void setMonitor(bool on)
{
    AudioEngine::get().setMonitor(on);
}

bool isMonitorOn()
{
    return AudioEngine::get().isMonitorOn();
}

void setMonitorGroup(int group)
{
    AudioEngine::get().setMonitorGroup(group);
}

int monitorGroup()
{
    return AudioEngine::get().getMonitorGroup();
}

void rememberMonitor(bool on)
{
    SessionRemoteIOHost::setIsMonitorOn(on);
}

bool rememberedMonitor()
{
    // The setter is static but the getter needs an object, so a short-lived host is made just to
    // read the value.
    SessionRemoteIOHost host;
    return host.isMonitorOn();
}

} // namespace dvliveinput
