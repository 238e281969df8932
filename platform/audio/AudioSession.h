#pragma once
// The audio session: what the program wants of the sound system (category, preferred rate and IO buffer
// duration), whether it is active, the current route and its output latency, the record permission, and
// the device that the IO unit opens. Device loss becomes an interruption and a changed route a route
// change, both posted on the default notification centre from the main thread (poll, checkRoute).
//
// Main thread, except deviceLost.
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace audio {

enum class SessionCategory { Ambient, Playback, PlayAndRecord };
enum SessionCategoryOption : unsigned {
    kOptionMixWithOthers = 1u,
    kOptionDefaultToSpeaker = 2u,
    kOptionAllowBluetooth = 4u,
};

// userInfo {"type": 1 when the interruption began (the device is gone), 0 when it ended (it is back)}.
inline constexpr const char* kInterruptionNotification = "DVAudioSessionInterruptionNotification";
inline constexpr const char* kInterruptionTypeKey = "type";
// userInfo {"reason": 1 a new device became available, 2 the old device became unavailable, 3 other}.
inline constexpr const char* kRouteChangeNotification = "DVAudioSessionRouteChangeNotification";
inline constexpr const char* kRouteChangeReasonKey = "reason";
// Posted after a lost device is back: the stream and everything built on it are gone for good, so
// observers rebuild their audio objects and drop work that relied on the old ones. Main thread.
inline constexpr const char* kMediaServicesResetNotification = "DVAudioSessionMediaServicesResetNotification";

class AudioSession
{
public:
    // The process-wide session: the machine's sound system (PulseAudio, ALSA, then JACK, or only the one
    // the environment variable DRUMVALE_AUDIO_DEVICE names: "pulse", "alsa" or "jack"), or the clocked
    // null device when DRUMVALE_AUDIO_DEVICE is "null" or no sound device opens.
    static AudioSession& shared();

    // fallBackToNull: when the device offers no output or fails to open, use a clocked null device
    // instead (one log line says so).
    explicit AudioSession(std::unique_ptr<AudioDevice> device, bool fallBackToNull = false);
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    bool setCategory(SessionCategory category, unsigned options, std::string* error = nullptr);
    SessionCategory category() const { return m_category; }
    unsigned categoryOptions() const { return m_uOptions; }

    // 8,000 to 192,000 Hz; anything else fails with a description in *error.
    bool setPreferredSampleRate(double rate, std::string* error = nullptr);
    double preferredSampleRate() const { return m_dPreferredRate; }
    // 0.5 ms to 0.5 s.
    bool setPreferredIOBufferDuration(double seconds, std::string* error = nullptr);
    double preferredIOBufferDuration() const { return m_dPreferredDuration; }
    // The preferred duration in frames at the preferred rate (what the unit asks of the device).
    unsigned preferredPeriodFrames() const;

    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const { return m_bActive; }

    // The device's present route (also while it is open), or the route of the device the unit would open.
    RouteDescription currentRoute();
    bool isInputAvailable();
    // The running rate and period of the open device; the preferred ones before.
    double sampleRate() const;
    double IOBufferDuration() const;
    double outputLatency();
    // Recording from the input needs no permission on this system: always granted; the answer comes on
    // the main loop, as on systems that ask the user.
    bool recordPermissionGranted() const { return true; }
    void requestRecordPermission(std::function<void(bool granted)> done);

    // The device the IO unit runs. Opening may switch to the null device (see the constructor).
    Status openDevice(const DeviceConfig& config, DeviceCallback& callback);
    AudioDevice& device() { return *m_device; }

    // The device layer lost the device. any thread (also the render thread: raises a flag only)
    void deviceLost() noexcept;
    // Turns a lost device into an interruption (type 1) and, while interrupted, a device that is back into
    // its end (type 0) followed by a media-services reset. True when it posted something.
    bool poll();
    bool isInterrupted() const { return m_bInterrupted; }
    // Compares the device's route with the last one seen and posts a route change when it differs.
    bool checkRoute();

private:
    // The open device's description, or what the device would open (switching to the null device when
    // allowed and nothing is there).
    DeviceDescription describeDevice();
    void fallBack(const char* why);
    void post(const char* name, const char* key, int value);

    std::unique_ptr<AudioDevice> m_device;
    bool m_bFallBack;
    SessionCategory m_category = SessionCategory::Ambient;
    unsigned m_uOptions = 0;
    double m_dPreferredRate = 44100.0;
    double m_dPreferredDuration = 256.0 / 44100.0;
    bool m_bActive = false;
    bool m_bInterrupted = false;
    bool m_bRouteKnown = false;
    RouteDescription m_lastRoute;
    std::atomic<bool> m_bLostFlag{false};
};

} // namespace audio
