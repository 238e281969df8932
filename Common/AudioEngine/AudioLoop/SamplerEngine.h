#pragma once

#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Processes the captured input inside the input callback: threshold sampling (arm, capture up to four
// seconds of mono input once the input crosses a threshold, stop after half a second of quiet, then trim,
// normalise, fade and save on request) and the recorder gate (gates the live input in place, closing to
// -30 dB while it stays under a threshold). It also keeps the peaks the input meters show.
//
// Threads: samplerProcess runs on the render thread (the input callback). The setters, the meters,
// samplingEnded and postPendingNotifications run on the main thread. The two notifications are raised as
// flags on the render thread and posted by postPendingNotifications on the main loop.
class SamplerEngine
{
public:
    enum eSamplerMode : std::int32_t { kModeOff = 0, kModeThreshold = 1, kModeRecorderGate = 2 };
    enum eSamplingState : std::int32_t {
        kStateIdle = 0,
        kStateArmed = 1,
        kStateCapturing = 2,
        kStateEnded = 3
    };

    // Posted by postPendingNotifications (nil object).
    static constexpr const char* kDidStartRecordNotification = "DVSamplerDidStartRecord";
    static constexpr const char* kRecordTimeoutNotification = "DVSamplerRecordTimeout";

    static constexpr std::uint32_t kCaptureSamples = 176400; // 4 s of mono input at 44,100 Hz
    static constexpr float kGateFloor = 0.031622775f;        // -30 dB

    static SamplerEngine& get();

    // Tests build their own (it is large: keep it off the stack).
    SamplerEngine();
    SamplerEngine(const SamplerEngine&) = delete;
    SamplerEngine& operator=(const SamplerEngine&) = delete;

    // ---- main thread ----
    void setSampleRate(float rate);
    void setMode(eSamplerMode mode);
    eSamplerMode getMode() const { return m_eMode.load(std::memory_order_relaxed); }
    void setSamplingState(eSamplingState state);
    eSamplingState getSamplingState() const { return m_eState.load(std::memory_order_acquire); }
    void setSamplingThreshold(float p);
    void setRecordingThreshold(float p);
    std::uint32_t getSamplingThreshold() const { return m_uSamplingThreshold.load(); }
    std::uint32_t getRecordingThreshold() const { return m_uRecorderThreshold.load(); }
    float getSamplingInputLevel();
    float getRecordingInputLevel();
    bool getIsGateCurrentOpen() const { return !m_bGateClosed.load(std::memory_order_relaxed); }
    // Trims, normalises and fades the capture and writes it as a mono WAV file. False when nothing was
    // captured or the write failed.
    bool samplingEnded(const std::string& path);
    // Posts "DVSamplerDidStartRecord" and "DVSamplerRecordTimeout" (nil object) when the render thread
    // raised them since the last call. True when it posted something.
    bool postPendingNotifications();
    std::uint32_t getCapturedCount() const { return m_uCount.load(std::memory_order_acquire); }

    // ---- render thread ----
    bool samplerProcess(tStereo16bit* frames, unsigned count) noexcept;

private:
    void processThreshold(const tStereo16bit* frames, unsigned count) noexcept;
    bool processGate(tStereo16bit* frames, unsigned count) noexcept;
    static float meterLevel(std::atomic<std::uint32_t>& peak);
    void waitForBufferInProgress() const;

    std::atomic<eSamplerMode> m_eMode{kModeOff};
    float m_fSampleRate = 44100.0f;
    std::atomic<eSamplingState> m_eState{kStateIdle};
    std::uint32_t m_uReleaseFrames = 0;
    std::uint32_t m_uTailFrames = 0;
    std::uint32_t m_uFadeOutFrames = 0;
    std::uint32_t m_uFadeInFrames = 0;
    std::atomic<std::uint32_t> m_uSamplingPeak{1};
    std::atomic<std::uint32_t> m_uSamplingThreshold{3276};
    std::atomic<std::uint32_t> m_uCount{0};
    std::uint32_t m_uCapturedMax = 0;
    std::uint32_t m_uQuietRun = 0;
    std::array<std::int16_t, kCaptureSamples> m_capture{};
    std::atomic<std::uint32_t> m_uRecorderThreshold{10813};
    std::atomic<std::uint32_t> m_uRecordingPeak{0};
    float m_fAttack = 0.0f;
    float m_fRelease = 0.0f;
    float m_fEnvelope = 0.0f;
    float m_fClosingGain = 0.0f;
    std::atomic<float> m_fCloseStep{0.0f};
    float m_fGateGain = 0.0f;
    float m_fOpenStep = 0.0f;
    std::uint32_t m_uHoldFrames = 0;
    std::uint32_t m_uHoldCounter = 0;
    std::atomic<bool> m_bGateClosed{false};
    // A gate reset asked by setMode(2), done by the render thread before its next buffer.
    std::atomic<bool> m_bGateResetPending{false};
    // Odd while samplerProcess runs: samplingEnded waits for the buffer in progress before it reads.
    std::atomic<std::uint32_t> m_uProcessSequence{0};
    std::atomic<bool> m_bPendingStart{false};
    std::atomic<bool> m_bPendingTimeout{false};
};
