#pragma once

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/MixdownRunner.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/AudioEngine/PatternClasses/SelectedRecords.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "platform/link/ABLLink.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// How much deeper the next sequencer pass plans before the main thread does something slow.
enum kMIDIBufferStuffEvent : std::int32_t {
    kMIDIBufferStuffEventLight = 1, // switching groups, opening the browser or the velocity page
    kMIDIBufferStuffEventHeavy = 2, // menus, sound-pack screens, opening a project, resigning active
};

// One entry of the undo history: a snapshot of the song and the text the history list shows. Snapshots
// are immutable once made, so entries may share them.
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
    // the Link session, the audio unit's audio control.
    void Initialize();
    // One 0.01 s tick: drains the command overflow, the render thread's reports, returned engine objects
    // and stream-engine notices, plans ahead and handles the sequencer's messages.
    void RunLoop();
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
    void SetCurrentUndoPos(std::int64_t index);
    void RefreshSessionForUndoChange();
    std::string GetFullUndoText(const std::string& text, int group) const;
    std::size_t GetUndoCount() const { return m_undoStack.size(); }
    std::string GetUndoText(std::size_t index) const;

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
    bool m_b3DTouch = false;
    bool m_bPendingLoopMode = false;
    bool m_bPendingSongMode = false;
    std::string m_strCurrentProjectPath;
    std::int32_t m_iDuplicatedScene = -1;
    std::vector<DelayedAnalyticsEvent> m_delayedAnalytics;
    ABLLinkRef m_pLink = nullptr;
    bool m_bLinkConnected = false;
    bool m_bSettingBpm = false;

private:
    void HandleMessage(const SeqMessage& message);
    void ReplanGroup(int group, MixMusicTime from);
    MixMusicTime NowPlus(float seconds) const;
    void PushUndoPoint(const std::string& text, int group);
    void SendDueAnalytics();
    // The previous pattern entry of a group, or null.
    SelectedPattern* PreviousPatternFor(int group);

    bool BeginRender(const std::string& path, bool tail, bool currentScene);
    void StopMixdownTimer();

    bool m_bProjectEdited = false;
    MixdownRunner m_mixdown;
    std::uint64_t m_uMixdownTimer = 0; // main-loop timer id while a mixdown runs
    bool m_bAttachedToAudioUnit = false;
    // Reused by every tick, so a steady tick does not allocate.
    std::vector<SeqMessage> m_messages;
};

// The application's session, made by createSessionMgr at start-up (nothing is built before main).
extern SessionMgr* g_sessionMgr;
// Builds g_sessionMgr once and installs it as the live setup's session; later calls return it.
SessionMgr& createSessionMgr();
// Uninstalls and deletes g_sessionMgr (at exit and in tests).
void destroySessionMgr();
