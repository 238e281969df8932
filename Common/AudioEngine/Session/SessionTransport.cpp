/*
 * Runs playback, recording, play modes and the queue of scenes on top of the sequencer.
 * StartRecording writes a provisional history entry that StopRecording later renames or removes,
 * depending on whether notes came in. Scenes wait in one of two ways: an automatic successor
 * chosen by RefreshOnDeckScene, or a scene queued by the user for the next bar, with -1 meaning
 * none. Mode changes asked for while a user's scene is waiting are held in two pending flags, and
 * SceneSwitchReceived carries them out once the switch has happened.
 */
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Services/Analytics/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdio>

using sessionpost::post;

// The seconds are converted at the project's current tempo. Callers use it to replan a little
// ahead, so that notes about to sound are left as they were.
MixMusicTime SessionMgr::NowPlus(float seconds) const
{
    return m_pSequencer->GetCurrMusicTime() +
           Sequencer::ConvertTimeToBeats(m_pProjectData->GetBpm(), seconds);
}

void SessionMgr::ReplanGroup(int group, MixMusicTime from)
{
    m_pSequencer->refreshGroupPattern(*m_pProjectData, group, from);
}

void SessionMgr::StartPlaying()
{
    post(sessionnote::kSequencerWillStartPlaying);
    // The successor is worked out before the start, so the sequencer already knows which scene
    // follows the first one. This also drops a scene the user had queued.
    RefreshOnDeckScene(true);
    m_pSequencer->startPlaying(*m_pProjectData, false, false);
    post(sessionnote::kSequencerDidStartPlaying);
}

void SessionMgr::StopPlaying()
{
    // Mode changes waiting for a scene switch are dropped, as that switch won't come once playback
    // stops.
    m_bPendingLoopMode = false;
    m_bPendingSongMode = false;
    // Must come before stopPlaying: StopRecording looks at the transport state to see that a
    // recording was running and collects its last notes.
    if (IsRecording()) StopRecording(false);
    m_pSequencer->stopPlaying(*m_pProjectData);
    post(sessionnote::kSceneSelectedChanged);
    post(sessionnote::kSequencerDidStopPlaying);
}

void SessionMgr::StartRecording()
{
    // A second request would only leave a stray "Recording" entry and cut the redo history.
    if (IsRecording()) return;
    post(sessionnote::kSequencerWillStartRecording);
    // Step mode keeps played notes out of recordings, so it has to be off before recording begins.
    if (m_pSequencer->m_bStepEdit) {
        SetStepModeEnabled(false);
        post(sessionnote::kPatternStepModeDidDeactivate);
    }
    // The pattern has to be chosen before recording starts, because SetSelectedPattern calls
    // StopRecording and would end it. It gets no history entry of its own, so the "Recording"
    // entry below comes to stand for the whole action.
    if (m_selectedPattern.m_nPattern == -1) SelectNewPatternForRecording();
    // Provisional: StopRecording overwrites the text once notes were captured, or takes the entry
    // off the stack if there were none.
    CaptureUndoPoint("Recording", m_iSelectedGroup);
    if (GetPlayMode() != SeqPlayModeLoop) SetLoopMode(true);

    // Kept from before the start, to tell a start from standstill, which also has to announce
    // playback, from recording switched on during playback.
    const std::int32_t before = m_pSequencer->m_nTransportState;
    if (before == Sequencer::kStopped) post(sessionnote::kSequencerWillStartPlaying);
    m_pSequencer->startRecording(*m_pProjectData, IsLinkConnected());

    if (GetGroupMode(m_iSelectedGroup) == eGroupDataModeRecorder &&
        ProjectInfo::get().getSpeakerState() != Audio::kSpeakerExternal) {
        // Nothing may play through the built-in speaker into the microphone.
        for (int g = 0; g < engine::kGroupCount; ++g) {
            m_pSequencer->muteGroup(g, true);
            // Mutes set by the user keep their state, so that StopRecording can lift the automatic
            // ones and leave the user's in place.
            if (m_pRunTimeData->GetGroupMuteState(g) != eGroupMuteStateUser)
                m_pRunTimeData->SetGroupMuteState(g, eGroupMuteStateAutoRecording);
        }
        post(sessionnote::kTimelineRebuild);
        m_pSequencer->m_bMetronomeSilenced = true;
    }
    m_iVisualBarLength = 1;
    if (m_pSequencer->GetCurrMusicTime() > 0)
        ReplanGroup(kMetronomeReplanGroup, m_pSequencer->GetCurrMusicTime());
    // Sent if the transport was stopped or merely playing before and the sequencer really did go
    // into recording.
    if (before <= Sequencer::kPlaying && IsRecording()) post(sessionnote::kSequencerDidStartRecording);
}

// Takes the first of four slots that either doesn't exist or has no notes and no length. If slots
// 0 and 1 hold notes and 2 doesn't exist, 2 is chosen. An empty pattern that has been given a
// length counts as taken. With no slot free, the group's previous pattern is used, if there is
// one.
void SessionMgr::SelectNewPatternForRecording()
{
    const int group = m_iSelectedGroup;
    for (int slot = 0; slot < 4; ++slot) {
        const SelectedPattern pattern(group, slot);
        if (!m_pProjectData->DoesGroupPatternExist(pattern) ||
            (m_pProjectData->IsGroupPatternEmpty(pattern) &&
             m_pProjectData->GetPatternLength(pattern) == 0)) {
            SetSelectedPattern(pattern, false);
            return;
        }
    }
    if (const SelectedPattern* previous = PreviousPatternFor(group)) SetSelectedPattern(*previous, false);
}

// Other methods call this without checking for a recording. If none is running, the history and
// the notifications are left alone, but the sequencer is still told to stop recording and a
// recorder group still has its automatic mutes lifted.
void SessionMgr::StopRecording(bool discard)
{
    const std::int32_t state = m_pSequencer->m_nTransportState;
    const bool wasRecording = state > Sequencer::kPlaying;
    // The notes that ended before the stop are recorded now, so the history entry of the recording
    // holds them.
    if (wasRecording) m_pSequencer->ReadRenderReports(*m_pProjectData);
    // Both values are read after the render reports, which may add notes, and before
    // stopRecording, which may change the sequencer's state.
    const bool newNotes = m_pSequencer->WereNewNotesRecorded();
    const bool wasEmpty = m_pSequencer->m_bGrowingPattern;
    m_pSequencer->stopRecording(*m_pProjectData, discard);

    const bool recorderGroup = GetGroupMode(m_iSelectedGroup) == eGroupDataModeRecorder;
    // Recorder groups capture audio instead of pattern notes, so their "Recording" entry isn't
    // renamed or removed here.
    if (wasRecording && !recorderGroup) {
        m_recordingEntry.reset();
        if (newNotes) {
            if (wasEmpty) {
                const int bars = m_pProjectData->GetPatternLength(m_selectedPattern);
                char text[64];
                // "an" is used for 8 and "a" for other lengths: "Recorded an 8 bar Pattern",
                // "Recorded a 4 bar Pattern".
                std::snprintf(text, sizeof text, "Recorded a%s %d bar Pattern", bars == 8 ? "n" : "", bars);
                m_recordingEntryText = text;
            } else {
                m_recordingEntryText = "Overdub Pattern";
            }
            OverwriteUndoPoint(m_recordingEntryText, m_iSelectedGroup);
            // Held weakly, so RecordLateNotesInHistory can tell whether the entry still exists and
            // is still the newest one.
            m_recordingEntry = m_undoStack.back();
            ReportRecording(wasEmpty);
        } else if (!m_undoStack.empty()) {
            // A recording that captured nothing leaves no trace in the history. A recording never
            // changes the tempo, so going back leaves it alone: a tempo change that stops the recording
            // sets its own afterwards, and nothing here sets the tempo again.
            if (m_undoPos > 0) {
                // The session goes back to the entry before the recording, and the recording's
                // entry is then popped. With 5 entries and position 4, the position becomes 3 and
                // 4 entries remain.
                --m_undoPos;
                RefreshSessionForUndoChange(true);
                post(sessionnote::kUndoPerformed);
            }
            m_undoStack.pop_back();
            // Keeps the position on the stack. If the recording's entry was the sole one, the step
            // back above is skipped, the stack is empty after the pop, and the position becomes
            // -1. The size is cast to a signed type so that this subtraction can go below zero.
            if (m_undoPos >= static_cast<std::int64_t>(m_undoStack.size()))
                m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
        }
    }
    if (wasRecording)
        post(m_pSequencer->GetCurrMusicTime() < 0 ? sessionnote::kSequencerDidStopRecordingCountIn
                                                  : sessionnote::kSequencerDidStopRecording);
    if (recorderGroup) {
        for (int g = 0; g < engine::kGroupCount; ++g) {
            // A group muted by the user stays muted, both in the run-time data and in the
            // sequencer.
            if (m_pRunTimeData->GetGroupMuteState(g) == eGroupMuteStateUser) continue;
            m_pRunTimeData->SetGroupMuteState(g, eGroupMuteStateNone);
            m_pSequencer->muteGroup(g, false);
        }
        if (wasRecording) post(sessionnote::kTimelineRebuild);
    }
    // The metronome's planned clicks still assume a recording, so they are planned again from now.
    if (wasRecording) ReplanGroup(kMetronomeReplanGroup, m_pSequencer->GetCurrMusicTime());
}

void SessionMgr::RecordLateNotesInHistory(int group)
{
    // The recording's own entry takes them in while nothing came after it; otherwise (it captured nothing
    // else, was undone, saved or followed by another edit) they are an overdub of their own, so the history
    // always holds what the pattern holds.
    const bool ownEntry = !m_undoStack.empty() && m_recordingEntry.lock() == m_undoStack.back() &&
                          m_undoPos == static_cast<std::int64_t>(m_undoStack.size()) - 1 &&
                          m_iSavedUndoPos != m_undoPos;
    if (ownEntry) {
        OverwriteUndoPoint(m_recordingEntryText, group);
    } else {
        m_recordingEntryText = "Overdub Pattern";
        CaptureUndoPoint(m_recordingEntryText, group);
    }
    // Pointing at the entry just written lets the next late notes join it instead of adding
    // another overdub.
    m_recordingEntry = m_undoStack.back();
    post(sessionnote::kNotesRecorded);
}

void SessionMgr::ReportRecording(bool wasEmpty)
{
    const int group = m_selectedPattern.m_nGroup;
    // Note repeat is reported as 0 when the arpeggiator is off, whatever rate is still stored for
    // the group.
    const int repeat = m_pRunTimeData->GetArpEnabled(group) ? m_pRunTimeData->GetArpRate(group) : 0;
    char rate[16];
    std::snprintf(rate, sizeof rate, "%d", repeat);
    Analytics::ParamMap parameters;
    parameters[kALPATTERNRecord_Quantize] = Analytics::toString(m_pRunTimeData->m_bQuantizeRecording);
    parameters[kALPATTERNRecord_NoteRepeat] = rate;
    parameters[kALPATTERNRecord_WasEmpty] = Analytics::toString(wasEmpty);
    Analytics::logPatternEvent(Analytics::PatternEventRecord, group, m_selectedPattern.m_nPattern,
                               parameters);
}

// True while recording too, since this tests for anything other than stopped, whereas IsRecording
// looks for states above kPlaying.
bool SessionMgr::IsPlaying() const
{
    return m_pSequencer->m_nTransportState != Sequencer::kStopped;
}

bool SessionMgr::IsRecording() const
{
    return m_pSequencer->m_nTransportState > Sequencer::kPlaying;
}

bool SessionMgr::IsRecordingAudioStream() const
{
    return IsRecording() && GetGroupMode(m_iSelectedGroup) == eGroupDataModeRecorder;
}

bool SessionMgr::IsRecordingToEmptyTrack() const
{
    return m_pSequencer->m_bGrowingPattern;
}

MixMusicTime SessionMgr::GetCurrMusicTime() const
{
    return m_pSequencer->GetCurrMusicTime();
}

double SessionMgr::GetCurrentBeatCount() const
{
    return static_cast<double>(m_audioControl.GetAbsoluteMusicTime()) /
           static_cast<double>(engine::kMusicTimePerBeat);
}

SeqPlayMode SessionMgr::GetPlayMode() const
{
    return m_pSequencer->m_ePlayMode;
}

// Changes the mode now, or postpones it while a scene queued by the user is waiting. A first
// request sets the matching pending flag and returns; asking again with the flag set skips the
// delay and switches at once. An immediate change clears both flags, so no older request can take
// effect later.
void SessionMgr::SetPlayMode(SeqPlayMode mode)
{
    const SeqPlayMode current = GetPlayMode();
    const bool userQueued = m_iUserOnDeckScene != -1;
    // Switching to loop at once would run ClearUserOnDeckScene and throw away the scene the user
    // is waiting for.
    if (mode == SeqPlayModeLoop && !m_bPendingLoopMode && current == SeqPlayModeSceneList &&
        m_pSequencer->IsSceneWaiting() && userQueued) {
        m_bPendingLoopMode = true;
        return;
    }
    if (mode == SeqPlayModeSceneList && !m_bPendingSongMode && current == SeqPlayModeQueued &&
        m_pSequencer->IsSceneWaiting() && userQueued) {
        m_bPendingSongMode = true;
        return;
    }
    m_bPendingLoopMode = false;
    m_bPendingSongMode = false;
    m_pSequencer->m_ePlayMode = mode;
    if (mode == SeqPlayModeLoop) {
        m_bLoopRequested = true;
        ClearUserOnDeckScene();
    } else {
        m_bLoopRequested = false;
        RefreshOnDeckScene(true);
        post(sessionnote::kPatternStepModeDidDeactivate);
    }
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, m_pSequencer->GetCurrMusicTime(), false);
}

// Unlike SetPlayMode, this takes effect at once even if a scene is waiting, and it leaves the
// pending flags alone. Listeners are told of a loop change only if the mode really differs from
// before.
void SessionMgr::SetLoopMode(bool loop)
{
    const SeqPlayMode old = GetPlayMode();
    if (loop)
        ClearUserOnDeckScene();
    else
        RefreshOnDeckScene(true);
    const SeqPlayMode mode = loop ? SeqPlayModeLoop : SeqPlayModeSceneList;
    m_pSequencer->m_ePlayMode = mode;
    m_bLoopRequested = loop;
    if (mode != old) post(sessionnote::kTimelineLoopChanged);
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, NowPlus(0.05f), false);
}

bool SessionMgr::GetLoopMode() const
{
    return GetPlayMode() == SeqPlayModeLoop;
}

// A pending request outweighs the current mode. Queued counts as looping because
// SceneSwitchReceived turns it into loop mode when the awaited scene arrives.
bool SessionMgr::GetIsOrWillBeLoopMode() const
{
    if (m_bPendingLoopMode) return true;
    if (m_bPendingSongMode) return false;
    return GetPlayMode() == SeqPlayModeLoop || GetPlayMode() == SeqPlayModeQueued;
}

void SessionMgr::SetUserSelectedScene(const SelectedScene& scene)
{
    if (!IsPlaying()) {
        SetSelectedScene(scene, true);
        return;
    }
    // Loop mode would stay on the current scene. Queued lets the switch happen, after which
    // SceneSwitchReceived returns to looping on the new scene.
    if (GetPlayMode() == SeqPlayModeLoop) m_pSequencer->m_ePlayMode = SeqPlayModeQueued;
    SetOnDeckScene(scene, true);
}

void SessionMgr::SetOnDeckScene(const SelectedScene& scene, bool byUser)
{
    const bool current = scene.m_nSceneID == GetCurrentSceneID();
    if (IsRecording()) {
        // Choosing the scene that is being recorded keeps the recording going and cancels the wait
        // for a switch. Any other scene ends the recording first.
        if (current) {
            if (GetPlayMode() == SeqPlayModeQueued) m_pSequencer->m_ePlayMode = SeqPlayModeLoop;
            return;
        }
        StopRecording(false);
    } else if (current && m_iUserOnDeckScene != -1 && m_iUserOnDeckScene != scene.m_nSceneID) {
        // Choosing the playing scene while another one is queued takes the queued scene back: the
        // mode returns to loop and nothing is put on deck.
        if (GetPlayMode() == SeqPlayModeQueued) m_pSequencer->m_ePlayMode = SeqPlayModeLoop;
        ClearUserOnDeckScene();
        return;
    }
    m_iOnDeckScene = scene.m_nSceneID;
    // An automatic successor is just handed to the sequencer. A user's choice is set for the next
    // bar, which changes what is to be played, so the patterns are refreshed and listeners
    // informed.
    if (!byUser) {
        m_pSequencer->setOnDeckScene(scene.m_nSceneID);
        return;
    }
    m_iUserOnDeckScene = scene.m_nSceneID;
    m_pSequencer->setNextBarScene(scene.m_nSceneID);
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, m_pSequencer->GetCurrMusicTime(), false);
    post(sessionnote::kSceneSelectedChanged);
}

void SessionMgr::ClearUserOnDeckScene()
{
    // Remembered before the reset, so listeners hear of it only if a scene was really taken off
    // the queue.
    const bool queued = m_iUserOnDeckScene != -1;
    m_iUserOnDeckScene = -1;
    m_pSequencer->setNextBarScene(-1);
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, m_pSequencer->GetCurrMusicTime(), false);
    if (queued) post(sessionnote::kSceneSelectedChanged);
}

void SessionMgr::RefreshOnDeckScene(bool clearUserScene)
{
    const SceneList& scenes = m_pProjectData->GetSceneList();
    int next = scenes.GetPosForSceneID(GetCurrentSceneID()) + 1;
    const SeqPlayMode mode = GetPlayMode();
    // The scene list wraps around: with 3 scenes and the last one current, next is 3 and becomes
    // 0. In the other modes it stays past the end, and the sequencer is given -1 below.
    if (next >= scenes.GetNumberOfScenes() && (mode == SeqPlayModeSceneList || mode == SeqPlayModeQueued))
        next = 0;
    if (clearUserScene) ClearUserOnDeckScene();
    const int id = next >= 0 && next < scenes.GetNumberOfScenes() ? scenes.GetSceneIDForPos(next) : -1;
    SetOnDeckScene(SelectedScene(id), false);
}

// Completes a scene switch: selection first, then the new successor, then a postponed mode change.
// RefreshOnDeckScene clears the user's queued scene before SetPlayMode is called, so the change
// isn't postponed a second time.
void SessionMgr::SceneSwitchReceived()
{
    RefreshSelectedPattern();
    RefreshOnDeckScene(true);
    if (m_bPendingLoopMode) {
        // Goes to queued as a stopover; the last test of this method turns it into loop mode and
        // announces that. SetPlayMode clears m_bLoopRequested for any mode but loop, so the flag
        // has to be set after the call.
        SetPlayMode(SeqPlayModeQueued);
        m_bPendingLoopMode = false;
        m_bLoopRequested = true;
    } else if (m_bPendingSongMode) {
        SetPlayMode(SeqPlayModeSceneList);
        m_bPendingSongMode = false;
        m_bLoopRequested = false;
    }
    post(sessionnote::kSceneSelectedChanged);
    if (GetPlayMode() == SeqPlayModeQueued) {
        m_pSequencer->m_ePlayMode = SeqPlayModeLoop;
        post(sessionnote::kTimelineLoopChanged);
    }
}

void SessionMgr::CountInOverReceived()
{
    foundation::logMessage("*** CountInOverReceived");
    // A scene queued during the count-in does not survive it.
    if (m_iUserOnDeckScene != -1) RefreshOnDeckScene(true);
}

// Does nothing when stopped, as StartPlaying hands the whole project to the sequencer anyway.
// During playback all groups are replanned a little ahead of the playhead.
void SessionMgr::RefreshSequencerPlayback()
{
    if (!IsPlaying()) return;
    for (int g = 0; g < engine::kGroupCount; ++g) ReplanGroup(g, NowPlus(0.2f));
}
