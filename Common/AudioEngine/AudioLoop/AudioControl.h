#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/IWaveRendererCallback.h"
#include "Common/AudioEngine/AudioLoop/LivePatternEvent.h"
#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/AudioCommandSender.h"
#include "Common/AudioEngine/GeneralClasses/CommandTextSlots.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"
#include "Common/AudioEngine/GeneralClasses/MixBeatMap.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"
#include "platform/link/ABLLink.h"
#include "platform/link/HostTime.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class StreamEngine;

struct AudioControlEraseEvent
{
    std::int32_t channel = 0;
    std::int32_t note = 0;
};

struct AudioControlRepeatEvent
{
    std::int32_t channel = 0;
    std::int32_t note = 0;
    std::int32_t count = 0;
};

// The render-side scheduler: drains the command ring, follows the tempo-sync timeline, keeps a pool of
// timed commands and places every note-on and note-off at its exact frame inside each buffer, pulls
// recorded audio for the groups, lets the voice engine render, and reports back through the event ring.
//
// Threads: the command operations, SetSwing, GetCurrMusicTime, GetAbsoluteMusicTime, IsGroupStreaming and
// GetEventMessages run on the main thread. BeginAudioCallback, UpdateLinkTiming, PullSamplesAudioCallback
// and PushSamples run on the render thread. While a mixdown owns the render path (after the render thread
// acknowledged kind 23), the mixdown thread calls IsReadyForPull and PullRenderSamples instead and the
// render callback only writes silence: the command ring has one consumer at a time.
class AudioControl : public IWaveRendererCallback
{
public:
    // The engine and stream engine are not owned; a null stream engine disables recorded audio.
    explicit AudioControl(AudioEngine& engine, StreamEngine* streams = nullptr);
    ~AudioControl() override;
    AudioControl(const AudioControl&) = delete;
    AudioControl& operator=(const AudioControl&) = delete;

    // ---- main thread: each builds one command and pushes it ----
    void StartPlayback();
    void StopPlayback();
    void SetNoteOn(const AudioCntrlNoteOnParams params);
    void SetNoteOff(const AudioCntrlNoteOnParams params);
    void SetNoteOff(const unsigned noteId, const MixMusicTime time);
    void ReleaseAllNotes(const int channel, const MixMusicTime time);
    void ReleaseLiveNotes(const int channel, const MixMusicTime time, bool releaseHeld);
    void ExtendCurrentLiveNotes(const int channel, const MixMusicTime time);
    void StartNoteErase(const AudioCntrlNoteOnParams params);
    void EndNoteErase(const AudioCntrlNoteOnParams params);
    void StartNoteRepeat(const AudioCntrlNoteOnParams params);
    void EndNoteRepeat(const AudioCntrlNoteOnParams params);
    void ChangeNoteRepeat(const AudioCntrlNoteOnParams params);
    void SetNextMusicStartTime(const MixMusicTime time);
    void MuteChannel(const int channel, const bool mute);
    void MuteGroup(const int group, const bool mute);
    void SetBPM(const float bpm, bool proposeToLink);
    void StartStreamRecording(unsigned streamId, const MixMusicTime start, unsigned channel,
                              unsigned zoneIndex, const MixMusicTime end);
    void StopStreamRecording(const MixMusicTime time, bool cancel);
    void StartStreamPlayback(unsigned streamId, unsigned group, const MixMusicTime start,
                             const MixMusicTime end, const MixSamplePos startFrame);
    void BeginExporting(const std::string path, const MixSamplePos length);
    void CancelExporting();
    void MarkSubmitRangeEnd(const MixMusicTime time);
    void SetNoteRepeatDownbeat(const MixMusicTime time);
    void SetOutputLatency(double seconds);
    // The output latency last set, in seconds (0 until one is set).
    double GetOutputLatency() const { return m_dOutputLatencySeconds.load(); }
    void SetRoutingConnected(bool connected);
    void SetSwing(MixMusicTime grid, float amount);
    void SetAbletonLinkRef(ABLLinkRef link);
    void SetRepeatGridAbsolute(bool absolute) { m_bRepeatGridAbsolute.store(absolute); }

    MixMusicTime GetCurrMusicTime() const;
    MixMusicTime GetAbsoluteMusicTime() const;
    bool IsGroupStreaming(unsigned group) const;
    bool IsRepeatRunning() const { return m_bRepeatRunning.load(); }
    bool IsClockRunning() const { return m_bClockRunning.load(); }
    // Pulls every waiting event into the vector; true when it is not empty afterwards. Also sends
    // commands that a full ring deferred.
    bool GetEventMessages(std::vector<AudioControlUIEvent>& events);
    // Sends commands that a full ring deferred, as far as the ring takes them; how many it sent.
    int SendDeferredCommands() { return m_sender.FlushDeferred(); }
    // Commands a full ring deferred, sent by the next GetEventMessages. Main thread
    std::size_t GetDeferredCommandCount() const { return m_sender.GetDeferredCount(); }
    // Reports wait for GetEventMessages. Any thread (exact on the render thread)
    bool HasWaitingEvents() const noexcept { return m_events.GetCount() != 0; }

    // Mixdown hand-over. After BeginExporting the render thread acknowledges kind 23 and from then on
    // leaves the command ring and the engine to the mixdown thread, which may start once
    // IsMixdownHandedOver() is true (GetExportRequest gives the path and length). The mixdown side calls
    // MixdownFinished() when done; the next render cycle reports event 4 and takes the engine back.
    bool IsMixdownHandedOver() const { return m_iMixdownState.load() == kMixdownOwned; }
    bool IsMixdownCancelled() const { return m_bMixdownCancel.load(); }
    void GetExportRequest(std::string& path, MixSamplePos& length) const;
    // On the mixdown's thread, as its last act: what the mixdown grew goes back to the live sizes.
    void MixdownFinished();

    // Lost commands and pool overflows, counted where they happen and read on the main thread. A mixdown
    // loses neither: its commands wait on the main thread for room in the ring, and its pool grows.
    std::uint32_t GetPoolOverflowCount() const { return m_uPoolOverflows.load(); }
    std::uint64_t GetDroppedCommandCount() const { return m_sender.GetDroppedCount(); }

    // ---- render thread ----
    void BeginAudioCallback(const AudioTimeStamp& timeStamp, unsigned frames, float secondsPerFrame) noexcept;
    void UpdateLinkTiming(const AudioTimeStamp& timeStamp, unsigned frames, float secondsPerFrame) noexcept;
    void PullSamplesAudioCallback(tStereo16bit* output, int frames) noexcept;
    void PushSamples(const tStereo16bit* input, int frames, bool gateOpen) noexcept;

    // ---- mixdown thread (IWaveRendererCallback) ----
    bool IsReadyForPull(int frames) override;
    void PullRenderSamples(short* buffer, int frames) override;

    MixSamplePos GetCurrentFramePosition() const { return m_iCurrentFrame.load(); }
    const MixBeatMap& GetBeatMap() const { return m_beatMap; } // render thread

private:
    static constexpr int kMixdownIdle = 0, kMixdownOwned = 1;

    void push(const AudioCommand& c);
    void ProcessCommandQueue() noexcept;
    void ProcessLinkRequests(std::uint64_t hostTimeAtOutput) noexcept;
    void ApplyCommand(const AudioCommand& c) noexcept;
    void AddCommandToCurrentPool(const AudioCommand& c) noexcept;
    void SpoolEventsToTime(int channel, MixMusicTime time, bool liveOnly, bool releaseHeld) noexcept;
    void EndRepeatSlots(int channel, int note, bool all) noexcept;

    // One function per command kind (AudioControlCommands.cpp); frame is the render position.
    void StartClock(std::int64_t frame) noexcept;
    void StopClock() noexcept;
    void EndNote(const AudioCommand& c) noexcept;
    void ReleaseNotes(const AudioCommand& c) noexcept;
    void ExtendLiveNotes(const AudioCommand& c) noexcept;
    void StartErase(const AudioCommand& c) noexcept;
    void EndErase(const AudioCommand& c) noexcept;
    void StartRepeat(const AudioCommand& c) noexcept;
    void EndRepeat(const AudioCommand& c) noexcept;
    void ChangeRepeat(const AudioCommand& c) noexcept;
    void SetMusicStartTime(const AudioCommand& c, std::int64_t frame) noexcept;
    void SetMute(const AudioCommand& c) noexcept;
    void SetTempo(const AudioCommand& c, std::int64_t frame) noexcept;
    void StartCapture(const AudioCommand& c) noexcept;
    void StopCapture(const AudioCommand& c) noexcept;
    void StopStreams(const AudioCommand& c) noexcept;
    void HandOverToMixdown(const AudioCommand& c) noexcept;

    // One block of PullSamples: where it starts and ends, and the swing its notes are played with.
    struct BlockWindow
    {
        std::int64_t frame;   // first frame of the block
        int frames;           // frames in the block
        std::int64_t endTime; // music time at the block's end
        MixMusicTime grid;
        float amount;
    };
    // The steps of one block, in order: group states from the mutes, the pool's stream, repeat and
    // note slots, the engine, the clock.
    void PullSamples(tStereo16bit* output, int frames) noexcept;
    void BeginBlock(AudioEngine::eGroupState (&states)[engine::kGroupCount]) noexcept;
    void PlayStreamSlot(AudioCommand& s, const BlockWindow& w,
                        AudioEngine::eGroupState (&states)[engine::kGroupCount]) noexcept;
    bool PlayRepeatSlot(AudioCommand& s, const BlockWindow& w) noexcept; // true while the repeat runs on
    void PlayNoteSlot(AudioCommand& s, const BlockWindow& w) noexcept;
    void AdvanceClock(std::int64_t nextFrame, bool repeatRunning) noexcept;
    bool DueInBlock(MixMusicTime time, const BlockWindow& w) const noexcept; // its frame is before the end
    void CreateNoteEvent(const AudioCommand& c, MixMusicTime time, bool on, int frames) noexcept;
    bool GrowNoteEvents() noexcept; // mixdown thread; false when memory ran out
    void SendUIEvent(const AudioCommand& c, bool on) noexcept;
    void PushEvent(const AudioControlUIEvent& e) noexcept;
    void FlushEventBacklog() noexcept;
    static int EventBacklogRoom(const AudioControlUIEvent& e) noexcept; // how many may wait before it
    MixMusicTime Now() const noexcept;
    bool InEraseList(int channel, int note) const noexcept;
    std::uint64_t HostTimeAtOutput(const AudioTimeStamp& ts, unsigned frames,
                                   float secondsPerFrame) const noexcept;

    AudioEngine& m_engine;
    StreamEngine* m_pStreams;

    std::atomic<std::int64_t> m_iCurrentFrame{0};
    std::atomic<std::int64_t> m_iCurrentMusicTime{0};
    MixBeatMap m_beatMap{0, 0, 120.0f};
    MixAtomicQueue<AudioCommand> m_commands;
    MixAtomicQueue<AudioControlUIEvent> m_events;
    AudioCommandSender m_sender{m_commands};
    // The timed commands: kLiveCommandPoolSize slots, which live play never outgrows (a command past them
    // is lost and counted). A mixdown, which runs off the device's render thread and must lose nothing,
    // adds slots as it needs them.
    std::vector<AudioCommand> m_pool;
    std::array<AudioCommand, engine::kMaxStreamRecordings> m_recordSlots{};
    std::int32_t m_iPoolCursor = -1;
    std::atomic<std::int64_t> m_swingGrid{engine::kSwingGrid};
    std::atomic<float> m_fSwingAmount{0.0f};
    std::atomic<bool> m_bClockRunning{true};
    std::vector<AudioControlEraseEvent> m_eraseList;
    std::vector<AudioControlRepeatEvent> m_repeatList;
    std::array<bool, engine::kChannelCount> m_aChannelMute{};
    std::vector<LivePatternEvent> m_noteEvents;
    std::array<float, engine::kMaxBufferFrames> m_scratchLeft{};
    std::array<float, engine::kMaxBufferFrames> m_scratchRight{};
    std::array<bool, engine::kGroupCount> m_aGroupMute{};
    std::array<std::atomic<bool>, engine::kGroupCount> m_aGroupStreaming{};
    MixMusicTime m_submitRangeEnd;
    bool m_bMixdownEngineSettled = false; // the mixdown thread's: the engine took every earlier setting
    std::atomic<bool> m_bStopPending{false};
    std::atomic<bool> m_bRepeatGridAbsolute{false};
    std::atomic<bool> m_bRepeatRunning{false};
    MixMusicTime m_noteRepeatDownbeat;
    bool m_bRoutingConnected = false;
    std::array<bool, engine::kGroupCount> m_aGroupStreamCleared{};
    double m_dHostTicksPerSecond;
    double m_dOutputLatencyTicks = 0.0;
    // The caller's side of the latency, as last set; the render thread keeps its own in ticks.
    std::atomic<double> m_dOutputLatencySeconds{0.0};
    double m_dLastLinkBeat = 0.0;
    // "None" for the pending tempo proposal and beat reset: the smallest positive normal double.
    static constexpr double kNone = 2.2250738585072014e-308;
    double m_dPendingTempo;
    double m_dPendingBeatReset;
    std::atomic<ABLLinkRef> m_link{nullptr};

    std::atomic<int> m_iMixdownState{kMixdownIdle};
    std::atomic<bool> m_bMixdownComplete{false};
    std::atomic<bool> m_bMixdownCancel{false};
    CommandTextSlots m_textSlots; // paths on their way to the render side
    char m_exportPath[engine::kMaxCommandTextBytes] = {};
    std::atomic<std::int64_t> m_exportLength{0};
    std::atomic<std::uint32_t> m_uPoolOverflows{0};
    std::uint32_t m_uReportedOverflows = 0; // main thread
    // Reports the event ring refused, oldest at the head, sent before any newer one (the event ring's
    // producer's: the render thread, or the mixdown thread while it owns the path). Reserved once and
    // never grown; a report past its room is lost, and when it was more than a light, counted and told
    // by the main thread.
    std::vector<AudioControlUIEvent> m_eventBacklog;
    std::size_t m_eventBacklogHead = 0;
    std::atomic<std::uint32_t> m_uLostEvents{0};
    std::uint32_t m_uReportedLostEvents = 0; // main thread
};
