/*
 * Brings the audio session and its I/O unit up and down, and does the main-thread chores that go
 * with a running session. Set-up configures the session, then the unit, and passes the resulting
 * sample rate to the engine and the sampler; starting needs a finished set-up, activates the
 * session, starts the unit and schedules the timers. A reset runs the whole chain: stop,
 * uninitialise, set up, start. Atomic members carry the state that other threads may touch, such
 * as the running flags, the buffer sizes and the pending requests which the service tick picks up.
 */
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/Consts/DVAudioSettings.h"
#include "Common/Utils/OSStatusHelper.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <string>
#include <thread>

// Counts the buffer duration requests that serviceMainThread has passed on to the session. Being
// static, it keeps its value across a session reset.
int RemoteIO::bufferLengthChangeTriesCount = 0;
float RemoteIO::s_fCPUUsage = 0.0f;
float RemoteIO::s_fCPUUsagePeak = 0.0f;

namespace {

constexpr double kServiceInterval = 0.01;
constexpr int kRouteCheckTicks = 100; // once a second
// The service tick rests with the main loop while the engine is quiet; a sound device's own changes (a
// headset plugged in, the device gone or back) are still looked for this often. The null device changes
// only when told to, on the main thread, and needs no watch.
constexpr double kHardwareWatchInterval = 1.0;
constexpr int kStartWaitSteps = 20; // the start waits at most 2 s for the set-up

bool isBluetooth(audio::PortKind kind)
{
    return kind == audio::PortKind::BluetoothA2DP || kind == audio::PortKind::BluetoothLE ||
           kind == audio::PortKind::BluetoothHFP;
}

} // namespace

RemoteIO& RemoteIO::get()
{
    // The main run loop must outlive the object: its destructor cancels its timer there.
    foundation::RunLoop::main();
    static RemoteIO instance(audio::AudioSession::shared(), AudioEngine::get(), SamplerEngine::get());
    return instance;
}

RemoteIO::RemoteIO(audio::AudioSession& session, AudioEngine& engine, SamplerEngine& sampler,
                   RemoteIOHost* host)
    : m_session(session), m_engine(engine), m_sampler(sampler), m_pHost(host)
{
    // The callbacks mark activity on the main loop from the render thread: it is made here first, since
    // the first thread to ask for it counts as the main thread.
    foundation::RunLoop::main();
    // Both counts get a value before the set-up, which may fail: it replaces the preferred count
    // early on, but the capture count only once the unit has been initialised.
    m_iCaptureFrames.store(DVAudioSettings::getBufferSize());
    m_iPreferredFrames.store(DVAudioSettings::getBufferSize());
    initializeSessionWithSampleRate(kSessionSampleRate);
}

RemoteIO::~RemoteIO()
{
    // The session must stop before it is uninitialised. The timers' callbacks capture this object,
    // so none may outlive it; if stopSession has cancelled them already, the last call finds the
    // id at 0 and returns.
    stopSession(true);
    uninitializeSession(true);
    cancelServiceTimer();
}

void RemoteIO::setAudioControl(AudioControl* control)
{
    // The pointer is only borrowed. Null is allowed: startSession tests it before handing over the
    // output latency.
    m_pAudioControl.store(control);
}

audio::StreamFormat RemoteIO::audioFormat()
{
    return audio::StreamFormat{static_cast<double>(kSessionSampleRate)};
}

bool RemoteIO::initializeSessionWithSampleRate(double rate)
{
    foundation::logMessage("Initialize audio session with %iHz", static_cast<int>(rate));
    // The set-up's own result, not a blanket success: a failed set-up leaves the session uninitialised,
    // whoever asked for it (the constructor, a reset, or a caller choosing another rate).
    const bool ok = setUp(rate);
    m_bInitialized.store(ok);
    return ok;
}

bool RemoteIO::setUp(double rate)
{
    bool hasInput = m_session.isInputAvailable();
    int preferred = DVAudioSettings::getBufferSize();
    // One Bluetooth output among the route's ports is enough to give up the input and to switch to
    // the Bluetooth buffer size, whatever the other ports are.
    for (const audio::PortDescription& port : m_session.currentRoute().outputs) {
        if (!isBluetooth(port.kind)) continue;
        hasInput = false;
        if (m_pHost != nullptr) m_pHost->setMicState(kMicStateBluetooth);
        preferred = DVAudioSettings::getBluetoothBufferSize();
    }
    m_bHasInput.store(hasInput);
    m_iPreferredFrames.store(preferred);
    if (m_pHost != nullptr) m_pHost->setMicrophoneAvailable(hasInput);

    std::string error;
    if (!m_session.setPreferredSampleRate(rate, &error)) {
        foundation::logMessage("Cannot set audio frequency - %s", error.c_str());
        return false;
    }
    const double preferredRate = m_session.preferredSampleRate();
    // The session takes a duration, not a frame count, so the frames are divided by the rate it
    // reports back rather than by the one asked for: 441 frames at 44,100 Hz make 0.01 s.
    const float duration = static_cast<float>(preferred) / static_cast<float>(preferredRate);
    if (!m_session.setPreferredIOBufferDuration(duration, &error)) {
        foundation::logMessage("Cannot set IO buffer duration - %s", error.c_str());
        return false;
    }
    if (m_pHost != nullptr) m_pHost->setSessionRestartNeeded(false);

    // A unit that uninitializeSession kept is used again; a new one is made only after it was
    // disposed of, or the first time.
    if (!m_unit) m_unit = std::make_unique<audio::IOUnit>(m_session);
    // Returns true on an error, so that each step below can leave the set-up at once; the status
    // is logged and passed to the assert helper first.
    auto failed = [](audio::Status status, const char* text) {
        if (status == audio::kNoErr) return false;
        foundation::logMessage("%s", text);
        OSStatusHelper::OSStatusAssert(status);
        return true;
    };
    if (failed(m_unit->setInputEnabled(hasInput), "Failed to set EnableIO property for record")) return false;
    m_format = audioFormat();
    m_format.mSampleRate = preferredRate;
    if (failed(m_unit->setStreamFormat(m_format), hasInput ? "Failed to set StreamFormat property for record"
                                                           : "Failed to set StreamFormat property for play"))
        return false;
    if (hasInput && failed(m_unit->setInputCallback(&RemoteIO::recordingCallback, this),
                           "Failed to set callback for record"))
        return false;
    if (failed(m_unit->setRenderCallback(&RemoteIO::playbackCallback, this),
               "Failed to set callback for play"))
        return false;
    if (failed(m_unit->setShouldAllocateBuffer(false), "Failed to set ShouldAllocateBuffer property"))
        return false;

    if (hasInput) {
        if (!m_session.setCategory(audio::SessionCategory::PlayAndRecord,
                                   audio::kOptionMixWithOthers | audio::kOptionDefaultToSpeaker, &error)) {
            foundation::logMessage("Failed to set AudioCategory property for record");
            return false;
        }
    } else {
        m_session.setCategory(audio::SessionCategory::Playback,
                              audio::kOptionMixWithOthers | audio::kOptionAllowBluetooth, &error);
        // A Bluetooth route also ends up in this branch, since the port loop cleared hasInput. Its
        // microphone state is kept, so that the host can tell it from a device with no input at
        // all.
        if (m_pHost != nullptr && m_pHost->getMicState() != kMicStateBluetooth)
            m_pHost->setMicState(kMicStateNoInput);
    }

    // Comes after the format and the callbacks, because those settings are changed only while the
    // unit is uninitialised. The capture size and the engine's sample rate follow only on success.
    if (failed(m_unit->initialize(), "Cannot create audio component instance")) return false;
    m_iCaptureFrames.store(preferred);
    initializeAudio(static_cast<float>(preferredRate));
    return true;
}

void RemoteIO::initializeAudio(float rate)
{
    m_engine.initializeAudio();
    m_engine.setSampleRate(rate);
    m_sampler.setSampleRate(rate);
    m_fSampleRate = rate;
    // serviceMainThread uses this to turn a frame count back into a duration.
    m_fSecondsPerFrame = 1.0f / rate;
}

bool RemoteIO::startSession(bool startUnit)
{
    if (m_bSessionRunning.load()) return true;
    for (int i = 0; !m_bInitialized.load(); ++i) {
        // The flag is tested before each sleep, so a finished set-up costs no wait. After twenty
        // sleeps of 100 ms, i is 20 and the start gives up. The calling thread is blocked
        // meanwhile.
        if (i == kStartWaitSteps) {
            foundation::logMessage("Audio session start: the session is not set up");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string error;
    if (!m_session.setActive(true, &error)) {
        foundation::logMessage("Cannot activate the audio session - %s", error.c_str());
        return false;
    }
    if (startUnit && m_unit) {
        const audio::Status status = m_unit->start();
        if (status != audio::kNoErr) {
            foundation::logMessage("Failed to start the audio unit");
            OSStatusHelper::OSStatusAssert(status);
            // Undoes the activation above. The running flag is still false here, so a later call
            // can try the whole start again.
            m_session.setActive(false);
            return false;
        }
    }
    if (m_pHost != nullptr) m_pHost->reapplyEffectSlots();
    // The pointer is loaded once, so the test and the call see the same control even if
    // setAudioControl changes it in between.
    if (AudioControl* control = m_pAudioControl.load()) control->SetOutputLatency(m_session.outputLatency());
    m_bSessionRunning.store(true);
    m_engine.setRunning(true);
    scheduleServiceTimer();
    return true;
}

void RemoteIO::stopSession(bool stopUnit)
{
    // A second stop does nothing. Otherwise the engine and the running flag are told first, then
    // the unit stops, and only then is the session deactivated.
    if (!m_bSessionRunning.load()) return;
    m_engine.setRunning(false);
    m_bSessionRunning.store(false);
    if (stopUnit && m_unit) m_unit->stop();
    m_session.setActive(false);
    cancelServiceTimer();
}

void RemoteIO::uninitializeSession(bool disposeUnit)
{
    if (!m_bInitialized.load()) return;
    // The unit is always uninitialised, so that the next set-up may change its settings; asked to, it is
    // also disposed of.
    if (m_unit) m_unit->uninitialize();
    if (disposeUnit) m_unit.reset();
    m_bInitialized.store(false);
}

bool RemoteIO::resetSession(bool disposeUnit)
{
    bool ok;
    {
        // The lock covers everything from the stop to the start, so two resets cannot interleave
        // their steps.
        std::lock_guard lock(m_resetMutex);
        stopSession(true);
        uninitializeSession(disposeUnit);
        ok = initializeSessionWithSampleRate(kSessionSampleRate);
        // Skipped after a failed set-up: startSession would only wait its full 2 s for a flag that
        // this thread has just left false.
        if (ok) ok = startSession(true);
    }
    if (UIDevicePlatform::isPhone()) checkMonitorState();
    return ok;
}

void RemoteIO::checkMonitorState()
{
    // Only ever switches monitoring on; with the host's monitor off, the engine's setting is left
    // as it is.
    if (m_pHost != nullptr && m_pHost->isMonitorOn()) m_engine.setMonitor(true);
}

audio::Status RemoteIO::toggleInterAppPlay()
{
    // There is no inter-app host here: this and the similar calls below report that and change
    // nothing.
    return audio::kErrNoHost;
}

audio::Status RemoteIO::toggleInterAppRecord()
{
    return audio::kErrNoHost;
}

audio::Status RemoteIO::toggleInterAppRewind()
{
    return audio::kErrNoHost;
}

audio::Status RemoteIO::launchInterAppHost()
{
    return audio::kErrNoHost;
}

const void* RemoteIO::interAppHostIcon()
{
    return nullptr;
}

void RemoteIO::serviceMainThread()
{
    m_sampler.postPendingNotifications();
    m_session.poll();
    if (++m_iServiceTicks >= kRouteCheckTicks) {
        m_iServiceTicks = 0;
        m_session.checkRoute();
    }
    // The exchange stands first, so a request is taken even when the tries are used up and does
    // not stay pending for later ticks.
    if (m_bBufferDurationRequest.exchange(false) &&
        bufferLengthChangeTriesCount < kMaxBufferLengthChangeTries) {
        ++bufferLengthChangeTriesCount;
        m_session.setPreferredIOBufferDuration(static_cast<double>(m_iPreferredFrames.load()) *
                                               m_fSecondsPerFrame);
    }
    // Taking the status resets it, so one failure is reported once. If several are stored between
    // two ticks, only the last is seen.
    const audio::Status failed = m_failedInputStatus.exchange(audio::kNoErr);
    if (failed != audio::kNoErr) OSStatusHelper::OSStatusAssert(failed);
}

void RemoteIO::scheduleServiceTimer()
{
    // An id of 0 means no timer is scheduled, so a repeated call does not add a second pair.
    if (m_uServiceTimer != 0) return;
    auto& loop = foundation::RunLoop::main();
    m_uServiceTimer = loop.scheduleTimer(
        kServiceInterval, true, [this] { serviceMainThread(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
    if (!m_session.device().isNull())
        m_uHardwareTimer = loop.scheduleTimer(
            kHardwareWatchInterval, true,
            [this] {
                auto& main = foundation::RunLoop::main();
                if (!main.isResting()) return; // the service tick looks already
                // What the change's notifications set going is looked at by the screens' polls.
                const bool lost = m_session.poll();
                // Both checks must run each time: poll's result is kept in a variable and
                // checkRoute stands on the left of the ||. The other way round, a lost device
                // would skip the route check.
                if (m_session.checkRoute() || lost) main.markActive();
            },
            foundation::TimerMode::Common);
}

void RemoteIO::cancelServiceTimer()
{
    if (m_uServiceTimer == 0) return;
    foundation::RunLoop::main().invalidateTimer(m_uServiceTimer);
    foundation::RunLoop::main().invalidateTimer(m_uHardwareTimer);
    // Clearing the ids lets the next startSession schedule the timers anew.
    m_uServiceTimer = 0;
    m_uHardwareTimer = 0;
}
