#pragma once

#include "Common/AudioEngine/AudioLoop/LivePatternEvent.h"
#include "Common/AudioEngine/GeneralClasses/AudioFX.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class SampleData;

namespace KV::DSP {
class GaloisReverb;
}

namespace engine {
// The fade states of an effect slot, stepped at each control tick.
enum FadeState : std::int32_t {
    kFadeSteady = 0,
    kFadeOutForChange = 1, // fade out before another effect takes the slot
    kFadeApplyThenIn = 2,  // apply the slot's new effect settings, then fade in
    kFadeCountDown = 3,    // 3 and 4 count down to 2
    kFadeEnd = 5,          // the wet gain lands on its target
    kFadeOutForStop = 6,
    kFadeStopped = 7,
    kFadeToLevel = 8, // move to a new wet level
    kFadeIn = 9,
    kFadeWait = 10, // and above: count down with the feedback off while the line refills
};

// One main-thread change, applied on the render thread at the start of the next buffer.
struct AudioEngineCommand
{
    std::int32_t kind = 0;
    std::int32_t channel = 0;
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    float value[4] = {};
    bool flag = false;
    void* object = nullptr;
};

// An object the render thread is done with, for the main thread to free or release.
struct AudioEngineReturn
{
    std::int32_t kind = 0;
    void* object = nullptr;
};

} // namespace engine

// The voice engine: a fixed pool of voices playing sample zones on 73 channels into six 32-bit buses, two
// insert-effect slots and the output limiter. All sample arithmetic is fixed point; parameters change at
// control ticks every 1,323 frames and ramp linearly in between.
//
// Threads: process() and everything it calls run on the render thread (or the mixdown thread while it
// owns the render path; never both at once). The main-thread setters do not touch render state: each
// pushes a record into the engine's own command ring, which process() drains first. Objects the render
// thread no longer needs (old zone sets, released sample lists) travel back on a return ring and are
// freed or released on the main thread.
class AudioEngine
{
public:
    // One zone as the engine plays it: a plain copy of a sample slot's buffer pointers and settings.
    struct tSampleData
    {
        std::int16_t* leftBuffer = nullptr;
        std::int16_t* rightBuffer = nullptr;
        float sampleRate = 44100.0f;
        std::uint32_t length = 0; // frames the engine may read
        std::uint32_t sampleStart = 0;
        std::uint32_t sampleEnd = 0;
        std::uint32_t loopStart = 0;
        float loopLength = 0.0f; // frames; 0: no loop
        float pitch = 60.0f;
        std::uint16_t velMin = 1;
        std::uint16_t velMax = 127;
        std::uint16_t rootKey = 60;
        std::uint16_t noteMin = 0;
        std::uint16_t noteMax = 127;
        bool oneshot = true;

        // Copies the buffers and settings of a slot; `frames` is the playable length.
        static tSampleData fromSampleData(const SampleData& slot, std::uint32_t frames);
        // Brings every value into the range the voices can play, whatever its source (files, documents,
        // the interface): reads stay inside the buffer, the loop inside the zone, keys and velocities
        // within 0..127 with min <= max, rate and pitch finite and positive. Main thread.
        void clampToValidRanges();
    };

    enum eGroupState : std::int32_t { kGroupNormal = 0, kGroupStreaming = 1, kGroupMuted = 2 };

    static AudioEngine& get();

    // Tests and the offline renderer build their own engines; the application uses get().
    explicit AudioEngine(int maxVoices);
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // ---- render thread ----
    void process(const std::vector<LivePatternEvent>& events, tStereo16bit* output, int frames,
                 const eGroupState groupStates[engine::kGroupCount]) noexcept;
    void setBPM(float bpm) noexcept;
    void allSoundOff() noexcept;
    void clearFxBuffers() noexcept;
    // The group's recorded-audio buffers (1,024 floats each side) that the scheduler fills per buffer.
    float* groupStreamLeft(int group) noexcept
    {
        return m_groups[static_cast<std::size_t>(group)].left.data();
    }
    float* groupStreamRight(int group) noexcept
    {
        return m_groups[static_cast<std::size_t>(group)].right.data();
    }
    // Input frames of this cycle, from the input callback; cleared after each render.
    void setInput(const tStereo16bit* input, int frames) noexcept;
    void midiNoteOn(int channel, int note, int velocity, int noteId) noexcept;
    void midiNoteOff(int channel, int note, int noteId) noexcept;

    // ---- main thread (called before the audio runs) ----
    void initializeAudio();
    void setSampleRate(float rate);
    void setMaxVoices(int maxVoices);

    // ---- main thread: sent through the engine command ring ----
    void setChannelVolume(int channel, float volume);
    void setChannelVolumeGroup(int channel, float volume);
    void setChannelPan(int channel, float pan);
    void setChannelPitch(int channel, float semitones);
    void setChannelGlide(int channel, float t);
    void setChannelChokegroup(int channel, bool choke);
    void setChannelMono(int channel, bool mono);
    void setChannelLegato(int channel, bool legato);
    void setChannelOneshot(int channel, bool oneshot);
    // Hands the engine an immutable copy of the zones; marks the channel's samples valid.
    void setChannelSample(int channel, const std::vector<tSampleData>* zones);
    // Marks the samples invalid and ends the channel's voices; each slot gets its final release once no
    // voice of the channel plays any more.
    void stopChannelSound(int channel, const std::vector<SampleData*>& samples);
    void stopAllVoices(int channel);
    void setFXMuteForChannelAndPad(bool mute, unsigned slot, int channel);
    void setFX(Audio::eFX fx, unsigned slot);
    void setFXValueX(float x, unsigned slot);
    void setFXValueY(float y, unsigned slot, bool unused);
    void setFXValueS(float s, unsigned slot);
    void stopCurrentFXOfChannel(unsigned slot);
    // The effect settings the slot applies when a change of effect has faded out: the main thread
    // publishes them with a generation number; the slot reports the generation it applied.
    void publishFXSettings(unsigned slot, std::uint32_t generation, Audio::eFX fx, float mix, float x,
                           float y);
    void setMonitor(bool on);
    void setMonitorGroup(int group);
    bool isMonitorOn() const { return m_bMonitor.load(); }
    int getMonitorGroup() const { return m_iMonitorGroup.load(); }
    void setRunning(bool running) { m_bRunning.store(running); }

    // Frees zone copies and gives final releases that the render thread handed back, and sends commands
    // that a full ring held back. The session's run loop calls it on every tick. Main thread.
    void collectReturnedObjects();
    std::size_t getBackloggedCommandCount();
    // The mixdown thread, while it owns the engine: applies what has been sent so far and tells whether
    // anything still waits behind a full ring. A mixdown starts once nothing does, so that its first
    // block begins from every setting sent before it (a project load sends more than the ring holds).
    bool settleCommands() noexcept;
    // Then, before the mixdown's first block: no voice sounds, the effect lines are empty, fades and
    // ramps are at their ends and every free-running sweep, line position and control tick starts as in
    // a fresh engine, so that what was played before the mixdown leaves no trace in it.
    void resetForMixdown() noexcept;

    // ---- any thread: snapshots published after every buffer ----
    int getNumVoicesActive(int group) const;
    int getPeakVoiceCount();
    std::int32_t getGroupPeak(int group) const;
    std::uint32_t getFXAppliedGeneration(unsigned slot) const;
    // The output limiter's gain reduction of the left (0) or right (1) side after the latest buffer, on a
    // scale of 2^31; 0 while the limiter lets everything through.
    std::int32_t getLimiterGainReduction(int side) const
    {
        return m_aPublishedLimiter[side == 1 ? 1 : 0].load(std::memory_order_relaxed);
    }
    std::uint32_t getFrameCounter() const { return m_uFrameCounter.load(std::memory_order_relaxed); }
    int getMaxVoices() const { return m_iMaxVoices; }

    std::atomic<std::int32_t> m_iKeysDown{0};
    std::atomic<bool> m_bKeyReleased{false};

private:
    struct ZoneSet;
    struct SampleList;
    using EngineCommand = engine::AudioEngineCommand;
    using ReturnedObject = engine::AudioEngineReturn;

    struct Channel
    {
        bool samplesValid = true;
        float volume = 0.5f, groupVolume = 0.5f, pan = 0.5f;
        float send1 = 1.0f, send2 = 1.0f;
        float gains[6] = {};
        float pitch = 0.0f;
        bool choke = false, mono = false, legato = false;
        float glideRate = 4.0f;
        bool oneshot = true;
        std::int32_t group = 0;
        std::int32_t heldVoices = 0;
        std::int32_t voiceCount = 0; // voices in use on the channel
        std::array<SampleList*, engine::kMaxDeferredListsPerChannel> deferred{};
        int deferredCount = 0;
        const ZoneSet* zones = nullptr;
    };

    struct Voice
    {
        Pos20_12 position = 0;
        Pos20_12 end = 0;
        GainQ31 gain[6] = {};
        float semitoneOffset = 0.0f;
        float rateRatio = 1.0f;
        Step20_12 step = 0, targetStep = 0;
        std::int32_t glideMultiplier = 1 << 30;
        Pos20_12 loopEnd = ~Pos20_12{0};
        Pos20_12 loopLength = 0;
        const std::int16_t* left = nullptr;
        const std::int16_t* right = nullptr;
        GainQ31 channelGain[6] = {};
        std::int32_t delta[6] = {};
        std::int32_t velocityGain = 0;
        std::int32_t releaseCounter = 0;
        bool finished = false; // reached its end inside the current stretch of frames
    };

    struct VoiceEntry
    {
        bool inUse = false;
        std::int32_t channel = -1, note = -1, velocity = -1, noteId = -1;
        std::int32_t age = 0;
        bool held = false;
    };

    struct GlideEntry
    {
        bool used = false;
        std::int32_t channel = -1, note = -1, velocity = -1, noteId = -1;
    };

    struct GroupStream
    {
        std::array<float, engine::kMaxBufferFrames> left{};
        std::array<float, engine::kMaxBufferFrames> right{};
        std::int32_t target[6] = {};
        std::int32_t delta[6] = {};
        std::int32_t current[6] = {};
        std::int32_t peak = 0;
    };

    struct FXSnapshot
    {
        std::uint32_t generation = 0;
        std::int32_t fx = 0;
        float mix = 0.0f, x = 0.5f, y = 0.5f;
    };

    struct FXSlot
    {
        bool active = false;
        std::int32_t fx = 0;
        std::int32_t fadeState = engine::kFadeSteady;
        GainQ31 targetWet = 0;
        std::int32_t wetDelta = 0;
        GainQ31 wet = 0;
        GainQ31 wetEnd = 0; // where the running wet ramp stops

        std::int32_t* line = nullptr; // interleaved stereo, engine::kDelayLineFrames frames
        std::uint32_t writeIndex = 0;
        // How many of the frames last written to the line were zero, at most the line's length; when it
        // covers the part the effect reads, silence in gives silence out and the effect is not run.
        std::uint32_t silentLineFrames = 0;
        // The line holds only zeros, as the last clear left it: nothing has run over it since, so the next
        // clear has nothing to write (the engine starts with its lines untouched, fresh from the system).
        bool lineCleared = false;
        std::int32_t modDelay[2] = {};
        std::int32_t modDelta[2] = {};
        std::int32_t modEnd[2] = {}; // where the running modulation ramps stop
        std::int32_t lfoPhase = 0, lfoIncrement = 0, lfoCentre = 0;
        std::int32_t lfoAmplitude = 0; // carries a sign: it flips each time the phase wraps
        float chorusBaseTime = 0.0f, chorusDepthFactor = 0.0f;
        std::int32_t lofiPhase[2] = {0, (1 << 30) - 1};
        std::int32_t lofiStep = 0;
        std::int32_t lofiHeld[2] = {};
        std::int32_t lofiQ = 0, lofiM = 0;
        std::int32_t band[2] = {}, low[2] = {};
        std::int32_t filterF = 0, filterQ = 0;
        std::int32_t delayCurrent = 0, delayNext = 0, delayTarget = 0;
        std::int32_t crossfadePos = 0, crossfadeStep = 0;
        GainQ31 feedbackGain = 0;
        float feedbackExponent = 0.0f;
        float delayMultiplier = 1.0f;
        float s = 0.0f; // the mix, for the dry reduction
        float x = 0.5f, y = 0.5f;
        FXSnapshot snapshot;
        std::atomic<std::uint32_t> appliedGeneration{0};
    };

    // command ring plumbing
    void pushCommand(const EngineCommand& c);
    void flushBacklogLocked();
    static void discardCommand(const EngineCommand& c);
    void drainCommands() noexcept;
    void applyCommand(const EngineCommand& c) noexcept;
    void returnObject(int kind, void* object) noexcept;
    void flushPendingReturns() noexcept;

    // voices (render thread)
    void updateChannelVolumes(int channel) noexcept;
    void updateAllChannelVolumes() noexcept;
    int midiAllocateVoice(int channel, int note, int velocity, int noteId) noexcept;
    bool hasZoneFor(const Channel& ch, int note, int velocity) const noexcept;
    void voiceOn(int voice, int channel, int note, int velocity) noexcept;
    void voiceGlide(int voice, int channel, int note, int velocity) noexcept;
    void releaseVoice(int voice) noexcept;
    void deactivateVoice(int voice) noexcept;
    void swapVoices(int a, int b) noexcept;
    void ageAll() noexcept;
    void applyStopAllVoices(int channel) noexcept;
    void applyStopChannelSound(int channel, SampleList* list) noexcept;
    void releaseDeferredIfIdle(int channel) noexcept;
    void forgetGlide(int channel, int note) noexcept;
    void compactGlideMemory() noexcept;
    Step20_12 computeStep(const Voice& v, int note) const noexcept;
    void controlTick() noexcept;
    void renderFrames(int start, int count, const eGroupState* groupStates) noexcept;
    void renderVoice(Voice& v, int start, int end, int group, bool muted) noexcept;
    void processVoices(const std::vector<LivePatternEvent>& events, int frames,
                       const eGroupState* groupStates) noexcept;
    void publishStats() noexcept;

    // effects and limiter (render thread), AudioEngineFX.cpp
    void initEffects();
    void teardownEffects();
    void applyFX(unsigned slot, std::int32_t fx) noexcept;
    void applyFXValueX(float x, unsigned slot) noexcept;
    void applyFXValueY(float y, unsigned slot) noexcept;
    void applyFXValueS(float s, unsigned slot) noexcept;
    void applyStopCurrentFX(unsigned slot) noexcept;
    void applySnapshot(unsigned slot) noexcept;
    void perEffectWait(FXSlot& slot) noexcept;
    void recomputeFeedback(FXSlot& slot) noexcept;
    void processEffectsControlRate() noexcept;
    void processEffects(int frames) noexcept;
    // False when the slot's output is silence it did not have to compute (m_fxOut is zero).
    bool runEffect(unsigned slot, int frames) noexcept;
    // Each effect over one buffer, from the slot's input bus into m_fxOut (render thread). The line
    // effects return the line's write position after the buffer.
    using BusFrames = std::array<std::int32_t, engine::kMaxBufferFrames>;
    std::uint32_t runDelay(FXSlot& slot, const BusFrames& inL, const BusFrames& inR, int frames) noexcept;
    std::uint32_t runFlanger(FXSlot& slot, const BusFrames& inL, const BusFrames& inR, int frames) noexcept;
    void runLofi(FXSlot& slot, const BusFrames& inL, const BusFrames& inR, int frames) noexcept;
    void runFilter(FXSlot& slot, const BusFrames& inL, const BusFrames& inR, int frames) noexcept;
    void runReverb(unsigned slot, const BusFrames& inL, const BusFrames& inR, int frames) noexcept;
    void processLimiter(tStereo16bit* output, int frames) noexcept;

    static constexpr int kDryL = 0, kDryR = 1, kFx1L = 2, kFx1R = 3, kFx2L = 4, kFx2R = 5;

    std::atomic<bool> m_bRunning{true};
    float m_fSampleRate = 44100.0f;
    float m_fInvSampleRate = 1.0f / 44100.0f;
    float m_fControlPeriod = 1323.0f / 44100.0f;
    int m_iMaxVoices = 60;
    std::array<Channel, engine::kChannelCount> m_channels{};
    float m_fFXS[2] = {};
    float m_fDelayMultiplier = 1.0f;
    float m_fFramesPer32nd = 2756.25f;
    std::atomic<std::uint32_t> m_uFrameCounter{0};
    const tStereo16bit* m_pInput = nullptr;
    int m_iInputFrames = 0;
    std::atomic<bool> m_bMonitor{false};
    std::atomic<std::int32_t> m_iMonitorGroup{0};
    std::int32_t m_iLimiterLeft = 0, m_iLimiterRight = 0;
    int m_iActiveVoices = 0;
    int m_iControlCountdown = 0;
    std::array<std::array<std::int32_t, engine::kMaxBufferFrames>, 6> m_bus{};
    std::array<std::int32_t, engine::kMaxBufferFrames> m_voiceLeft{}; // one voice's interpolated frames
    std::array<std::int32_t, engine::kMaxBufferFrames> m_voiceRight{};
    std::array<float, engine::kMaxBufferFrames> m_reverbIn[2]{};
    std::array<float, engine::kMaxBufferFrames> m_reverbOut[2]{};
    std::array<std::int32_t, engine::kMaxBufferFrames> m_fxOut[2]{};
    std::array<GroupStream, engine::kGroupCount> m_groups{};
    FXSlot m_slots[2];
    struct FreeLines
    {
        void operator()(std::int32_t* p) const noexcept { std::free(p); }
    };
    // From calloc, which hands out a large block fresh from the system without writing it: the pages of a
    // line no effect writes are never mapped.
    std::unique_ptr<std::int32_t[], FreeLines> m_delayLines;
    std::unique_ptr<KV::DSP::GaloisReverb> m_reverb[2];
    std::array<Voice, engine::kVoiceCapacity> m_voices{};
    std::array<VoiceEntry, engine::kVoiceCapacity> m_table{};
    std::array<GlideEntry, engine::kVoiceCapacity> m_glide{};
    std::int32_t m_iGroupPeakLocal[engine::kGroupCount] = {};

    // published snapshots
    std::atomic<std::int32_t> m_aGroupPeak[engine::kGroupCount] = {};
    std::atomic<std::int32_t> m_iPublishedVoices{0};
    std::array<std::atomic<std::int32_t>, 2> m_aPublishedLimiter{};
    std::atomic<std::int32_t> m_aGroupChannelsWithVoices[engine::kGroupCount] = {};
    std::atomic<std::int32_t> m_iPeakVoiceCount{0};

    // rings
    MixAtomicQueue<EngineCommand> m_commands;
    MixAtomicQueue<ReturnedObject> m_returns;
    // Serialises main-thread and loader-thread producers; never taken on the render thread.
    std::mutex m_producerMutex;
    // Commands a full ring could not take yet, in order (producer side).
    std::deque<EngineCommand> m_backlog;
    std::atomic<std::size_t> m_uBacklogged{0}; // m_backlog's size, for the mixdown thread
    static constexpr int kPendingReturnCapacity = 256;
    std::array<std::pair<int, void*>, kPendingReturnCapacity> m_pendingReturns{};
    int m_iPendingReturns = 0;
};
