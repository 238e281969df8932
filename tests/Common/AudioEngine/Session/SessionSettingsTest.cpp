/*
 * Checks that a setting changed through the session reaches the places that hold it: the project
 * data, the run-time data, the sequencer, the live setup and the voice engine. Tests usually
 * change one setting on `session`, read it back from those holders, then look at what went with
 * it: undo entries, notifications in `posted`, usage events and feature steps. What SessionMgr
 * reports to its feature step handler lands in a file-level list that SetUp empties for each test.
 * The engine and ProjectInfo are shared by the whole process, so a test that sets their state
 * directly must not count on what an earlier one left.
 */
#include "Common/AudioEngine/Session/SessionHosts.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"

#include <algorithm>
#include <array>

using sessiontest::SessionFixture;

namespace {

// File-level because the handler is a plain function with no object to keep its results in. It
// outlives each test, so SetUp has to empty it.
std::vector<std::pair<int, int>> g_featureSteps;

void recordFeatureStep(int feature, int step)
{
    g_featureSteps.emplace_back(feature, step);
}

} // namespace

class SessionSettingsTest : public SessionFixture
{
protected:
    // The base runs first, so that whatever it reports while building the session is cleared
    // before the test begins. The handler goes in last, onto an empty list.
    void SetUp() override
    {
        SessionFixture::SetUp();
        g_featureSteps.clear();
        SessionMgr::SetFeatureStepHandler(&recordFeatureStep);
    }
    void TearDown() override
    {
        // The handler is set on the class, not on one session, so it is taken off before the base
        // tears down; otherwise steps would still be recorded during and after teardown.
        SessionMgr::SetFeatureStepHandler(nullptr);
        SessionFixture::TearDown();
    }
    // Gives -2 when the scene does not exist, so that a missing scene cannot pass for the -1
    // expected of a scene whose group has lost its pattern.
    int patternOfGroupInScene(int scene, int group) const
    {
        const SceneItem* item = session->GetProjectData().GetSceneList().FindScene(scene);
        return item != nullptr ? item->m_aPatterns[static_cast<std::size_t>(group)] : -2;
    }
};

// The mode change has to stop the recording and drop the group's old patterns in all scenes, not
// just the current one. Group B ends with the existing but empty pattern 0 in scene `sceneId`,
// while the other scene, which played pattern 2, falls back to -1 and pattern 2 is gone along with
// its note.
TEST_F(SessionSettingsTest, ChangingTheGroupModeWhileRecordingLeavesOneEmptyPatternInTheCurrentSceneOnly)
{
    ProjectData& song = session->GetProjectData();
    // A second scene plays pattern 2 of group B, which holds notes.
    SceneItem other;
    other.m_aPatterns[1] = 2;
    ASSERT_TRUE(song.GetSceneList().AddSceneAtEnd(other));
    const int otherId = song.GetSceneList().GetSceneIDForPos(1);
    song.SetGroupPatternExists(SelectedPattern(1, 2), true);
    PatternEvent note(true);
    note.m_nChannel = 18;
    note.m_nNote = 60;
    note.m_tLength = 1024;
    ASSERT_TRUE(song.AddEventToPattern(SelectedPattern(1, 2), 0, note));
    session->CaptureUndoPoint("Add Scene", -1);

    session->StartRecording();
    ASSERT_TRUE(session->IsRecording());
    // Drops what starting the recording posted, so the order check below sees only what the mode
    // change caused.
    posted.clear();
    session->SetGroupMode(1, eGroupDataModeKeys);

    EXPECT_FALSE(session->IsPlaying());
    EXPECT_EQ(song.GetGroupMode(1), eGroupDataModeKeys);
    EXPECT_EQ(ProjectInfo::get().getGroup(1)->getChannelGroupMode(), eGroupDataModeKeys);
    EXPECT_EQ(patternOfGroupInScene(sceneId, 1), 0);
    EXPECT_EQ(patternOfGroupInScene(otherId, 1), -1);
    EXPECT_TRUE(song.DoesGroupPatternExist(SelectedPattern(1, 0)));
    EXPECT_FALSE(song.DoesGroupPatternExist(SelectedPattern(1, 2)));
    EXPECT_TRUE(song.IsGroupPatternEmpty(SelectedPattern(1, 0)));
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Change Group Mode (Group B)");
    // Will-change, then (among others) a timeline rebuild, then did-change.
    const std::vector<std::string> names = postedNames();
    // Each search starts from the previous hit, which proves the order while allowing other
    // notifications in between.
    auto it = std::find(names.begin(), names.end(), sessionnote::kGroupModeWillChange);
    ASSERT_NE(it, names.end());
    it = std::find(it, names.end(), sessionnote::kTimelineRebuild);
    ASSERT_NE(it, names.end());
    EXPECT_NE(std::find(it, names.end(), sessionnote::kGroupModeDidChange), names.end());
}

TEST_F(SessionSettingsTest, SettingTheModeAGroupHasRebindsItsChannelsOnly)
{
    // Puts only the live group out of step; the project data keeps its own mode. Asking for that
    // same mode must still bring the channels back to pads, but without an undo entry, a
    // will/did-change pair or a timeline rebuild, since the song has not changed.
    ProjectInfo::get().getGroup(2)->setChannelGroupMode(eGroupDataModeRecorder);
    const std::size_t history = session->GetUndoCount();
    posted.clear();
    session->SetGroupMode(2, eGroupDataModePads);
    EXPECT_EQ(ProjectInfo::get().getGroup(2)->getChannelGroupMode(), eGroupDataModePads);
    EXPECT_EQ(session->GetUndoCount(), history);
    EXPECT_FALSE(wasPosted(sessionnote::kGroupModeWillChange));
    EXPECT_FALSE(wasPosted(sessionnote::kGroupModeDidChange));
    EXPECT_FALSE(wasPosted(sessionnote::kTimelineRebuild));
}

TEST_F(SessionSettingsTest, GroupMutesFollowTheUserAndAnAudioRecordingThroughTheSpeaker)
{
    // `state` is the stored reason for a mute and `shownMuted` is what the user sees. They part in
    // the fourth row: group 0 is in recorder mode and is the one recorded into, so it holds the
    // auto-recording state yet is not shown as muted. Group 2 in the same situation is shown
    // muted, and a user's mute takes precedence over the automatic one.
    struct Case
    {
        const char* what;
        bool recordingAudioThroughSpeaker;
        bool mute;
        int group;
        eGroupMuteState state;
        bool shownMuted;
    };
    for (const Case& c : std::to_array<Case>({
             {"muted by the user", false, true, 2, eGroupMuteStateUser, true},
             {"unmuted", false, false, 2, eGroupMuteStateNone, false},
             {"unmuted while recording audio", true, false, 2, eGroupMuteStateAutoRecording, true},
             {"the group recorded into", true, false, 0, eGroupMuteStateAutoRecording, false},
             {"muted while recording audio", true, true, 2, eGroupMuteStateUser, true},
         })) {
        SCOPED_TRACE(c.what);
        // Every case starts from a user mute, set while the transport is stopped, so the unmuting
        // rows make a real change.
        session->SetGroupMute(c.group, true);
        session->GetProjectData().SetGroupMode(0, c.recordingAudioThroughSpeaker ? eGroupDataModeRecorder
                                                                                 : eGroupDataModePads);
        ProjectInfo::get().setSpeakerState(Audio::kSpeakerBuiltIn);
        // The transport state is written directly, so the mute rules can be tested without running
        // an audio recording. The speaker is built-in in every row; only the mode of group 0 and
        // this state vary.
        session->m_pSequencer->m_nTransportState =
            c.recordingAudioThroughSpeaker ? Sequencer::kRecordingPunchIn : Sequencer::kStopped;
        posted.clear();

        session->SetGroupMute(c.group, c.mute);
        EXPECT_EQ(session->GetRunTimeData().GetGroupMuteState(c.group), c.state);
        EXPECT_EQ(session->GetGroupMute(c.group), c.shownMuted);
        // A muted group is drawn in colour 17 on the timeline instead of its own, which stays
        // unchanged underneath.
        EXPECT_EQ(session->GetGroupColorForTimeline(c.group),
                  c.shownMuted ? 17 : session->GetGroupColor(c.group));
        EXPECT_TRUE(wasPosted(sessionnote::kTimelineRebuild));
        // Back to stopped, or the next case's preparing mute would run as if a recording were
        // still on.
        session->m_pSequencer->m_nTransportState = Sequencer::kStopped;
    }
    // Through an external output nothing is muted for the recording.
    session->GetProjectData().SetGroupMode(0, eGroupDataModeRecorder);
    // Same setup as the "unmuted while recording audio" row apart from the output, and group 2 is
    // again muted by the user from the last row. Unmuting now gives no mute at all instead of the
    // automatic one.
    ProjectInfo::get().setSpeakerState(Audio::kSpeakerExternal);
    session->m_pSequencer->m_nTransportState = Sequencer::kRecordingPunchIn;
    session->SetGroupMute(2, false);
    EXPECT_EQ(session->GetRunTimeData().GetGroupMuteState(2), eGroupMuteStateNone);
}

// A chord type is remembered per kind of scale. Chromatic holds 203; going to major brings up that
// side's first type, 300, so a chord event goes out ahead of the scale event. Major to minor keeps
// 300, as the two share one memory, and only the scale event is sent.
TEST_F(SessionSettingsTest, ScaleChangesSendTheRememberedChordTypeOnlyWhenItChanges)
{
    session->SetScale(0, DVScaleTypeChromatic);
    session->SetChordType(0, static_cast<DVChordTypeEnum>(203));
    ASSERT_EQ(session->GetChordMode(0), DVChordModeHarmonizer);
    ASSERT_EQ(session->GetChordType(), 203);

    markUsage();
    session->SetScale(0, DVScaleTypeMajor);
    EXPECT_EQ(session->GetChordType(), DVChordTypeScaleFirst);
    std::vector<sessiontest::UsageEvent> events = usage();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "TESSARO Change Chord");
    EXPECT_EQ(events[0].params["type"], "300");
    EXPECT_EQ(events[0].params["mode"], "1");
    EXPECT_EQ(events[1].name, "TESSARO Change Scale");
    EXPECT_EQ(events[1].params["scale"], "1");
    EXPECT_EQ(events[1].params["group"], "0");

    markUsage();
    session->SetScale(0, DVScaleTypeMinor);
    EXPECT_EQ(usageNames(), std::vector<std::string>{"TESSARO Change Scale"});
    EXPECT_EQ(session->GetScale(0), DVScaleTypeMinor);

    markUsage();
    session->SetRootKey(0, static_cast<DVScaleRootEnum>(5));
    EXPECT_EQ(session->GetRootKey(0), 5);
    events = usage();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].params["key"], "5");
    // A root key change also reports the scale in force, here still minor.
    EXPECT_EQ(events[0].params["scale"], "2");
}

// The relative index is the type less the base of its hundred: 305 gives 5, 212 gives 12, 415
// gives 15. Types in the 200s and 300s belong to the harmonizer, those in the 400s to the chord
// sets.
TEST_F(SessionSettingsTest, ChordTypesGiveTheirModeAndTheirIndexWithinTheirFamily)
{
    struct Case
    {
        int type;
        DVChordModeEnum mode;
        int relative;
    };
    // The row order matters for the end of the test: 415 is the last chord-set type set, and the
    // harmonizer rows after it must not overwrite it.
    for (const Case& c : std::to_array<Case>({{305, DVChordModeHarmonizer, 5},
                                              {212, DVChordModeHarmonizer, 12},
                                              {410, DVChordModeChordSet, 10},
                                              {415, DVChordModeChordSet, 15},
                                              {306, DVChordModeHarmonizer, 6},
                                              {200, DVChordModeHarmonizer, 0}})) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SessionMgr::GetChordModeForType(c.type), c.mode);
        session->SetChordType(0, static_cast<DVChordTypeEnum>(c.type));
        EXPECT_EQ(session->GetChordMode(0), c.mode);
        EXPECT_EQ(session->GetChordTypeRelativeIndex(), c.relative);
    }
    // Includes values just outside the families: 199 below the first, 307 after 306, 399 below the
    // 400s and 416 after 415.
    for (int type : {0, 1, 199, 307, 399, 416})
        EXPECT_EQ(SessionMgr::GetChordModeForType(type), DVChordModeOff) << type;
    session->SetChordMode(0, DVChordModeOff);
    EXPECT_EQ(session->GetChordTypeRelativeIndex(), 0);
    // The chord-set type was remembered.
    session->SetChordMode(0, DVChordModeChordSet);
    EXPECT_EQ(session->GetChordType(), 415);
}

TEST_F(SessionSettingsTest, ArpeggiatorSettingsReachTheSequencerAndReportAsTheGroupSees)
{
    session->SetArpRate(0, 8, 5);
    EXPECT_EQ(session->GetArpRate(0, 5), 8);
    EXPECT_EQ(session->GetRunTimeData().GetArpRate(0), 8);
    EXPECT_TRUE(usage().empty());
    EXPECT_TRUE(g_featureSteps.empty());

    // Switching on sends no usage event by itself. The rate, mode and octave changes that follow
    // send one each, and switching off sends the fourth.
    session->SetArpEnabledUser(0, true);
    EXPECT_TRUE(session->GetArpEnabledUser());
    EXPECT_TRUE(usage().empty());
    session->SetArpRate(16);
    session->SetArpMode(0, static_cast<DVArpModeEnum>(2));
    session->SetArpNumOctaves(0, 3);
    EXPECT_EQ(session->GetArpRate(), 16);
    EXPECT_EQ(session->GetArpMode(), 2);
    EXPECT_EQ(session->GetArpNumOctaves(), 3);
    session->SetArpEnabledUser(0, false);
    const std::vector<sessiontest::UsageEvent> events = usage();
    ASSERT_EQ(events.size(), 4u);
    for (const auto& e : events) EXPECT_EQ(e.name, "TESSARO Change Arp");
    EXPECT_EQ(events[0].params.at("rate"), "16");
    // Each event carries the whole arpeggiator setting, not just the changed value: the octave
    // event also holds mode 2, set one call earlier.
    EXPECT_EQ(events[2].params.at("octaves"), "3");
    EXPECT_EQ(events[2].params.at("mode"), "2");
    EXPECT_EQ(events[3].params.at("rate"), "0"); // switched off
    // Mode and octaves mark the arpeggiator feature's first step on every device.
    EXPECT_GE(std::count(g_featureSteps.begin(), g_featureSteps.end(), std::pair{12, 0}), 2);

    session->SetArpEnabled(0, true);
    EXPECT_TRUE(session->GetArpEnabled(0));
    session->SetArpEnabled(0, false);
    EXPECT_FALSE(session->GetArpEnabled(0));
}

TEST_F(SessionSettingsTest, ALoadedProjectsKeysSettingsApplyWithTheArpeggiatorOff)
{
    ProjectRunTimeData loaded;
    loaded.SetScaleRoot(1, static_cast<DVScaleRootEnum>(7));
    loaded.SetScaleType(1, DVScaleTypeMinor);
    loaded.SetChordType(1, DVScaleTypeMinor, DVChordModeHarmonizer, static_cast<DVChordTypeEnum>(304));
    loaded.SetChordType(1, DVScaleTypeChromatic, DVChordModeHarmonizer, static_cast<DVChordTypeEnum>(211));
    loaded.SetChordType(1, DVScaleTypeChromatic, DVChordModeChordSet, static_cast<DVChordTypeEnum>(407));
    loaded.SetActiveChordMode(1, DVChordModeHarmonizer);
    loaded.SetArpEnabled(1, true);
    loaded.SetArpRate(1, 12);
    loaded.SetArpMode(1, static_cast<DVArpModeEnum>(3));
    loaded.SetArpOctaves(1, 2);
    loaded.SetPressureMode(1, DVPressureModeRepeatRate);
    // Turned on beforehand so that the check for off below shows the apply switching it off, not
    // merely leaving it alone.
    session->SetArpEnabled(1, true);

    session->ApplyKeyboardSettingsToSequencer(loaded);
    const ProjectRunTimeData& own = session->GetRunTimeData();
    EXPECT_EQ(session->GetRootKey(1), 7);
    EXPECT_EQ(session->GetScale(1), DVScaleTypeMinor);
    EXPECT_EQ(own.GetActiveChordType(1), 304);
    // The major row expects 304 although only minor was loaded with it, because major and minor
    // share their remembered type. The two chromatic rows show that types for scales and modes not
    // currently active are carried over too.
    for (auto [scale, mode, type] : {std::tuple{DVScaleTypeChromatic, DVChordModeHarmonizer, 211},
                                     std::tuple{DVScaleTypeMajor, DVChordModeHarmonizer, 304},
                                     std::tuple{DVScaleTypeChromatic, DVChordModeChordSet, 407}})
        EXPECT_EQ(own.GetChordType(1, scale, mode), type);
    // Two switches that differ on purpose: the arpeggiator itself is off after a load, while the
    // run-time data keeps the loaded choice of on.
    EXPECT_FALSE(session->GetArpEnabled(1));
    EXPECT_TRUE(own.GetArpEnabled(1));
    EXPECT_EQ(session->GetArpRate(1, -1), 12);
    EXPECT_EQ(session->GetSequencer()->GetArpMode(1), 3);
    EXPECT_EQ(session->GetSequencer()->GetArpNumOctaves(1), 2);
    EXPECT_EQ(own.GetPressureMode(1), DVPressureModeRepeatRate);
    // Applying loaded settings is not a user's change, so it must not be counted as usage.
    EXPECT_TRUE(usage().empty());
}

TEST_F(SessionSettingsTest, PadAndGroupColours)
{
    session->SetColorForPad(0, 3, 9);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Change Pad Color (Group A)");
    const std::vector<sessiontest::UsageEvent> events = usage();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "COLOR Change Pad");
    EXPECT_EQ(events[0].params.at("hue"), "9");
    // The pad buttons hear of it once the calling code has returned to the loop.
    EXPECT_FALSE(wasPosted(sessionnote::kPadButtonColorChange));
    // Runs the work queued for the main thread, which is where the colour notification is posted.
    drainMainQueue();
    const auto it = std::find_if(posted.begin(), posted.end(), [](const sessiontest::Posted& p) {
        return p.name == sessionnote::kPadButtonColorChange;
    });
    ASSERT_NE(it, posted.end());
    EXPECT_EQ(it->object.integerOr(-1), 3);

    ProjectInfo::get().getGroup(0)->setCurrentChannel(3);
    EXPECT_EQ(session->GetColorForPad(0, 3), 9);
    EXPECT_EQ(session->GetColorForSelectedPad(), 9);
    // In keys mode pads take the group's colour, so the 9 given to pad 3 no longer shows.
    session->SetGroupMode(0, eGroupDataModeKeys);
    EXPECT_EQ(session->GetColorForPad(0, 3), session->GetGroupColor(0));
    EXPECT_EQ(session->GetColorForSelectedPad(), session->GetGroupColor(0));

    session->SetGroupColor(2, 11, true);
    EXPECT_EQ(session->GetGroupColor(2), 11);
    session->SetDefaultGroupColors();
    // The defaults are 1, 3, 5 and 7, so group 2 goes from 11 back to 5.
    for (int g = 0; g < 4; ++g) EXPECT_EQ(session->GetGroupColor(g), 1 + 2 * g);

    session->SetPressureMode(DVPressureModeVelocity);
    EXPECT_EQ(session->GetPressureMode(), DVPressureModeVelocity);
    EXPECT_TRUE(wasPosted(sessionnote::k3DTouchPerformanceModeChanged));
}

// One call must move four holders together: the session, the sequencer, the live setup and the
// selected pattern's group.
TEST_F(SessionSettingsTest, SelectingAGroupTellsTheSequencerAndTheLiveSetup)
{
    session->SetSelectedGroup(2);
    EXPECT_EQ(session->m_iSelectedGroup, 2);
    EXPECT_EQ(session->GetSequencer()->m_nSelectedGroup, 2);
    EXPECT_EQ(ProjectInfo::get().getCurrentGroup(), 2);
    EXPECT_EQ(session->m_selectedPattern.m_nGroup, 2);
}

TEST_F(SessionSettingsTest, TheAudioUnitsHostReadsAndWritesTheLiveSetupWithoutMarkingTheProjectEdited)
{
    SessionRemoteIOHost host;
    host.setMicState(3);
    EXPECT_EQ(host.getMicState(), 3);
    EXPECT_EQ(ProjectInfo::get().getInputState(), 3);
    host.setMicrophoneAvailable(true);
    EXPECT_TRUE(ProjectInfo::get().isMicrophoneAvailable());
    host.setSessionRestartNeeded(true);
    EXPECT_TRUE(ProjectInfo::get().isSessionRestartNeeded());
    SessionRemoteIOHost::setIsMonitorOn(true);
    EXPECT_TRUE(host.isMonitorOn());
    SessionRemoteIOHost::setIsMonitorOn(false);

    // (The effects stay as they are: the engine keeps them for the other tests of this program.)
    const Audio::eFX current = ProjectInfo::get().getEffect(0)->getCurrentFX();
    // A project counts as edited when the undo position has left the saved one or when the edited
    // mark is set, so both are settled before the effects are reapplied.
    session->m_iSavedUndoPos = static_cast<std::int32_t>(session->m_undoPos);
    session->SetCurrentProjectEdited(false);
    ASSERT_FALSE(session->IsCurrentProjectEdited());
    host.reapplyEffectSlots();
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    EXPECT_EQ(ProjectInfo::get().getEffect(0)->getCurrentFX(), current);
}

// In the last row the early release leaves the count at 0, so the press that follows gives 1; a
// count allowed to reach -1 would end at 0 and lose a held key. The released flag follows the last
// call alone: true after an up, even with none down, and false after a down.
TEST_F(SessionSettingsTest, KeyboardKeysAreCountedInTheVoiceEngineNeverBelowZero)
{
    AudioEngine& engine = AudioEngine::get();
    struct Case
    {
        const char* name;
        std::vector<bool> presses; // true: down, false: up
        int keysDown;
        bool released;
    };
    for (const Case& c : std::to_array<Case>({
             {"two down", {true, true}, 2, false},
             {"two down, one up", {true, true, false}, 1, true},
             {"up with none down", {false, false}, 0, true},
             {"up, then down", {false, true}, 1, false},
         })) {
        SCOPED_TRACE(c.name);
        // The count lives in the shared engine and would otherwise carry over from the previous
        // row.
        engine.m_iKeysDown = 0;
        for (bool down : c.presses) session->SetKeyPressed(down);
        EXPECT_EQ(engine.m_iKeysDown.load(), c.keysDown);
        EXPECT_EQ(engine.m_bKeyReleased.load(), c.released);
    }
    engine.m_iKeysDown = 0;
}
