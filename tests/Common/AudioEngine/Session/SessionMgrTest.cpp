#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerTick = 441;

// The application's session on the process-wide engine, rendered offline, its tick run by a stepped run
// loop (every 0.01 s of the loop renders exactly 441 frames). Pad 0 of group A plays a constant level, so
// each note start shows as a rise in the output. Every notification the session posts is recorded.
class SessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int n = 0;
        const char* root = std::getenv("DRUMVALE_ROOT");
        defaults =
            std::make_unique<foundation::UserDefaults>(std::string(root != nullptr ? root : "/tmp") +
                                                       "/session-defaults-" + std::to_string(++n) + ".plist");
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        static std::vector<std::int16_t> level(200000, 600);
        static std::vector<AudioEngine::tSampleData> zones;
        if (zones.empty()) zones.push_back(seqtest::Rig::zone(level, 0, 127));
        AudioEngine::get().setChannelSample(0, &zones);
        AudioEngine::get().setChannelOneshot(0, false);

        session = &createSessionMgr();
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
        loop.scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);
        out.reserve(44100 * 8);
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        renderer.reset();
        destroySessionMgr();
        AudioEngine::get().setChannelSample(0, nullptr);
    }

    // A session after start-up with one scene playing pattern 0 of every group.
    int startWithOneScene()
    {
        session->Initialize();
        SceneItem scene;
        session->GetProjectData().GetSceneList().AddSceneAtEnd(scene);
        const int id = session->GetProjectData().GetSceneList().GetSceneIDForPos(0);
        session->SetSelectedScene(SelectedScene(id), false);
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        posted.clear();
        return id;
    }
    void addNote(MixMusicTime at)
    {
        PatternEvent e(true);
        e.m_nChannel = 0;
        e.m_nNote = 60;
        e.m_nVelocity = 100;
        e.m_tStart = at;
        e.m_tLength = 1024;
        e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(1024));
        session->GetProjectData().AddEventToPattern(SelectedPattern(0, 0),
                                                    static_cast<int>(engine::musicTimeToTick(at)), e);
    }
    void step()
    {
        const std::size_t at = out.size();
        out.resize(at + kFramesPerTick);
        {
            dvtest::RealtimeScope renderThread;
            renderer->renderCycle(out.data() + at, kFramesPerTick);
        }
        loop.runFor(0.01);
    }
    void run(double seconds)
    {
        for (int i = static_cast<int>(seconds * 100.0 + 0.5); i > 0; --i) step();
    }
    // Music times of the frames where a note started (the output rises).
    std::vector<MixMusicTime> onsets() const
    {
        std::vector<MixMusicTime> v;
        const MixBeatMap& map = session->m_audioControl.GetBeatMap();
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].left - (i > 0 ? out[i - 1].left : 0) > 30)
                v.push_back(map.ConvertPosToMusicTime(static_cast<std::int64_t>(i) + 1));
        return v;
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::RunLoop loop{clock};
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
    std::vector<std::string> posted;
    std::vector<tStereo16bit> out;
};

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
    EXPECT_EQ(posted.back(), "DVGroupButtonDidChange");
    EXPECT_NE(session->GetLinkRef(), nullptr);
}

TEST_F(SessionTest, ASongPlayedThroughTheSessionSoundsItsNotesAtThePlannedTimes)
{
    startWithOneScene();
    for (MixMusicTime t : {0, 4096, 8192, 12288}) addNote(t);
    session->StartPlaying();
    EXPECT_EQ(posted,
              (std::vector<std::string>{"DVSequencerWillStartPlaying", "DVSequencerDidStartPlaying"}));
    run(4.2); // two one-bar loops at 120 BPM and a little more
    const auto starts = onsets();
    ASSERT_GE(starts.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(static_cast<double>(starts[i]), 4096.0 * static_cast<double>(i), 2.0);
    }
    posted.clear();
    session->StopPlaying();
    EXPECT_EQ(posted, (std::vector<std::string>{"DVSceneSelectedChanged", "DVSequencerDidStopPlaying"}));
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
         {"DVSceneSelectedChanged", "DVSequencerDidStopPlaying"}},
        {"loop off", [](SessionMgr& s) { s.SetLoopMode(false); }, {"DVTimelineLoopChanged"}},
        {"loop on while looping", [](SessionMgr& s) { s.SetLoopMode(true); }, {}},
        {"song mode",
         [](SessionMgr& s) { s.SetPlayMode(SeqPlayModeSceneList); },
         {"DVPatternStepModeDidDeactivate"}},
        {"record from stop",
         [](SessionMgr& s) { s.StartRecording(); },
         {"DVSequencerWillStartRecording", "DVPatternHistoryPosDidChange", "DVSequencerWillStartPlaying",
          "DVSequencerDidStartRecording"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroySessionMgr();
        renderer.reset();
        session = &createSessionMgr();
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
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
    EXPECT_NE(std::find(posted.begin(), posted.end(), "DVUndoPerformed"), posted.end());
    EXPECT_EQ(posted.back(), "DVSequencerDidStopRecordingCountIn");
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
    EXPECT_EQ(posted, (std::vector<std::string>{"DVSceneSelectedChanged"}));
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
