#pragma once

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/MixdownRunner.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/AudioEngine/PatternClasses/SelectedRecords.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "platform/link/ABLLink.h"

class GroupInfo;

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace routing {
class Controller;
}
class CDInstrument;
class IDocumentSession;
class CDKit;
class CDSample;
namespace data {
class Context;
}

// How much deeper the next sequencer pass plans before the main thread does something slow.
enum kMIDIBufferStuffEvent : std::int32_t {
    kMIDIBufferStuffEventLight = 1, // switching groups, opening the browser or the velocity page
    kMIDIBufferStuffEventHeavy = 2, // menus, sound-pack screens, opening a project, resigning active
};

// One entry of the undo history: a snapshot of the song and the text the history list shows. Snapshots
// are immutable once made, so entries may share them. A snapshot is a full song value, but its patterns
// share their note chunks with the live song and the other snapshots until an edit changes them, so an
// entry costs about one song object plus the chunks its edit touched.
struct UndoProject
{
    std::shared_ptr<const ProjectData> project;
    std::string text;
};

// The one object through which every screen drives the engine. It owns the sequencer, the audio control,
// the current song, the keys and arpeggiator run-time data, the undo history and the Link session. The
// 0.01 s tick (RunLoop) is the one place that drains what the engine hands back. Main thread only; the
// render thread talks to it only through the audio control's rings.
class SessionMgr : public ILiveSession
{
public:
    static constexpr std::size_t kMaxUndoPoints = 1000;
    static constexpr double kLinkQuantum = 4.0;
    static constexpr unsigned kStreamBuffers = 200;

    struct DelayedAnalyticsEvent
    {
        std::int32_t kind = 0; // 0 project, 1 kit, 2 instrument
        std::int32_t group = 0;
        std::string name;
        double dueTime = 0.0; // wall-clock seconds
    };

    // Builds a blank song with no scene, one undo point ("Blank project"), a stopped sequencer and play
    // mode 0 on the process-wide engine. Posts nothing.
    SessionMgr();
    ~SessionMgr() override;
    SessionMgr(const SessionMgr&) = delete;
    SessionMgr& operator=(const SessionMgr&) = delete;

    // ---- start-up and tick (SessionMgr.cpp) ----
    // Once after launch, before the audio unit starts: stream engine, pattern 0 and colour of each group,
    // the Link session, the audio unit's audio control. Without `withLinkSession` (a command-line mixdown,
    // which keeps its own time and plays with nobody) no Link session is made, nor its network threads.
    void Initialize(bool withLinkSession = true);
    // One 0.01 s tick: drains the command overflow, the render thread's reports, returned engine objects
    // and stream-engine notices, plans ahead and handles the sequencer's messages.
    void RunLoop();
    // True while the tick has work of its own however quiet the engine sounds: the transport runs, a
    // mixdown or a JACK connection is live, or commands or analytics wait to be sent. (Link's reports
    // come as tasks posted to the main loop, which wake it.)
    bool NeedsTicking() const;
    void StuffMidiBuffers(kMIDIBufferStuffEvent event);
    Sequencer* GetSequencer() { return m_pSequencer; }
    AudioControl& GetAudioControl() { return m_audioControl; }
    ProjectData& GetProjectData() { return *m_pProjectData; }
    ProjectRunTimeData& GetRunTimeData() { return *m_pRunTimeData; }
    ABLLinkRef GetLinkRef() const { return m_pLink; }
    void SetLinkActive(bool active);
    bool IsLinkEnabled() const;
    bool IsLinkConnected() const;
    static void onLinkTempoChanged(double bpm, void* context);
    static void onLinkEnabledChanged(bool enabled, void* context);
    // Tempo from the user or from Link (fromLink: not proposed back to the Link session).
    void SetBpm(float bpm, bool fromLink);

    // ---- transport, recording and play modes (SessionTransport.cpp) ----
    void StartPlaying();
    void StopPlaying();
    void StartRecording();
    void SelectNewPatternForRecording();
    void StopRecording(bool discard);
    bool IsPlaying() const;
    bool IsRecording() const override;
    bool IsRecordingAudioStream() const;
    bool IsRecordingToEmptyTrack() const;
    MixMusicTime GetCurrMusicTime() const;
    double GetCurrentBeatCount() const;
    void SetPlayMode(SeqPlayMode mode);
    SeqPlayMode GetPlayMode() const;
    void SetLoopMode(bool loop);
    bool GetLoopMode() const;
    bool GetIsOrWillBeLoopMode() const;
    void SetUserSelectedScene(const SelectedScene& scene);
    void SetOnDeckScene(const SelectedScene& scene, bool byUser);
    void ClearUserOnDeckScene();
    void RefreshOnDeckScene(bool clearUserScene);
    void SceneSwitchReceived();
    void CountInOverReceived();
    void RefreshSequencerPlayback();

    // ---- selection (SessionSelection.cpp) ----
    void SetSelectedGroup(int group);
    int GetSelectedGroup() const { return m_iSelectedGroup; }
    // The pad a pads-mode group plays and edits (0..15); out of range does nothing. The getter answers the
    // group's current channel, which in keys or audio-input mode is that mode's channel.
    void SetSelectedPad(int group, int pad);
    int GetSelectedPad(int group) const;
    void SetSelectedPattern(const SelectedPattern& pattern, bool captureUndo);
    void RefreshSelectedPattern();
    void SetSelectedScene(const SelectedScene& scene, bool replan);
    void SetGroupColor(int group, std::int32_t color, bool captureUndo);
    int GetCurrentSceneID() const { return m_pSequencer->m_selectedScene.m_nSceneID; }

    // ---- undo history (SessionUndo.cpp) ----
    void CaptureUndoPoint(const std::string& text, int group);
    void OverwriteUndoPoint(const std::string& text, int group);
    bool Undo();
    bool Redo();
    // Always false: the history list follows "DVUndoPerformed" instead.
    bool SetCurrentUndoPos(std::int64_t index);
    // Puts the song of the current history entry in place; keepTempo leaves the tempo as it is (the
    // history entry of a recording that captured nothing is dropped without touching the tempo).
    void RefreshSessionForUndoChange(bool keepTempo = false);
    std::string GetFullUndoText(const std::string& text, int group) const;
    std::size_t GetUndoCount() const { return m_undoStack.size(); }
    std::string GetUndoText(std::size_t index) const;

    // ---- undo history: position, saved mark and memory (SessionUndo.cpp) ----
    struct UndoMemoryStats
    {
        std::size_t bytes = 0;        // memory the history really holds, shared blocks counted once
        std::size_t entries = 0;      // history entries
        std::size_t sharedBlocks = 0; // distinct songs, note stores and note chunks behind them
    };
    std::int64_t GetCurrentUndoPos() const { return m_undoPos; }
    bool HasCurrentProjectChanged() const { return m_iSavedUndoPos != m_undoPos; }
    // What each entry would cost as a full copy: its text, its notes and one song object, summed over the
    // entries (total), the entry count and the current entry's own sum. Entries share unchanged notes, so
    // GetUndoMemoryStats gives what the history really holds.
    void GetUndoStackStats(std::int64_t& totalBytes, std::int64_t& count, std::int64_t& currentBytes) const;
    // Replaces "LastCrashUndoStats.txt" in Documents with one line of the statistics (memory warnings).
    void DumpUndoStackStats() const;
    UndoMemoryStats GetUndoMemoryStats() const;

    // ---- pattern and scene editing (SessionEditing.cpp, SessionScenes.cpp) ----
    int GetPreviousPatternIndex();
    int GetSelectedScene() const { return GetCurrentSceneID(); }
    int GetPatternLength(const SelectedPattern& pattern) const;
    bool IsPatternEmpty(const SelectedPattern& pattern) const;
    bool DoesPatternExist(const SelectedPattern& pattern) const;
    void GetUsedNotesInPattern(const SelectedPattern& pattern, std::vector<bool>& flags) const;
    bool AreTherePatternEventsOnChannel(int channel) const;
    // Always answers for the group's current pad; the pad the caller shows is not consulted.
    void GetPadStepStatesForBar(int pad, std::vector<bool>& flags) const;
    void ClearPattern(const SelectedPattern& pattern);
    void DoublePattern(const SelectedPattern& pattern);
    void SetPatternLength(const SelectedPattern& pattern, int bars);
    void SetPatternExists(const SelectedPattern& pattern, bool exists);
    void EraseAllNotesOnChannel(int channel);
    int GetNumActiveScenes() const;
    int GetSceneIDForPos(int pos) const;
    int GetPosForSceneID(int id) const;
    int GetBarLengthForSceneID(int id) const;
    void GetPatternIndexesForSceneID(int id, std::array<std::int32_t, engine::kGroupCount>& indexes) const;
    void GetLoopCountsForSceneID(int id, std::array<float, engine::kGroupCount>& counts) const;
    double GetBeatPlaybackPosForSceneID(int id) const;
    int GetBeatCountForSelectedScene() const;
    int GetVisualBarLengthForSelectedScene() const;
    bool SwapScene(int idA, int idB);
    void SwapSceneFinished();
    bool DuplicateSceneAtEnd(int id);
    bool DuplicateSceneInPlace(int id);
    // False, changing nothing, for an unknown id or when fewer than 2 scenes exist.
    bool RemoveScene(int id);

    // ---- tempo, step edit and live settings (SessionSettings.cpp) ----
    void SetBpm(float bpm) { SetBpm(bpm, false); }
    // The voice engine's count of rendered frames (44,100 a second, wrapping at 32 bits). It runs on while
    // the transport is stopped: the audio callback renders live notes all the time. Any thread.
    std::uint32_t GetRenderedFrameCount() const;
    float GetBpm() const { return m_pProjectData->GetBpm(); }
    void CaptureBpmUndoPoint();
    void SetBpmForLoadedProject(float bpm);
    void SetSwing(float swing);
    float GetSwing() const { return m_pRunTimeData->m_fSwing; }
    void SetQuantize(bool quantize);
    bool GetQuantize() const { return m_pRunTimeData->m_bQuantizeRecording; }
    void SetMetronomeOn(bool on);
    void SetMetronomeAutoEnableOn(bool on);
    void SetStepModeEnabled(bool enabled);
    int GetStepEditFocusBar() const;
    // Clamped to 0..length-1 of the selected pattern.
    void SetStepEditFocusBar(int bar);
    void AddStep(int step);
    void RemoveStep(int step);
    // 0..16 inside the focus bar while playing, else -1.
    int GetCurrentStep() const;
    void SetDeleteEvent(bool on, int channel, int note);
    void KillLiveNotesForGroup(const SelectedGroup& group);
    // Counts a keyboard key down or up in the voice engine (never below 0) and keeps whether the last key
    // event was a release.
    void SetKeyPressed(bool pressed);
    void Enable3DTouch(bool enabled) { m_b3DTouch = enabled; }
    bool Has3DTouch() const { return m_b3DTouch; }
    void SetOutputLatency(double seconds);
    double GetOutputLatency() const { return m_audioControl.GetOutputLatency(); }
    void SetRoutingConnected(bool connected);
    void SetScreenWidth(float width) { m_fScreenWidth = width; }
    bool IsGroupStreaming(int group) const;

    // ---- group, pad, keys and arpeggiator settings (SessionGroupSettings.cpp) ----
    // Forms without a group act on the selected group. SetSelectedGroup is with the selection above.
    void SetGroupMode(int group, eGroupDataMode mode);
    void RefreshChannelSetup();
    std::int32_t GetGroupColor(int group) const;
    std::int32_t GetGroupColorForTimeline(int group) const;
    void SetDefaultGroupColors();
    std::int32_t GetColorForPad(int group, int pad) const;
    std::int32_t GetColorForSelectedPad() const;
    void SetColorForPad(int group, int pad, std::int32_t color);
    bool GetGroupMute(int group) const;
    void SetGroupMute(int group, bool mute);
    void SetRootKey(int group, DVScaleRootEnum root);
    void SetRootKey(DVScaleRootEnum root) { SetRootKey(m_iSelectedGroup, root); }
    DVScaleRootEnum GetRootKey(int group) const;
    DVScaleRootEnum GetRootKey() const { return GetRootKey(m_iSelectedGroup); }
    void SetScale(int group, DVScaleTypeEnum scale);
    void SetScale(DVScaleTypeEnum scale) { SetScale(m_iSelectedGroup, scale); }
    DVScaleTypeEnum GetScale(int group) const;
    DVScaleTypeEnum GetScale() const { return GetScale(m_iSelectedGroup); }
    void SetChordType(int group, DVChordTypeEnum type);
    void SetChordType(DVChordTypeEnum type) { SetChordType(m_iSelectedGroup, type); }
    DVChordTypeEnum GetChordType() const;
    void SetChordMode(int group, DVChordModeEnum mode);
    void SetChordMode(DVChordModeEnum mode) { SetChordMode(m_iSelectedGroup, mode); }
    DVChordModeEnum GetChordMode(int group) const;
    DVChordModeEnum GetChordMode() const { return GetChordMode(m_iSelectedGroup); }
    int GetChordTypeRelativeIndex() const;
    void SetArpEnabled(int group, bool on);
    void SetArpEnabled(bool on) { SetArpEnabled(m_iSelectedGroup, on); }
    bool GetArpEnabled(int group) const;
    bool GetArpEnabled() const { return GetArpEnabled(m_iSelectedGroup); }
    void SetArpEnabledUser(int group, bool on);
    void SetArpEnabledUser(bool on) { SetArpEnabledUser(m_iSelectedGroup, on); }
    bool GetArpEnabledUser() const;
    // Pad -1: the whole group.
    void SetArpRate(int group, int rate, int pad);
    void SetArpRate(int rate) { SetArpRate(m_iSelectedGroup, rate, -1); }
    int GetArpRate(int group, int pad) const;
    int GetArpRate() const { return GetArpRate(m_iSelectedGroup, -1); }
    void SetArpMode(int group, DVArpModeEnum mode);
    void SetArpMode(DVArpModeEnum mode) { SetArpMode(m_iSelectedGroup, mode); }
    DVArpModeEnum GetArpMode() const;
    void SetArpNumOctaves(int group, int count);
    void SetArpNumOctaves(int count) { SetArpNumOctaves(m_iSelectedGroup, count); }
    int GetArpNumOctaves() const;
    void SetPressureMode(DVPressureMode mode);
    DVPressureMode GetPressureMode() const;
    // The chord mode a chord type belongs to: 2 for 400..415, 1 for 200..306, otherwise 0.
    static DVChordModeEnum GetChordModeForType(int type);
    // Where feature-discovery steps go: the application delegate sends them to the feature-discovery manager.
    // `arpRateStep`: choosing an arpeggiator rate completes the arpeggiator's step too, as the tablet's
    // feature pages have it (the phone's count only the mode and the octaves).
    using FeatureStepHandler = void (*)(int feature, int step);
    static void SetFeatureStepHandler(FeatureStepHandler handler, bool arpRateStep = true);
    // After a project load: keys and arpeggiator settings into the run-time data and the sequencer, with
    // every arpeggiator switched off.
    void ApplyKeyboardSettingsToSequencer(const ProjectRunTimeData& loaded);

    // ---- project, kit and sound load and save entry points (SessionDocuments.cpp, SessionSounds.cpp) ----
    // A first-generation project relative to a content root. A project that cannot be read leaves the
    // session as it was.
    bool LoadProjectV1(const std::string& path);
    bool LoadProjectV2(const std::string& path, bool reportPackLoad);
    // Answers the writer's result; the project is marked saved only when the write succeeded.
    bool SaveProjectV2(const std::string& path, eExportOptionDV2 option);
    void ClearCurrentProject();
    void ReloadEmptyProjectSounds();
    // Into the selected group; the reader is picked by the extension of the row's path. A null context
    // means the calling thread's.
    bool LoadKit(const CDKit* kit, data::Context* context);
    bool LoadKitV1(const CDKit* kit, data::Context* context);
    bool LoadKitV2(const CDKit* kit, data::Context* context);
    // A file name such as "Blank Kit.dvlgrp" below the application's resources.
    bool LoadKitFromBundle(const std::string& fileName);
    bool LoadInstrument(const CDInstrument* instrument, data::Context* context);
    bool LoadInstrumentV1(const CDInstrument* instrument, data::Context* context);
    bool LoadInstrumentV2(const CDInstrument* instrument, data::Context* context);
    // Into the current channel of the selected group.
    bool LoadSample(const CDSample* sample);
    // The same loads into a named group (the sound browser's loaders name their target).
    bool LoadKitIntoGroup(const CDKit* kit, data::Context* context, int group);
    bool LoadInstrumentIntoGroup(const CDInstrument* instrument, data::Context* context, int group);
    bool LoadSampleIntoGroup(const CDSample* sample, int group);
    // Absolute paths; from the selected group.
    bool SaveKitV2(const std::string& path);
    bool SaveInstrumentV2(const std::string& path);
    void SetCurrentGroupChanged(GroupDirtyLevel level);
    GroupDirtyLevel HasCurrentGroupChanged() const;
    void SetExpansionsMissing(const std::vector<std::string>& names);
    bool IsExpansionMissingForCurrentProject(const std::string& name) const;
    bool IsExpansionInUse(const std::string& folder) const;
    void UnloadDeletedSamples(const std::string& folder);
    // The object URI's absolute string of a library sample.
    void RemoveSampleIDURLFromCurrProject(const std::string& uri);
    // True when the prefix stands at the start of the path (or after one leading "/") and ends there at
    // a path-component boundary, so "Pack" is not a prefix of "Pack2/a.wav".
    static bool DoesPathStartWith(const std::string& path, const std::string& prefix);
    void GetGroupAudioZones(int group, std::vector<GroupStreamZone>& zones);
    void ResetPatterns();
    // The mixdown entry points are with the mixdown below (SessionMixdown.cpp).
    // Queued on the main queue after loads: "DVGroupButtonColorChange", then "DVTimelineRebuild".
    static void GroupRefresh();
    const std::string& GetCurrentProjectPath() const { return m_strCurrentProjectPath; }
    // Installs this session as the document readers' and writers', the project I/O service's, the sound
    // browser's and the audio unit's host (createSessionMgr does); uninstalled again on destruction.
    void InstallSessionHosts();
    void UninstallSessionHosts();
    // The inter-app routing controller the tick polls for its play-toggle trigger; null for none.
    void SetRoutingController(routing::Controller* controller) { m_pRoutingController = controller; }

    // ---- analytics events (SessionAnalytics.cpp) ----
    // Queues a delayed sound-pack load report (kind 0 project, 1 kit, 2 instrument).
    void SendExpPackLoadAnalytics(const std::string& path, int kind, int group);
    void LogSaveProjectAnalytics();
    void LogScaleAnalytics(int group);
    void LogChordAnalytics(int group);
    void LogArpAnalytics(int group);
    // The wall clock of the delayed reports (CTimeClock::GetCurrentTime unless a test sets another).
    void SetWallClock(std::function<double()> clock) { m_wallClock = std::move(clock); }

    // ---- mixdown (SessionMixdown.cpp) ----
    // The song from its first scene, or the current scene once, into a 16-bit stereo WAV at path; with
    // tail, 2 s more for the effects to ring out. Link is deactivated until RenderCleanup. False, and
    // nothing changes, while a mixdown runs.
    bool RenderProjectToFile(const std::string& path, bool tail);
    bool RenderCurrentSceneToFile(const std::string& path, bool tail);
    // The sequencer is in a mixdown play mode (3 or 4); false again once the render thread has reported
    // the end.
    bool IsRendering() const;
    void CancelRender();
    void RenderCleanup();
    // How the last mixdown ended (Running until the mixdown thread has finished) and how far it got.
    MixdownRunner::Outcome GetMixdownOutcome() const { return m_mixdown.GetOutcome(); }
    double GetMixdownProgress() const { return m_mixdown.GetProgress(); }
    // Starts the mixdown thread once the engine is handed over and keeps the plan ahead of it. Called by
    // RunLoop and, while a mixdown runs, by a 1 ms main-loop timer of its own.
    void ServiceMixdown();
    // The same mixdown rendered on this thread, for a caller that runs no audio device (no render thread
    // may consume the command ring meanwhile) and waits for the file anyway: each block's planning, its
    // render and its write follow each other, with no other thread, timer or wait between them. After
    // each block, progress gets the share written; when it returns false the render stops (Cancelled).
    // The file holds the same bytes as the mixdown thread's. Main thread; the main loop does not run
    // meanwhile.
    MixdownRunner::Outcome RenderToFileHere(const std::string& path, bool tail, bool currentScene,
                                            const std::function<bool(double)>& progress);

    // ---- ILiveSession ----
    void SetCurrentProjectEdited(bool edited) override;
    bool IsCurrentProjectEdited() const { return m_iSavedUndoPos < 0 || m_iSavedUndoPos != m_undoPos; }
    eGroupDataMode GetGroupMode(int group) const override;
    void MuteChannel(int channel, bool mute) override;
    void SetSamplerSamplingThreshold(float threshold) override;
    void SetSamplerRecordingThreshold(float threshold) override;

    // ---- public state the views read directly ----
    Sequencer* m_pSequencer = nullptr;
    AudioControl m_audioControl;
    std::unique_ptr<ProjectData> m_pProjectData;
    std::unique_ptr<ProjectRunTimeData> m_pRunTimeData;
    SelectedPattern m_selectedPattern{-1, -1};
    std::int32_t m_iSelectedGroup = -1;
    std::int32_t m_iOnDeckScene = -1;
    std::int32_t m_iUserOnDeckScene = -1;
    bool m_bLoopRequested = true;
    float m_fScreenWidth = 320.0f;
    std::vector<SelectedPattern> m_previousPatterns;
    std::int64_t m_undoPos = 0;
    std::int32_t m_iSavedUndoPos = 0;
    std::int32_t m_iVisualBarLength = 1;
    std::deque<std::shared_ptr<UndoProject>> m_undoStack;
    // The history entry the last recording of notes wrote (or the late notes after it), and its text: notes
    // of that recording let go of after its stop go into it while it is still the newest, current and
    // unsaved entry.
    std::weak_ptr<const UndoProject> m_recordingEntry;
    std::string m_recordingEntryText;
    bool m_b3DTouch = false;
    bool m_bPendingLoopMode = false;
    bool m_bPendingSongMode = false;
    std::string m_strCurrentProjectPath;
    std::int32_t m_iDuplicatedScene = -1;
    std::vector<DelayedAnalyticsEvent> m_delayedAnalytics;
    ABLLinkRef m_pLink = nullptr;
    bool m_bLinkConnected = false;

private:
    // ---- load, save and settings helpers (SessionDocuments.cpp, SessionSettings.cpp) ----
    struct Hosts;
    std::unique_ptr<Hosts> m_hosts;
    routing::Controller* m_pRoutingController = nullptr;
    // This session as the readers and writers see it (installed or not).
    IDocumentSession& DocumentHost();
    std::function<double()> m_wallClock;
    double WallClockNow() const;
    static constexpr int kPoolPurgeTicks = 100;
    int m_iTicksSincePoolPurge = 0;

    // On the tick: frees the sample memory the engine has given back.
    void PurgeSamplePool();

    bool SaveGroupDocument(const std::string& path, bool kit);
    // Selects the song's first scene in the session, the song and the sequencer.
    void SelectFirstScene();
    // What every project load and clear does once the song is in: tempo, recorded-audio zones, swing and
    // quantize, missing packs, keys settings, channel setup, and an emptied history.
    void AdoptLoadedSettings(ProjectData& loaded, const ProjectRunTimeData& runtime);
    // The "Open Project" entry, saved unless the document said it held unsaved changes.
    void MarkOpenedProject(bool edited);
    // After a successful save: drops the recorded-audio zones (and their recordings) that neither the song
    // nor any undo snapshot uses.
    void DropUnreferencedAudio();

    void HandleMessage(const SeqMessage& message);
    void ReplanGroup(int group, MixMusicTime from);
    // Channel 72 (metronome and preview) is re-planned through any group index above the four groups.
    static constexpr int kMetronomeReplanGroup = 18;
    MixMusicTime NowPlus(float seconds) const;
    void PushUndoPoint(const std::string& text, int group);
    // Re-plans the on-deck scene after a duplicate in song mode (SessionScenes.cpp).
    void RefreshOnDeckSceneForDuplicate();
    // Reports a recording that captured notes to analytics (SessionTransport.cpp).
    void ReportRecording(bool wasEmpty);
    void RecordLateNotesInHistory(int group);
    // The selected pattern's group's live setup, or null (SessionSettings.cpp).
    GroupInfo* SelectedGroupInfo() const;
    void SendDueAnalytics();
    // The previous pattern entry of a group, or null.
    SelectedPattern* PreviousPatternFor(int group);

    bool BeginRender(const std::string& path, bool tail, bool currentScene);
    void StopMixdownTimer();

    bool m_bProjectEdited = false;
    MixdownRunner m_mixdown;
    std::uint64_t m_uMixdownTimer = 0; // main-loop timer id while a mixdown runs
    bool m_bRenderingHere = false;     // RenderToFileHere runs: no mixdown thread may start
    bool m_bAttachedToAudioUnit = false;
    // Reused by every tick, so a steady tick does not allocate.
    std::vector<SeqMessage> m_messages;
};

// The application's session, made by createSessionMgr at start-up (nothing is built before main).
extern SessionMgr* g_sessionMgr;
// Builds g_sessionMgr once and installs it as the live setup's session; later calls return it.
SessionMgr& createSessionMgr();
// Uninstalls and deletes g_sessionMgr (at exit and in tests), once the loaders in flight are done.
// main thread
void destroySessionMgr();
