#include "platform/audio/AudioSession.h"

#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/RtAudioDevice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace audio {

namespace {

std::unique_ptr<AudioDevice> clockedNull()
{
    NullDeviceOptions options;
    options.mode = NullDeviceOptions::Mode::Clocked;
    // Nobody hears this device: two periods a wake-up halve what its thread costs an idle program, and
    // the engine still sees every period with the time it was due.
    options.periodsPerWake = 2;
    // While the program rests with the engine silent, a wake-up every 0.74 s (at 256 frames): the end of
    // the rest wakes the thread at once.
    options.restingPeriodsPerWake = 128;
    // DRUMVALE_NULL_INPUT=bursts: a test signal to record from where no microphone exists.
    const char* input = std::getenv("DRUMVALE_NULL_INPUT");
    options.inputBursts = input != nullptr && std::strcmp(input, "bursts") == 0;
    return std::make_unique<NullAudioDevice>(options);
}

void setError(std::string* error, const char* text)
{
    if (error != nullptr) *error = text;
}

} // namespace

AudioSession& AudioSession::shared()
{
    static AudioSession session = [] {
        const char* choice = std::getenv("DRUMVALE_AUDIO_DEVICE");
        if (choice == nullptr || *choice == '\0')
            return AudioSession(std::make_unique<RtAudioDevice>(), true);
        if (std::strcmp(choice, "null") == 0) return AudioSession(clockedNull(), false);
        const std::optional<RtAudioDevice::System> system = RtAudioDevice::systemNamed(choice);
        if (!system)
            foundation::logMessage("DRUMVALE_AUDIO_DEVICE=%s is none of null, pulse, alsa, jack: trying "
                                   "pulse, alsa and jack in turn",
                                   choice);
        return AudioSession(std::make_unique<RtAudioDevice>(system), true);
    }();
    return session;
}

AudioSession::AudioSession(std::unique_ptr<AudioDevice> device, bool fallBackToNull)
    : m_device(device ? std::move(device) : clockedNull()), m_bFallBack(fallBackToNull)
{
    // deviceLost reaches the main loop from the device's thread: the loop is made here, on this thread,
    // since the first thread to ask for it counts as the main thread.
    foundation::RunLoop::main();
}

AudioSession::~AudioSession()
{
    if (m_device) m_device->close();
}

bool AudioSession::setCategory(SessionCategory category, unsigned options, std::string* error)
{
    if ((options & ~(kOptionMixWithOthers | kOptionDefaultToSpeaker | kOptionAllowBluetooth)) != 0u) {
        setError(error, "Unknown audio session category option");
        return false;
    }
    if ((options & kOptionDefaultToSpeaker) != 0u && category != SessionCategory::PlayAndRecord) {
        setError(error, "Default-to-speaker needs the play-and-record category");
        return false;
    }
    m_category = category;
    m_uOptions = options;
    return true;
}

bool AudioSession::setPreferredSampleRate(double rate, std::string* error)
{
    if (!(rate >= 8000.0 && rate <= 192000.0)) {
        setError(error, "Sample rate out of range (8000 to 192000 Hz)");
        return false;
    }
    m_dPreferredRate = rate;
    return true;
}

bool AudioSession::setPreferredIOBufferDuration(double seconds, std::string* error)
{
    if (!(seconds >= 0.0005 && seconds <= 0.5)) {
        setError(error, "IO buffer duration out of range (0.5 ms to 0.5 s)");
        return false;
    }
    m_dPreferredDuration = seconds;
    return true;
}

unsigned AudioSession::preferredPeriodFrames() const
{
    return static_cast<unsigned>(std::lround(std::max(1.0, m_dPreferredDuration * m_dPreferredRate)));
}

bool AudioSession::setActive(bool active, std::string* error)
{
    if (active && m_bInterrupted) {
        setError(error, "The audio device is gone");
        return false;
    }
    m_bActive = active;
    return true;
}

DeviceDescription AudioSession::describeDevice()
{
    if (m_device->isOpen()) return m_device->description();
    DeviceDescription d = m_device->probe();
    if (d.route.outputs.empty() && m_bFallBack) {
        fallBack("no sound device found");
        d = m_device->probe();
    }
    return d;
}

RouteDescription AudioSession::currentRoute()
{
    // An open device keeps the description it opened with, while the route may have changed since (a
    // headset plugged in): route-change handlers must read the route as it is now, as checkRoute does.
    if (m_device->isOpen()) return m_device->probe().route;
    return describeDevice().route;
}

bool AudioSession::isInputAvailable()
{
    return describeDevice().hasInput;
}

double AudioSession::sampleRate() const
{
    return m_device->isOpen() ? m_device->description().sampleRate : m_dPreferredRate;
}

double AudioSession::IOBufferDuration() const
{
    if (!m_device->isOpen()) return m_dPreferredDuration;
    const DeviceDescription d = m_device->description();
    return d.sampleRate > 0.0 ? static_cast<double>(d.periodFrames) / d.sampleRate : 0.0;
}

double AudioSession::outputLatency()
{
    if (m_device->isOpen()) return m_device->description().outputLatencySeconds;
    return m_device->probe().outputLatencySeconds;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> done)
{
    if (!done) return;
    foundation::RunLoop::main().post([done = std::move(done)] { done(true); });
}

Status AudioSession::openDevice(const DeviceConfig& config, DeviceCallback& callback)
{
    Status status = m_device->open(config, callback);
    if (status != kNoErr && m_bFallBack) {
        fallBack("the sound device did not open");
        status = m_device->open(config, callback);
    }
    if (status == kNoErr) {
        m_lastRoute = m_device->description().route;
        m_bRouteKnown = true;
    }
    return status;
}

void AudioSession::fallBack(const char* why)
{
    foundation::logMessage("Audio: %s; playing through the null device (no sound is heard)", why);
    m_device->close();
    m_device = clockedNull();
    m_bFallBack = false;
}

void AudioSession::post(const char* name, const char* key, int value)
{
    foundation::Dictionary info;
    info.set(key, value);
    foundation::NotificationCenter::defaultCenter().post(name, this, {}, std::move(info));
}

void AudioSession::deviceLost() noexcept
{
    m_bLostFlag.store(true, std::memory_order_release);
    // A resting main loop wakes for the poll that reports it (lock-free: the render thread may be here).
    foundation::RunLoop::main().markActive();
}

bool AudioSession::poll()
{
    if (m_bLostFlag.exchange(false, std::memory_order_acq_rel) && !m_bInterrupted) {
        m_bInterrupted = true;
        m_bActive = false;
        post(kInterruptionNotification, kInterruptionTypeKey, 1);
        return true;
    }
    if (m_bInterrupted && !m_device->isRunning() && !m_device->probe().route.outputs.empty()) {
        m_bInterrupted = false;
        post(kInterruptionNotification, kInterruptionTypeKey, 0);
        foundation::NotificationCenter::defaultCenter().post(kMediaServicesResetNotification, this);
        return true;
    }
    return false;
}

bool AudioSession::checkRoute()
{
    const RouteDescription route = m_device->probe().route;
    if (m_bRouteKnown && route == m_lastRoute) return false;
    const bool first = !m_bRouteKnown;
    const int reason =
        route.outputs.size() + route.inputs.size() >= m_lastRoute.outputs.size() + m_lastRoute.inputs.size()
            ? 1
            : 2;
    m_lastRoute = route;
    m_bRouteKnown = true;
    if (first) return false;
    post(kRouteChangeNotification, kRouteChangeReasonKey, reason);
    return true;
}

} // namespace audio
