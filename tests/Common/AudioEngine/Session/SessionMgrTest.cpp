#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "tests/Common/AudioEngine/Session/SessionRig.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using sessiontest::SessionTest;

TEST_F(SessionTest, ConstructionPostsNothingAndHoldsTheBlankProjectPoint)
{
    // SetUp built the session before observing: build a second one while observing.
    std::vector<std::string> seen;
    const auto t = foundation::NotificationCenter::defaultCenter().addObserver(
        "", [&seen](const foundation::Notification& note) { seen.push_back(note.name); });
    {
        SessionMgr other;
        EXPECT_EQ(other.GetUndoCount(), 1u);
        EXPECT_EQ(other.GetUndoText(0), "Blank project");
        EXPECT_FALSE(other.IsPlaying());
        EXPECT_EQ(other.GetPlayMode(), SeqPlayModeLoop);
        EXPECT_EQ(other.GetProjectData().GetSceneList().GetNumberOfScenes(), 0);
    }
    foundation::NotificationCenter::defaultCenter().removeObserver(t);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(liveSession(), session);
}

TEST_F(SessionTest, InitializeMakesPatternZeroAndColoursOfEveryGroup)
{
    session->Initialize();
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(session->GetProjectData().DoesGroupPatternExist(SelectedPattern(g, 0)));
        EXPECT_EQ(session->GetProjectData().GetGroupColor(g), 1 + 2 * g);
    }
    EXPECT_EQ(session->m_iSelectedGroup, 0);
    EXPECT_EQ(session->GetUndoCount(), 1u); // no undo point for start-up
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), sessionnote::kGroupButtonDidChange);
    EXPECT_NE(session->GetLinkRef(), nullptr);
}

TEST_F(SessionTest, ASongPlayedThroughTheSessionSoundsItsNotesAtThePlannedTimes)
{
    startWithOneScene();
    for (MixMusicTime t : {0, 4096, 8192, 12288}) addNote(t);
    session->StartPlaying();
    EXPECT_EQ(posted, (std::vector<std::string>{sessionnote::kSequencerWillStartPlaying,
                                                sessionnote::kSequencerDidStartPlaying}));
    run(4.2); // two one-bar loops at 120 BPM and a little more
    const auto starts = onsets();
    ASSERT_GE(starts.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(static_cast<double>(starts[i]), 4096.0 * static_cast<double>(i), 2.0);
    }
    posted.clear();
    session->StopPlaying();
    EXPECT_EQ(posted, (std::vector<std::string>{sessionnote::kSceneSelectedChanged,
                                                sessionnote::kSequencerDidStopPlaying}));
    EXPECT_FALSE(session->IsPlaying());
    // Nothing starts once the transport has stopped.
    run(1.0);
    EXPECT_EQ(onsets().size(), starts.size());
}

TEST_F(SessionTest, TransportActionsPostTheirNotifications)
{
    struct Case
    {
        const char* name;
        void (*act)(SessionMgr&);
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"stop while stopped",
         [](SessionMgr& s) { s.StopPlaying(); },
         {sessionnote::kSceneSelectedChanged, sessionnote::kSequencerDidStopPlaying}},
        {"loop off", [](SessionMgr& s) { s.SetLoopMode(false); }, {sessionnote::kTimelineLoopChanged}},
        {"loop on while looping", [](SessionMgr& s) { s.SetLoopMode(true); }, {}},
        {"song mode",
         [](SessionMgr& s) { s.SetPlayMode(SeqPlayModeSceneList); },
         {sessionnote::kPatternStepModeDidDeactivate}},
        {"record from stop",
         [](SessionMgr& s) { s.StartRecording(); },
         {sessionnote::kSequencerWillStartRecording, sessionnote::kPatternHistoryPosDidChange,
          sessionnote::kSequencerWillStartPlaying, sessionnote::kSequencerDidStartRecording}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        startWithOneScene();
        c.act(*session);
        EXPECT_EQ(posted, c.want);
    }
}

TEST_F(SessionTest, ARecordingThatCapturesNothingLeavesNoHistory)
{
    startWithOneScene();
    session->CaptureUndoPoint("Edit", 0);
    session->Undo();
    ASSERT_EQ(session->GetUndoCount(), 2u);
    ASSERT_EQ(session->m_undoPos, 0);

    session->StartRecording();
    EXPECT_TRUE(session->IsRecording());
    EXPECT_EQ(session->GetUndoCount(), 2u); // the redo entry was cut, "Recording" added
    EXPECT_EQ(session->GetUndoText(1), "Recording (Group A)");
    // A second request changes nothing: no second entry.
    session->StartRecording();
    EXPECT_EQ(session->GetUndoCount(), 2u);

    run(0.3); // still in the count-in
    posted.clear();
    session->StopRecording(false);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_EQ(session->GetUndoCount(), 1u);
    EXPECT_EQ(session->m_undoPos, 0);
    EXPECT_EQ(session->GetUndoText(0), "Blank project");
    ASSERT_FALSE(posted.empty());
    EXPECT_NE(std::find(posted.begin(), posted.end(), sessionnote::kUndoPerformed), posted.end());
    EXPECT_EQ(posted.back(), sessionnote::kSequencerDidStopRecordingCountIn);
}

TEST_F(SessionTest, UndoAndRedoRestoreTheSongAndTheSavedMark)
{
    startWithOneScene();
    session->m_iSavedUndoPos = 0;
    session->GetProjectData().SetBpm(90.0f);
    session->CaptureUndoPoint("Change Tempo", -1);
    EXPECT_TRUE(session->IsCurrentProjectEdited());
    EXPECT_TRUE(session->Undo());
    EXPECT_FLOAT_EQ(session->GetProjectData().GetBpm(), 120.0f);
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    EXPECT_FALSE(session->Undo());
    EXPECT_TRUE(session->Redo());
    EXPECT_FLOAT_EQ(session->GetProjectData().GetBpm(), 90.0f);
    EXPECT_FALSE(session->Redo());
    // A new edit after an undo cuts the redo branch, and with it the saved entry when it lay there.
    session->m_iSavedUndoPos = 1;
    EXPECT_TRUE(session->Undo());
    session->CaptureUndoPoint("Other", 2);
    EXPECT_EQ(session->GetUndoText(1), "Other (Group C)");
    EXPECT_EQ(session->m_iSavedUndoPos, -1);
}

TEST_F(SessionTest, QueuedScenesAndPendingPlayModes)
{
    const int first = startWithOneScene();
    SceneList& scenes = session->GetProjectData().GetSceneList();
    scenes.AddSceneAtEnd(SceneItem());
    const int second = scenes.GetSceneIDForPos(1);

    // Stopped: queuing a scene selects it at once.
    session->SetUserSelectedScene(SelectedScene(second));
    EXPECT_EQ(session->GetCurrentSceneID(), second);
    session->SetUserSelectedScene(SelectedScene(first));

    // Looping: a queued scene enters mode 2, and loop mode returns after the switch.
    session->StartPlaying();
    run(0.5);
    posted.clear();
    session->SetUserSelectedScene(SelectedScene(second));
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeQueued);
    EXPECT_EQ(session->m_iUserOnDeckScene, second);
    EXPECT_EQ(posted, (std::vector<std::string>{sessionnote::kSceneSelectedChanged}));
    // Song mode asked for while the queued scene waits is deferred to the switch.
    session->SetPlayMode(SeqPlayModeSceneList);
    EXPECT_TRUE(session->m_bPendingSongMode);
    EXPECT_FALSE(session->GetIsOrWillBeLoopMode());
    run(2.0);
    EXPECT_EQ(session->GetCurrentSceneID(), second);
    EXPECT_FALSE(session->m_bPendingSongMode);
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeSceneList);
    EXPECT_EQ(session->m_iUserOnDeckScene, -1);
    // In song mode the scene after the last is the first.
    EXPECT_EQ(session->m_iOnDeckScene, first);
    session->StopPlaying();
}

TEST_F(SessionTest, LiveSetupHooksReachTheSequencerAndTheHistory)
{
    startWithOneScene();
    EXPECT_EQ(liveSession(), session);
    EXPECT_EQ(livesession::groupMode(-1), eGroupDataModePads);
    session->GetProjectData().SetGroupMode(1, eGroupDataModeKeys);
    EXPECT_EQ(livesession::groupMode(1), eGroupDataModeKeys);
    EXPECT_FALSE(livesession::isRecording());
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    livesession::markProjectEdited();
    EXPECT_TRUE(session->IsCurrentProjectEdited());
}

} // namespace

namespace {

// The tick over a playing song, once warmed up, takes no memory: a steady 0.01 s timer on the main thread
// must not stall on the allocator while the screens are busy. (It takes two main-thread locks, shared with
// sample loaders: the voice engine's command backlog is flushed under its mutex each tick, and the sample
// pool is purged under its own once a second.)
TEST_F(SessionTest, ASteadyTickOverAPlayingSongDoesNotAllocate)
{
    startWithOneScene();
    for (int g = 0; g < engine::kGroupCount; ++g)
        session->GetProjectData().SetPatternLength(SelectedPattern(g, 0), 2);
    for (std::int64_t t = 0; t < 2 * 16384; t += 512) addNote(t);
    session->StartPlaying();
    run(3.0); // every buffer and list has grown to its working size
    dvtest::resetRealtimeViolations();
    constexpr int kTicks = 400;
    for (int i = 0; i < kTicks; ++i) {
        step();
        dvtest::RealtimeScope mainThread;
        session->RunLoop();
    }
    const dvtest::RealtimeCounts counts = dvtest::realtimeViolations();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    // The backlog's lock each tick and the sample pool's at its purges; a lock per note would be far more.
    EXPECT_LE(counts.locks, static_cast<std::size_t>(kTicks + kTicks / 10));
    session->StopPlaying();
}

} // namespace

namespace {

TEST_F(SessionTest, LinkSwitchesAreAnnouncedWithTheirState)
{
    startWithOneScene();
    std::vector<std::pair<std::string, std::optional<bool>>> seen;
    const auto t = foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kAbletonLinkEnabledChanged, [&seen](const foundation::Notification& note) {
            seen.emplace_back(note.name, note.userInfo.getBool("state"));
        });
    SessionMgr::onLinkEnabledChanged(true, session);
    SessionMgr::onLinkEnabledChanged(false, session);
    foundation::NotificationCenter::defaultCenter().removeObserver(t);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, std::optional<bool>(true));
    EXPECT_EQ(seen[1].second, std::optional<bool>(false));
    EXPECT_EQ(posted, (std::vector<std::string>{sessionnote::kAbletonLinkEnabledChanged,
                                                sessionnote::kAbletonLinkEnabledChanged}));
}

} // namespace
