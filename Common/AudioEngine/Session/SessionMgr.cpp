/*
 * Builds, runs and tears down the one session object, which joins the song, the sequencer, the
 * audio control and Ableton Link. createSessionMgr makes the object and its hosts, Initialize then
 * connects it to the stream engine, Link and the audio unit, and RunLoop does the recurring work.
 * Each tick plans the sequencer ahead, collects the messages that produced and turns them into
 * transport calls, history entries and notifications. Tempo changes from the user and from Link
 * meet in SetBpm. Teardown goes the other way: whatever can call into the session is detached
 * before the sequencer and the Link session are deleted.
 */
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionHosts.h"
#include "Common/AudioEngine/Session/SessionPost.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/CTimeClock.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/AudioIO/StreamEngine.h"
#include "Common/Consts/DVAudioSettings.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Utils/DVWakeLock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/routing/RoutingController.h"

#include <array>

using sessionpost::post;
using sessionpost::postState;

SessionMgr* g_sessionMgr = nullptr;

namespace {

// Group colours of a new session (hues 1, 3, 5 and 7).
constexpr std::array<std::int32_t, engine::kGroupCount> kInitialGroupColors{1, 3, 5, 7};

} // namespace

SessionMgr& createSessionMgr()
{
    // Later calls fall through to the existing session. The check takes no lock, so it relies on
    // the main-thread rule.
    if (g_sessionMgr == nullptr) {
        g_sessionMgr = new SessionMgr();
        setLiveSession(g_sessionMgr);
        g_sessionMgr->InstallSessionHosts();
    }
    return *g_sessionMgr;
}

void destroySessionMgr()
{
    // The browser's loaders run on the default global queue, hold the session's hosts and wait on the
    // main thread for the load itself: they must be done before the hosts go.
    if (g_sessionMgr) foundation::dispatch::waitUntilIdleTurningMainLoop(foundation::dispatch::globalQueue());
    // A different live session installed meanwhile stays in place. With no session at all, the
    // remaining lines do nothing, so a second call is harmless.
    if (liveSession() == g_sessionMgr) setLiveSession(nullptr);
    delete g_sessionMgr;
    g_sessionMgr = nullptr;
}

SessionMgr::SessionMgr()
    : m_audioControl(AudioEngine::get(), &g_streamEngine), m_pProjectData(std::make_unique<ProjectData>()),
      m_pRunTimeData(std::make_unique<ProjectRunTimeData>())
{
    // The first history entry is made without the history notification: nothing is posted while the
    // session is being built.
    PushUndoPoint("Blank project", -1);
    // Made on m_audioControl, a member of this object, so the destructor must delete the sequencer
    // by hand before the members go.
    m_pSequencer = new Sequencer(m_audioControl);
    // Ticks reuse this storage; up to 64 messages fit before the vector has to grow.
    m_messages.reserve(64);
    SetPlayMode(SeqPlayModeLoop);
}

SessionMgr::~SessionMgr()
{
    // Repeats the check in destroySessionMgr, for a session that is deleted by any other route.
    if (liveSession() == this) setLiveSession(nullptr);
    UninstallSessionHosts();
    // The audio unit must not keep rendering through a controller that is going away.
    if (m_bAttachedToAudioUnit) RemoteIO::get().setAudioControl(nullptr);
    // The mixdown timer calls ServiceMixdown on this session, so it must end while the sequencer
    // still exists.
    StopMixdownTimer();
    delete m_pSequencer;
    m_pSequencer = nullptr;
    if (m_pLink != nullptr) {
        // The audio control has to let go of the Link reference before ABLLinkDelete makes it
        // invalid.
        m_audioControl.SetAbletonLinkRef(nullptr);
        ABLLinkDelete(m_pLink);
    }
}

void SessionMgr::Initialize(bool withLinkSession)
{
    g_streamEngine.Initialize(kStreamBuffers, FileHelper::getStreamAbsRootDirectory());
    SetSelectedGroup(0);
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const SelectedPattern pattern(g, 0);
        // The pattern is marked as existing before it is selected. The false arguments below keep
        // this set-up out of the undo history.
        m_pProjectData->SetGroupPatternExists(pattern, true);
        SetSelectedPattern(pattern, false);
        SetGroupColor(g, kInitialGroupColors[static_cast<std::size_t>(g)], false);
    }
    SetSelectedGroup(0);
    post(sessionnote::kGroupButtonDidChange);

    // A repeated call keeps the Link session it already has. The new one starts at the song's
    // tempo with a quantum of 4 beats.
    if (m_pLink == nullptr && withLinkSession) {
        m_pLink = ABLLinkNew(m_pProjectData->GetBpm(), kLinkQuantum);
        m_audioControl.SetAbletonLinkRef(m_pLink);
        // Records the starting state, so RunLoop reports only later changes; a connection already
        // present starts its timed checkpoint here.
        m_bLinkConnected = ABLLinkIsConnected(m_pLink);
        if (m_bLinkConnected) Analytics::startTimedCheckpoint(kALLINKConnected);
        // Link keeps the raw session pointer as context, so the Link session must be deleted
        // before this object's memory goes, as the destructor does.
        ABLLinkSetSessionTempoCallback(m_pLink, &SessionMgr::onLinkTempoChanged, this);
        ABLLinkSetIsEnabledCallback(m_pLink, &SessionMgr::onLinkEnabledChanged, this);
    }
    RemoteIO::get().setAudioControl(&m_audioControl);
    // Tells the destructor that there is an audio control to detach; a session that was never
    // initialized leaves the audio unit alone.
    m_bAttachedToAudioUnit = true;
    if (m_hosts != nullptr) RemoteIO::get().setHost(&m_hosts->remoteIO);
}

void SessionMgr::RunLoop()
{
    // What the engine hands back is drained here and nowhere else. The sequencer pass reads the render
    // thread's reports (AudioControl::GetEventMessages, which first flushes the command overflow).
    AudioEngine::get().collectReturnedObjects();
    // Follows the collection above, so memory released by objects returned in this tick can
    // already be considered.
    PurgeSamplePool();
    StreamEngineNotice notice;
    while (g_streamEngine.PopNotice(notice))
        foundation::logMessage("StreamEngine: notice %d for wave %u", static_cast<int>(notice.kind),
                               notice.wave);

    ServiceMixdown();
    // Planning comes before ConsumeMessages, so messages raised by this pass are handled in the
    // same tick.
    m_pSequencer->ProcessSequencer(*m_pProjectData, 0, false);
    m_pSequencer->ConsumeMessages(m_messages);
    // Handlers must not add to or clear m_messages, because this loop is still walking it.
    for (const SeqMessage& message : m_messages) HandleMessage(message);
    m_messages.clear();

    if (m_pLink != nullptr && ABLLinkIsEnabled(m_pLink)) {
        const bool connected = ABLLinkIsConnected(m_pLink);
        // Acts on changes only, which keeps the timed checkpoint's start and end paired. While
        // Link is disabled the stored state stands still, and a difference is noticed on the first
        // tick after it is enabled.
        if (connected != m_bLinkConnected) {
            m_bLinkConnected = connected;
            m_pSequencer->SetLinkIsConnected(connected);
            postState(sessionnote::kAbletonLinkConnectedChanged, connected);
            if (connected)
                Analytics::startTimedCheckpoint(kALLINKConnected);
            else
                Analytics::endTimedCheckpoint(kALLINKConnected);
        }
    }
    SendDueAnalytics();
    if (m_pRoutingController != nullptr) m_pRoutingController->poll();
}

bool SessionMgr::NeedsTicking() const
{
    return IsPlaying() || IsRendering() || !m_delayedAnalytics.empty() ||
           m_audioControl.GetDeferredCommandCount() != 0 ||
           (m_pRoutingController != nullptr && m_pRoutingController->isRunning());
}

// Runs on the main thread from RunLoop, so handlers may post notifications and change the song.
// What m_nValue and m_bFlag mean depends on the kind.
void SessionMgr::HandleMessage(const SeqMessage& message)
{
    switch (message.m_nKind) {
    case 4:
        StopRecording(false);
        break;
    // Like kind 4 but with notes to keep: the recording stops first, then the current history
    // entry is rewritten as "Recorded Audio" for the group in m_nValue.
    case 5:
        StopRecording(false);
        OverwriteUndoPoint("Recorded Audio", message.m_nValue);
        post(sessionnote::kSequencerDidStopRecording);
        RefreshSequencerPlayback();
        break;
    case 6:
        m_iVisualBarLength = m_pProjectData->GetBarLengthForSceneID(GetCurrentSceneID());
        post(sessionnote::kSeqPatLengthDidChangeDuringRecord);
        break;
    case 7:
        if (message.m_bFlag)
            DVWakeLock::lock();
        else
            DVWakeLock::unlock();
        break;
    case 8:
        SceneSwitchReceived();
        break;
    // The stop comes first, then the loop mode the user last asked for is applied to the stopped
    // transport.
    case 9:
        StopPlaying();
        SetLoopMode(m_bLoopRequested);
        break;
    case 10:
        post(sessionnote::kNotesRecorded);
        break;
    case 11:
        post(sessionnote::kBeatReset);
        break;
    case 12:
        CountInOverReceived();
        break;
    case 13:
        RecordLateNotesInHistory(message.m_nValue);
        break;
    default: // 1, 2, 3 (note and click reports) and unknown kinds need nothing here
        break;
    }
}

void SessionMgr::SendDueAnalytics()
{
    if (m_delayedAnalytics.empty()) return;
    const double now = WallClockNow();
    for (auto it = m_delayedAnalytics.begin(); it != m_delayedAnalytics.end(); ++it) {
        // An entry must be strictly past its due time; one due exactly now waits for a later tick.
        if (it->dueTime >= now) continue;
        static constexpr std::array<const char*, 3> kNames{kALEXPACKSTORELoadProject, kALEXPACKSTORELoadKit,
                                                           kALEXPACKSTORELoadInstrument};
        // The kind indexes kNames, so the range check guards the array. An entry of another kind
        // is removed without a report.
        if (it->kind >= 0 && it->kind < 3)
            Analytics::passCheckpoint(kNames[static_cast<std::size_t>(it->kind)], kALEXPACKSTORE_ProductName,
                                      it->name);
        // Erasing invalidates the iterator, so the loop must end here. Three due entries therefore
        // take three ticks.
        m_delayedAnalytics.erase(it);
        return; // one per tick
    }
}

// Plans further ahead at once, so that notes are queued before the main thread gets busy. With 20
// voices a light event gives 0.8 and a heavy one 1.6; with 14 a heavy one gives 2.0. Above 160
// voices the look-ahead stays 0 and nothing is changed. Messages from this pass wait for the next
// RunLoop.
void SessionMgr::StuffMidiBuffers(kMIDIBufferStuffEvent event)
{
    if (event != kMIDIBufferStuffEventLight && event != kMIDIBufferStuffEventHeavy) return;
    const int voices = DVAudioSettings::getMaxVoices();
    float lookAhead = 0.0f;
    if (voices <= 14)
        lookAhead = event == kMIDIBufferStuffEventLight ? 0.8f : 2.0f;
    else if (voices <= 25)
        lookAhead = event == kMIDIBufferStuffEventLight ? 0.8f : 1.6f;
    else if (voices <= 160)
        lookAhead = 0.8f;
    if (lookAhead <= 0.0f) return;
    m_pSequencer->m_fLookAhead = lookAhead;
    m_pSequencer->ProcessSequencer(*m_pProjectData, 0, false);
}

void SessionMgr::SetLinkActive(bool active)
{
    if (m_pLink != nullptr) ABLLinkSetActive(m_pLink, active);
}

// False without a Link session; the null test keeps the library from being called with a null
// reference.
bool SessionMgr::IsLinkEnabled() const
{
    return m_pLink != nullptr && ABLLinkIsEnabled(m_pLink);
}

bool SessionMgr::IsLinkConnected() const
{
    return m_pLink != nullptr && ABLLinkIsConnected(m_pLink);
}

void SessionMgr::onLinkTempoChanged(double bpm, void* context)
{
    auto* session = static_cast<SessionMgr*>(context);
    // The shared tempo is left out of a mixdown (the session leaves the Link session for it); a report
    // posted before that would otherwise re-pin the mixdown's clock at whichever block it arrived.
    if (session->IsRendering()) return;
    // Passing true stops the tempo from being proposed back to the Link session it came from.
    session->SetBpm(static_cast<float>(bpm), true);
}

void SessionMgr::onLinkEnabledChanged(bool enabled, void* /*context*/)
{
    postState(sessionnote::kAbletonLinkEnabledChanged, enabled);
    Analytics::passCheckpoint(kALLINKActivated, kALLINKActivated_State, Analytics::toString(enabled));
}

void SessionMgr::SetBpm(float bpm, bool fromLink)
{
    // Stopping a recording that captured nothing takes the song back to where the recording began but
    // leaves the tempo alone, so the new tempo is set once, here, after the stop.
    if (IsRecording()) StopRecording(false);
    m_audioControl.SetBPM(bpm, !fromLink);
    m_pProjectData->SetBpm(bpm);
    post(sessionnote::kBPMChanged);
}

// ---- ILiveSession ----

void SessionMgr::SetCurrentProjectEdited(bool edited)
{
    // The saved mark is a history position, and -1 matches none, so the song counts as edited
    // wherever undo goes. Marking it saved at position 5 makes it edited at 4 and unedited again
    // on returning to 5.
    m_bProjectEdited = edited;
    m_iSavedUndoPos = edited ? -1 : static_cast<std::int32_t>(m_undoPos);
}

eGroupDataMode SessionMgr::GetGroupMode(int group) const
{
    // A negative group stands for the selected one.
    return m_pProjectData->GetGroupMode(group < 0 ? m_iSelectedGroup : group);
}

void SessionMgr::MuteChannel(int channel, bool mute)
{
    m_pSequencer->muteChannel(channel, mute);
}

void SessionMgr::SetSamplerSamplingThreshold(float threshold)
{
    // The session has no field for either sampler threshold; both go straight to the SamplerEngine
    // instance.
    SamplerEngine::get().setSamplingThreshold(threshold);
}

void SessionMgr::SetSamplerRecordingThreshold(float threshold)
{
    SamplerEngine::get().setRecordingThreshold(threshold);
}
