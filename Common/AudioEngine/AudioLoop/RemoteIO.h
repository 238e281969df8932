#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"
#include "platform/audio/IOUnit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class AudioControl;
class AudioEngine;
class SamplerEngine;

namespace audio {
class AudioSession;
}
namespace routing {
class SenderPort;
}

// What the device set-up reads and writes of the live sound setup, the session facade and the application
// shell. The session implements it; without one the set-up touches none of them. Main thread.
class RemoteIOHost
{
public:
    virtual ~RemoteIOHost() = default;
    // The live sound setup's input state (1 no input, 2 built-in microphone, 3 line-in, 4 Bluetooth).
    virtual int getMicState() = 0;
    virtual void setMicState(int state) = 0;
    virtual void setMicrophoneAvailable(bool available) = 0;
    virtual void setSessionRestartNeeded(bool needed) = 0;
    // Applies the current effect of both effect slots again, keeping the project's changed state.
    virtual void reapplyEffectSlots() = 0;
    // The headphone-monitoring switch of the audio-input page.
    virtual bool isMonitorOn() = 0;
};

// Owns the device audio: the audio session and one input/output unit running 16-bit interleaved stereo at
// 44,100 Hz. Its two callbacks are the render thread: the input callback captures the input (sampler,
// monitoring, stream recording), the render callback runs the engine and feeds the routing sender port.
//
// Threads: set-up, start, stop, reset and the setters run on the main thread (a reset may also come from
// another thread; resets are serialised by a mutex the callbacks never take). recordingCallback and
// playbackCallback run on the render thread. Whatever the callbacks would ask of the session or post is
// raised as a flag and done by serviceMainThread on the main loop.
class RemoteIO
{
public:
    static constexpr int kMaxBufferLengthChangeTries = 40;
    static constexpr int kSessionSampleRate = 44100;
    static constexpr int kMicStateNoInput = 1;
    static constexpr int kMicStateBluetooth = 4;

    // The process-wide object on the shared session, the engine and the sampler.
    static RemoteIO& get();

    // Sets the session up (the result is isInitialized()).
    RemoteIO(audio::AudioSession& session, AudioEngine& engine, SamplerEngine& sampler,
             RemoteIOHost* host = nullptr);
    ~RemoteIO();
    RemoteIO(const RemoteIO&) = delete;
    RemoteIO& operator=(const RemoteIO&) = delete;

    void setAudioControl(AudioControl* control);
    void setHost(RemoteIOHost* host) { m_pHost = host; }
    // The routing sender port every rendered buffer goes to; null for none. Set while stopped.
    void setSenderPort(routing::SenderPort* port) { m_pSenderPort.store(port); }

    // Sets the session up at the rate; the result is also isInitialized() from then on.
    bool initializeSessionWithSampleRate(double rate);
    // False when the set-up never finished (after a bounded wait) or the device did not start.
    bool startSession(bool startUnit);
    void stopSession(bool stopUnit);
    bool resetSession(bool disposeUnit);
    void uninitializeSession(bool disposeUnit);
    void initializeAudio(float rate);
    static audio::StreamFormat audioFormat();
    void checkMonitorState();

    // Inter-app host controls. No system here hosts another program's audio unit: every call answers
    // "no host" (kErrNoHost) and does nothing; the icon is null.
    audio::Status toggleInterAppPlay();
    audio::Status toggleInterAppRecord();
    audio::Status toggleInterAppRewind();
    audio::Status launchInterAppHost();
    const void* interAppHostIcon();

    // Posts the sampler's notifications, turns device loss and return into session interruptions, checks
    // the route now and then, asks the session again for the buffer duration when the render callback saw
    // a longer period, and logs a failed input render. A main-loop timer calls it every 0.01 s while the
    // session runs; tests call it directly. Main thread
    void serviceMainThread();

    bool isInitialized() const { return m_bInitialized.load(); }
    bool isSessionRunning() const { return m_bSessionRunning.load(); }
    bool hasInput() const { return m_bHasInput.load(); }
    // While clear the input callback renders no input; while set the input reaches the sampler, the
    // monitoring and the recording path. Main thread.
    void setCaptureInput(bool on) { m_bCaptureInput.store(on, std::memory_order_relaxed); }
    bool isCapturingInput() const { return m_bCaptureInput.load(std::memory_order_relaxed); }
    int getPreferredFrames() const { return m_iPreferredFrames.load(); }
    float getSampleRate() const { return m_fSampleRate; }
    audio::AudioSession& session() { return m_session; }

    // ---- render thread ----
    static audio::Status recordingCallback(void* context, audio::RenderActionFlags* flags,
                                           const AudioTimeStamp& timeStamp, std::uint32_t bus,
                                           std::uint32_t frames, audio::AudioBufferList* data) noexcept;
    static audio::Status playbackCallback(void* context, audio::RenderActionFlags* flags,
                                          const AudioTimeStamp& timeStamp, std::uint32_t bus,
                                          std::uint32_t frames, audio::AudioBufferList* data) noexcept;

    static int bufferLengthChangeTriesCount;
    static float s_fCPUUsage;
    static float s_fCPUUsagePeak;

    std::atomic<bool> m_bStoppedByApp{false};
    std::atomic<bool> m_bCaptureInput{false};

private:
    audio::Status onInput(const AudioTimeStamp& timeStamp, std::uint32_t frames) noexcept;
    audio::Status onRender(audio::RenderActionFlags* flags, const AudioTimeStamp& timeStamp,
                           std::uint32_t frames, audio::AudioBufferList* data) noexcept;
    bool setUp(double rate);
    void scheduleServiceTimer();
    void cancelServiceTimer();

    std::mutex m_resetMutex;
    std::atomic<int> m_iCaptureFrames{0};
    std::atomic<int> m_iPreferredFrames{0};
    std::atomic<AudioControl*> m_pAudioControl{nullptr};
    std::atomic<bool> m_bSessionRunning{false};
    std::atomic<bool> m_bInitialized{false};
    std::atomic<bool> m_bHasInput{false};
    std::unique_ptr<audio::IOUnit> m_unit;
    audio::StreamFormat m_format;
    std::atomic<routing::SenderPort*> m_pSenderPort{nullptr};
    // The capture buffer holds the largest slice the unit delivers, so the input callback never grows it.
    std::array<tStereo16bit, audio::IOUnit::kMaxSliceFrames> m_capture{};
    float m_fSampleRate = 44100.0f;
    float m_fSecondsPerFrame = 1.0f / 44100.0f;

    audio::AudioSession& m_session;
    AudioEngine& m_engine;
    SamplerEngine& m_sampler;
    RemoteIOHost* m_pHost;
    std::atomic<bool> m_bBufferDurationRequest{false};
    std::atomic<audio::Status> m_failedInputStatus{audio::kNoErr};
    std::uint64_t m_uServiceTimer = 0;
    std::uint64_t m_uHardwareTimer = 0;
    int m_iServiceTicks = 0;
};
