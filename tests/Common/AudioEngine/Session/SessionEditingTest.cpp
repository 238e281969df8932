/*
 * Drives the session's editing calls and checks what each leaves behind: the pattern and scene
 * data, the undo history, the selection and the notifications it posted. Most tests start with
 * startWithOneScene(), and those that edit pads or steps then call padsMode(), because step edits
 * go to the current pad of the selected group. Some tests write straight to ProjectData or the
 * sequencer's members to set up a state without a session edit, then let the session act on it.
 * Undo texts are read at GetUndoCount() - 1, the newest entry, which after an Undo() can be one
 * that is waiting for redo.
 */
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "tests/Common/AudioEngine/Session/SessionRig.h"

#include <array>
#include <functional>

namespace {

using sessiontest::SessionTest;

// Group A's live setup in pads mode with pad `pad` current, as the pads page leaves it.
void padsMode(int pad)
{
    GroupInfo* info = ProjectInfo::get().getGroup(0);
    // The mode decides whether a step edit has an effect: on a keys channel AddStep() leaves a
    // history entry but adds no note.
    info->setChannelGroupMode(eGroupDataModePads);
    info->setCurrentChannel(pad);
}

// Runs a table of single actions, each on a restarted session, and compares the whole list of
// posted names. Order and repeats count: duplicating a scene at the end has to post
// kSelectedPatternChanged three times before the scene's own notifications.
TEST_F(SessionTest, EditsPostTheirNotificationsInOrder)
{
    struct Case
    {
        const char* name;
        // The session comes in as an argument because the table is built before restartSession()
        // runs for each case, so no lambda holds on to an earlier session.
        std::function<void(SessionMgr&)> act;
        std::vector<std::string> want;
        int undoPoints; // entries the action adds
    };
    // Rows that expect an empty list and 0 are requests that change nothing, such as setting the
    // length the pattern already has. Deleting a slot adds an undo point, while creating one only
    // rebuilds the timeline.
    const std::vector<Case> cases = {
        {"clear pattern",
         [](SessionMgr& s) { s.ClearPattern(SelectedPattern(0, 0)); },
         {sessionnote::kPatternHistoryPosDidChange, sessionnote::kSequencerPatternLengthDidClear,
          sessionnote::kSequencerPatternLengthDidChange},
         1},
        {"double pattern",
         [](SessionMgr& s) { s.DoublePattern(SelectedPattern(0, 0)); },
         {sessionnote::kPatternHistoryPosDidChange, sessionnote::kSequencerPatternLengthDidChange},
         1},
        {"grow pattern",
         [](SessionMgr& s) { s.SetPatternLength(SelectedPattern(0, 0), 2); },
         {sessionnote::kPatternHistoryPosDidChange, sessionnote::kSequencerPatternLengthDidChange},
         1},
        {"same length", [](SessionMgr& s) { s.SetPatternLength(SelectedPattern(0, 0), 1); }, {}, 0},
        {"delete pattern slot",
         [](SessionMgr& s) { s.SetPatternExists(SelectedPattern(1, 0), false); },
         {sessionnote::kPatternHistoryPosDidChange, sessionnote::kTimelineRebuild},
         1},
        {"create pattern slot",
         [](SessionMgr& s) { s.SetPatternExists(SelectedPattern(1, 2), true); },
         {sessionnote::kTimelineRebuild},
         0},
        {"select a missing slot",
         [](SessionMgr& s) { s.SetSelectedPattern(SelectedPattern(0, 2), true); },
         {sessionnote::kSelectedPatternChanged, sessionnote::kPatternHistoryPosDidChange,
          sessionnote::kSelectedPatternDuplicated, sessionnote::kSequencerPatternLengthDidChange,
          sessionnote::kSelectedPatternChanged},
         1},
        {"select the pattern in use",
         [](SessionMgr& s) { s.SetSelectedPattern(SelectedPattern(0, 0), true); },
         {sessionnote::kSelectedPatternChanged, sessionnote::kSequencerPatternLengthDidChange,
          sessionnote::kSelectedPatternChanged},
         0},
        {"erase a channel without notes", [](SessionMgr& s) { s.EraseAllNotesOnChannel(0); }, {}, 0},
        {"erase a channel with notes",
         [](SessionMgr& s) {
             PatternEvent e(true);
             e.m_nChannel = 0;
             e.m_nNote = 60;
             e.m_tLength = 1024;
             // The note goes in through ProjectData, which posts nothing and adds no undo point,
             // so the expected notification and entry belong to the erase alone. Its channel 0
             // matches the channel erased below.
             s.GetProjectData().AddEventToPattern(SelectedPattern(0, 0), 0, e);
             s.EraseAllNotesOnChannel(0);
         },
         {sessionnote::kPatternHistoryPosDidChange},
         1},
        {"duplicate scene in place",
         [](SessionMgr& s) { s.DuplicateSceneInPlace(s.GetSceneIDForPos(0)); },
         {sessionnote::kSelectedPatternChanged, sessionnote::kSceneAddedInPlace,
          sessionnote::kPatternHistoryPosDidChange},
         1},
        {"duplicate scene at end",
         [](SessionMgr& s) { s.DuplicateSceneAtEnd(s.GetSceneIDForPos(0)); },
         {sessionnote::kSelectedPatternChanged, sessionnote::kSelectedPatternChanged,
          sessionnote::kSelectedPatternChanged, sessionnote::kSceneSelectedChanged,
          sessionnote::kSceneAddedEnd, sessionnote::kPatternHistoryPosDidChange},
         1},
        {"remove an unknown scene", [](SessionMgr& s) { s.RemoveScene(12345); }, {}, 0},
        {"remove the only scene", [](SessionMgr& s) { s.RemoveScene(s.GetSceneIDForPos(0)); }, {}, 0},
        {"swap finished",
         [](SessionMgr& s) { s.SwapSceneFinished(); },
         {sessionnote::kPatternHistoryPosDidChange},
         1},
        {"focus bar",
         [](SessionMgr& s) { s.SetStepEditFocusBar(0); },
         {sessionnote::kPatternStepModeBarChanged},
         0},
        {"tempo", [](SessionMgr& s) { s.SetBpm(100.0f); }, {sessionnote::kBPMChanged}, 0},
        {"tempo undo point",
         [](SessionMgr& s) { s.CaptureBpmUndoPoint(); },
         {sessionnote::kPatternHistoryPosDidChange},
         1},
        {"add step", [](SessionMgr& s) { s.AddStep(2); }, {sessionnote::kPatternHistoryPosDidChange}, 1},
        {"undo", [](SessionMgr& s) { s.Undo(); }, {}, 0},
        {"undo after an edit",
         [](SessionMgr& s) {
             // The capture posts the first kPatternHistoryPosDidChange and the undo posts the six
             // names after it. The undone entry stays in the history for redo, so the count still
             // ends one higher.
             s.CaptureBpmUndoPoint();
             s.Undo();
         },
         {sessionnote::kPatternHistoryPosDidChange, sessionnote::kPatternHistoryPosDidChange,
          sessionnote::kSequencerPatternLengthDidChange, sessionnote::kTimelineRebuild,
          sessionnote::kShouldRefreshGroupButtons, sessionnote::kGroupButtonColorChange,
          sessionnote::kUndoPerformed},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartSession();
        startWithOneScene();
        padsMode(0);
        // Read after the setup, whose own entries must not count towards undoPoints.
        const std::size_t before = session->GetUndoCount();
        c.act(*session);
        // An exact match, so the setup has to leave posted empty before act runs, and one extra
        // notification fails the case.
        EXPECT_EQ(posted, c.want);
        EXPECT_EQ(session->GetUndoCount(), before + static_cast<std::size_t>(c.undoPoints));
    }
}

// Selecting a slot that does not exist fills it in one of two ways, depending on whether the
// current scene has a pattern for that group. The undo text tells which way was taken.
TEST_F(SessionTest, SelectingAMissingSlotCreatesOrDuplicatesAPattern)
{
    const int scene = startWithOneScene();
    // The note makes the source pattern non-empty; without it, a copy could not be told from a
    // newly created empty pattern.
    addNote(4096);
    // The scene plays pattern 0: slot 2 receives a copy of it.
    session->SetSelectedPattern(SelectedPattern(0, 2), true);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Duplicate Pattern (Group A)");
    EXPECT_FALSE(session->IsPatternEmpty(SelectedPattern(0, 2)));
    EXPECT_EQ(session->m_selectedPattern, SelectedPattern(0, 2));
    EXPECT_EQ(session->GetPreviousPatternIndex(), 0);

    // A scene without a pattern for the group: the new slot is empty.
    SceneItem item;
    ASSERT_TRUE(session->GetProjectData().GetSceneList().GetScene(scene, item));
    // -1 means that the scene plays no pattern for this group. With a valid index here, slot 3
    // would be filled with a copy, as slot 2 was above.
    item.m_aPatterns[1] = -1;
    // GetScene() filled a local item, so the change reaches the scene list only when the item is
    // written back.
    session->GetProjectData().GetSceneList().SetScene(item);
    session->SetSelectedGroup(1);
    session->SetSelectedPattern(SelectedPattern(1, 3), true);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Create Pattern (Group B)");
    EXPECT_TRUE(session->DoesPatternExist(SelectedPattern(1, 3)));
    EXPECT_TRUE(session->IsPatternEmpty(SelectedPattern(1, 3)));
}

// Builds a history with a note entry, a tempo entry and one undo, so that a redo step is waiting.
// An erase that recorded an entry would cut that step, which makes the later Redo() a sensitive
// check.
TEST_F(SessionTest, ErasingAChannelWithoutNotesKeepsTheHistoryAndTheSavedState)
{
    startWithOneScene();
    padsMode(0);
    addNote(0);
    session->CaptureUndoPoint("Add Note", 0);
    session->CaptureBpmUndoPoint();
    ASSERT_TRUE(session->Undo());
    // Makes sure that the undo took back only the tempo entry. If the note were gone as well, the
    // erase on channel 0 further down would have nothing to remove.
    ASSERT_TRUE(session->AreTherePatternEventsOnChannel(0));
    const std::size_t entries = session->GetUndoCount();
    const std::int64_t position = session->GetCurrentUndoPos();
    // Compared with its own earlier value, since the test only requires that an erase without
    // effect leaves this state as it was.
    const bool changed = session->HasCurrentProjectChanged();

    // Channel 1 has no notes in the selected pattern: nothing is recorded, the redo step survives.
    session->EraseAllNotesOnChannel(1);
    EXPECT_EQ(session->GetUndoCount(), entries);
    EXPECT_EQ(session->GetCurrentUndoPos(), position);
    EXPECT_EQ(session->HasCurrentProjectChanged(), changed);
    EXPECT_TRUE(session->Redo());
    // Steps back again so that a redo entry is waiting once more. The final Redo() can then fail
    // only because the real erase cut it.
    ASSERT_TRUE(session->Undo());

    // Channel 0 has a note: it is erased and the undo point is recorded.
    session->EraseAllNotesOnChannel(0);
    EXPECT_FALSE(session->AreTherePatternEventsOnChannel(0));
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Erase All Notes (Group A)");
    EXPECT_FALSE(session->Redo());
}

// The history texts depend on the screen width, on the direction of the change and on the bar
// count: width 320 gives the short "Inc." and "Dec." forms, width 768 the full words.
TEST_F(SessionTest, PatternEditsDescribeThemselvesInTheHistory)
{
    startWithOneScene();
    padsMode(0);
    const SelectedPattern p(0, 0);
    // Looks up the count at each call, so it must be called straight after the edit whose text is
    // wanted.
    const auto last = [this] { return session->GetUndoText(session->GetUndoCount() - 1); };

    session->SetScreenWidth(320.0f);
    session->SetPatternLength(p, 4);
    EXPECT_EQ(last(), "Inc. Pattern to 4 bars (Group A)");
    // Puts the focus on the last of the four bars, so that shrinking to one bar leaves it outside
    // the pattern and forces it back to 0.
    session->SetStepEditFocusBar(3);
    session->SetPatternLength(p, 1);
    EXPECT_EQ(last(), "Dec. Pattern to 1 bar (Group A)");
    EXPECT_EQ(session->GetStepEditFocusBar(), 0); // moved into the shorter pattern

    session->SetScreenWidth(768.0f);
    session->SetPatternLength(p, 8);
    EXPECT_EQ(last(), "Increased Pattern to 8 bars (Group A)");
    session->ClearPattern(p);
    // The article follows the number: "an 8 bar" here, "a 4 bar" at the end of the test.
    EXPECT_EQ(last(), "Cleared an 8 bar pattern (Group A)");
    EXPECT_EQ(session->GetPatternLength(p), 0);
    // Clearing left the length at 0, and doubling needs a length to work on: 2 bars become 4.
    session->SetPatternLength(p, 2);
    session->DoublePattern(p);
    EXPECT_EQ(last(), "Doubled Pattern (Group A)");
    EXPECT_EQ(session->GetPatternLength(p), 4);
    session->ClearPattern(p);
    EXPECT_EQ(last(), "Cleared a 4 bar pattern (Group A)");
}

// A requested bar is limited to the range from 0 to length - 1, so bar 7 of a 4 bar pattern
// becomes 3 and bar -2 becomes 0. An empty pattern has no last bar and gives 0, not -1.
TEST_F(SessionTest, StepEditFocusBarStaysInsideThePattern)
{
    startWithOneScene();
    padsMode(0);
    struct Case
    {
        int length;
        int request;
        int want;
    };
    for (const Case c :
         std::to_array<Case>({{4, 7, 3}, {4, 3, 3}, {4, 4, 3}, {4, -2, 0}, {0, 5, 0}, {1, 1, 0}})) {
        SCOPED_TRACE(testing::Message() << c.length << " bars, bar " << c.request);
        // The length has to be in place before the request, since the limit is taken from it.
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), c.length);
        session->SetStepEditFocusBar(c.request);
        EXPECT_EQ(session->GetStepEditFocusBar(), c.want);
    }
}

// Follows one step note from the pad's settings to the stored event, then through removal and
// undo. Each step has two positions to keep in agreement, one in ticks and one in music time.
TEST_F(SessionTest, StepNotesAreAddedAndRemovedAtTheirStep)
{
    startWithOneScene();
    padsMode(5);
    MidiChannel* pad = ProjectInfo::get().getGroup(0)->getMidiChannel(5);
    // The new event takes its note and velocity from the current pad, so these are set to values
    // that can be recognised later.
    pad->setNote(64);
    pad->setVelocity(90);
    const SelectedPattern p(0, 0);
    session->GetProjectData().SetPatternLength(p, 2);
    // AddStep() counts steps from the start of the focus bar, so step 3 lands in the second bar of
    // the pattern.
    session->SetStepEditFocusBar(1);
    session->AddStep(3);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Add Step Note (Group A)");

    PatternData data;
    ASSERT_TRUE(session->GetProjectData().GetPattern(p, data));
    // Has to stop the test on failure, because the next line dereferences begin().
    ASSERT_EQ(data.GetEventCount(), 1);
    const auto& [tick, note] = *data.GetEvents().begin();
    // A step is 240 ticks and a bar of 16 steps is 3840, so step 3 of bar 1 is 3840 + 3 * 240 =
    // 4560.
    EXPECT_EQ(tick, 4560);
    // The same place in music time, where a step is 1024 and a bar 16384: 16384 + 3 * 1024 =
    // 19456.
    EXPECT_EQ(note.m_tStart, 19456);
    // Three quarters of a step in both units: 180 of 240 ticks here, and 768 of 1024 in music time
    // below.
    EXPECT_EQ(note.m_nLengthTicks, 180);
    EXPECT_EQ(note.m_tLength, 768);
    EXPECT_EQ(note.m_nChannel, 5);
    EXPECT_EQ(note.m_nNote, 64);
    EXPECT_EQ(note.m_nVelocity, 90);
    std::vector<bool> steps;
    session->GetPadStepStatesForBar(0, steps);
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_TRUE(steps[3]);

    session->RemoveStep(3);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Remove Step Note (Group A)");
    EXPECT_TRUE(session->IsPatternEmpty(p));
    // The history still holds the note: undo brings it back.
    session->Undo();
    EXPECT_FALSE(session->IsPatternEmpty(p));

    // A keys channel changes no note but still leaves its history entry.
    ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModeKeys);
    // This count includes the removal that was just undone and now waits for redo. AddStep() cuts
    // it and adds its own entry, so the total stays the same.
    const std::size_t count = session->GetUndoCount();
    session->AddStep(0);
    EXPECT_EQ(session->GetUndoCount(), count); // the redo entry was cut, one added
    EXPECT_EQ(session->GetProjectData().FindGroup(0)->FindPattern(0)->GetEventCount(), 1);
}

// A pattern left with no bar in step mode (an undo took back the bar step mode gave it, or another empty
// pattern was chosen) gets that bar back from the first step: the note lies inside the pattern and plays.
TEST_F(SessionTest, AStepIntoAPatternWithoutABarGivesItOne)
{
    startWithOneScene();
    padsMode(2);
    session->SetScreenWidth(1024.0f);
    const SelectedPattern p(0, 0);
    // Writing the length through ProjectData leaves no history entry, so the bar entry checked at
    // the end comes from AddStep().
    session->GetProjectData().SetPatternLength(p, 0);
    ASSERT_TRUE(session->IsPatternEmpty(p));
    session->AddStep(1);

    EXPECT_EQ(session->GetPatternLength(p), 1);
    PatternData data;
    ASSERT_TRUE(session->GetProjectData().GetPattern(p, data));
    ASSERT_EQ(data.GetEventCount(), 1);
    // Step 1 of the first bar, at 240 ticks per step.
    EXPECT_EQ(data.GetEvents().begin()->first, 240);
    std::vector<PatternEvent> played;
    // The range covers exactly one bar from the start, so finding the note shows that it lies
    // inside the new length.
    EXPECT_TRUE(data.GetEventsInRange(0, engine::barsToMusicTime(1), played));
    std::vector<bool> steps;
    session->GetPadStepStatesForBar(0, steps);
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_TRUE(steps[1]);
    const std::size_t count = session->GetUndoCount();
    // The step leaves two entries, the bar first and the note after it, so one undo takes back the
    // note and a second one the bar.
    EXPECT_EQ(session->GetUndoText(count - 2), "Increased Pattern to 1 bar (Group A)");
    EXPECT_EQ(session->GetUndoText(count - 1), "Add Step Note (Group A)");
}

// The step is rounded to the nearest one, is counted from the start of the focus bar, and is -1
// when stopped or when the playhead is in another bar. The position wraps at the pattern length,
// here 2 bars or 32768.
TEST_F(SessionTest, CurrentStepFollowsThePlayheadInTheFocusBar)
{
    startWithOneScene();
    padsMode(0);
    EXPECT_EQ(session->GetCurrentStep(), -1); // stopped
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 2);
    session->StartPlaying();
    run(0.1);
    // Read once and used for all the cases. The offsets 511 and 512 differ by a single unit, so
    // the playhead must not move between the cases.
    const MixMusicTime now = session->GetCurrMusicTime();
    struct Case
    {
        std::int64_t sinceStart;
        int focusBar;
        int want;
    };
    // With a step of 1024, 16284 is 15.9 steps and rounds to 16, past the last step but not
    // wrapped to 0. After two full loops, 511 still rounds down to step 0 and 512 up to step 1.
    for (const Case c : std::to_array<Case>({{16384 - 100, 0, 16},
                                             {16384 + 5000, 0, -1},
                                             {16384 + 5000, 1, 5},
                                             {2 * 32768 + 511, 0, 0},
                                             {2 * 32768 + 512, 0, 1}})) {
        SCOPED_TRACE(c.sinceStart);
        session->SetStepEditFocusBar(c.focusBar);
        // Moving the scene's start back puts the playhead exactly sinceStart into the scene
        // without having to play that long.
        session->m_pSequencer->m_selectedScene.m_tStartTime = now - c.sinceStart;
        EXPECT_EQ(session->GetCurrentStep(), c.want);
    }
    session->StopPlaying();
}

TEST_F(SessionTest, ScenesAreDuplicatedAndRemoved)
{
    const int first = startWithOneScene();
    SceneItem item;
    ASSERT_TRUE(session->GetProjectData().GetSceneList().GetScene(first, item));
    // Holds different indexes and one -1, so a copy that mixed up groups or lost the missing
    // pattern would show.
    item.m_aPatterns = {0, 1, -1, 2};
    session->GetProjectData().GetSceneList().SetScene(item);

    ASSERT_TRUE(session->DuplicateSceneAtEnd(first));
    const int second = session->GetSceneIDForPos(1);
    EXPECT_EQ(session->GetSelectedScene(), second);
    // 7 is in none of the scene's slots, so a group that was not written would fail the
    // comparison.
    std::array<std::int32_t, engine::kGroupCount> patterns{7, 7, 7, 7};
    session->GetPatternIndexesForSceneID(second, patterns);
    EXPECT_EQ(patterns, item.m_aPatterns);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Added Scene");

    ASSERT_TRUE(session->DuplicateSceneInPlace(first));
    const int copy = session->GetSceneIDForPos(1);
    EXPECT_EQ(session->m_iDuplicatedScene, copy);
    // The copy goes right behind its source, giving the order first, copy, second and moving
    // second from position 1 to 2.
    EXPECT_EQ(session->GetSceneIDForPos(2), second);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Duplicated Scene");
    EXPECT_EQ(session->GetNumActiveScenes(), 3);
    EXPECT_EQ(session->GetSceneIDForPos(3), -1);
    EXPECT_EQ(session->GetPosForSceneID(second), 2);

    // Loop mode: removing the current scene selects the next one, the first after the last.
    session->SetSelectedScene(SelectedScene(second), true);
    // Taken after the selection, so only the refused RemoveScene() could change it.
    const std::size_t count = session->GetUndoCount();
    EXPECT_FALSE(session->RemoveScene(9999)); // unknown: nothing changes
    EXPECT_EQ(session->GetUndoCount(), count);
    EXPECT_EQ(session->GetNumActiveScenes(), 3);
    ASSERT_TRUE(session->RemoveScene(second));
    // second was the last in the list, so the choice wraps round to the first scene.
    EXPECT_EQ(session->GetSelectedScene(), first);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Deleted Scene");
    // Song mode: the scene before it.
    session->SetSelectedScene(SelectedScene(copy), true);
    // Two scenes remain, first and copy. In this mode the scene before the removed one is
    // selected, which is first.
    session->SetPlayMode(SeqPlayModeSceneList);
    ASSERT_TRUE(session->RemoveScene(copy));
    EXPECT_EQ(session->GetSelectedScene(), first);
    EXPECT_FALSE(session->RemoveScene(first)); // the last scene stays
    EXPECT_EQ(session->GetNumActiveScenes(), 1);
    // Undo brings the scene back.
    session->Undo();
    EXPECT_EQ(session->GetNumActiveScenes(), 2);
}

// The list holds at most 32 scenes. Both ways of duplicating return false at that limit and add no
// undo point, yet they still clear the queued scene and the duplicate marker.
TEST_F(SessionTest, DuplicatingOntoAFullListIsRefusedAfterDroppingTheQueuedScene)
{
    const int first = startWithOneScene();
    while (session->GetNumActiveScenes() < 32) ASSERT_TRUE(session->DuplicateSceneAtEnd(first));
    session->SetSelectedScene(SelectedScene(first), true);
    session->StartPlaying();
    run(0.1);
    // While playing, a user's choice is queued and not selected at once, which gives the refused
    // calls something to drop.
    session->SetUserSelectedScene(SelectedScene(session->GetSceneIDForPos(5)));
    // Planted by hand so that the reset to -1 can be seen.
    session->m_iDuplicatedScene = 3;
    posted.clear();
    const std::size_t count = session->GetUndoCount();
    EXPECT_FALSE(session->DuplicateSceneAtEnd(first));
    EXPECT_FALSE(session->DuplicateSceneInPlace(first));
    EXPECT_EQ(session->m_iDuplicatedScene, -1);
    EXPECT_EQ(session->m_iUserOnDeckScene, -1);
    // The two refused calls post this once between them: after the first has dropped the queued
    // scene, none is left for the second.
    EXPECT_EQ(posted, (std::vector<std::string>{sessionnote::kSceneSelectedChanged}));
    EXPECT_EQ(session->GetUndoCount(), count);
    session->StopPlaying();
}

TEST_F(SessionTest, LoopCountsAndLengthsOfAScene)
{
    const int scene = startWithOneScene();
    ProjectData& song = session->GetProjectData();
    SceneItem item;
    ASSERT_TRUE(song.GetSceneList().GetScene(scene, item));
    item.m_aPatterns = {0, 0, -1, 0};
    song.GetSceneList().SetScene(item);
    song.SetPatternLength(SelectedPattern(0, 0), 4);
    song.SetPatternLength(SelectedPattern(1, 0), 1);
    song.SetPatternLength(SelectedPattern(3, 0), 2);
    std::array<float, engine::kGroupCount> counts{};
    session->GetLoopCountsForSceneID(scene, counts);
    // The longest pattern sets the scene's length, here 4 bars, and each count is that length
    // divided by the pattern's own: 4/4, 4/1 and 4/2. The group without a pattern gets 0.
    EXPECT_EQ(counts, (std::array<float, engine::kGroupCount>{1.0f, 4.0f, 0.0f, 2.0f}));
    EXPECT_EQ(session->GetBarLengthForSceneID(scene), 4);
    // 4 bars of 4 beats.
    EXPECT_EQ(session->GetBeatCountForSelectedScene(), 16);
    EXPECT_EQ(session->GetVisualBarLengthForSelectedScene(), 4);
    EXPECT_EQ(session->GetBarLengthForSceneID(scene + 100), 0);
    counts = {9, 9, 9, 9};
    session->GetLoopCountsForSceneID(scene + 100, counts); // unknown: nothing written
    EXPECT_EQ(counts, (std::array<float, engine::kGroupCount>{9, 9, 9, 9}));
    EXPECT_EQ(session->GetBeatPlaybackPosForSceneID(scene + 100), 0.0);
}

TEST_F(SessionTest, LoopModeAskedForInSongModeWaitsForTheQueuedScene)
{
    const int first = startWithOneScene();
    ASSERT_TRUE(session->DuplicateSceneAtEnd(first));
    const int second = session->GetSceneIDForPos(1);
    session->SetSelectedScene(SelectedScene(first), true);
    session->SetPlayMode(SeqPlayModeSceneList);
    session->StartPlaying();
    run(0.5);
    session->SetUserSelectedScene(SelectedScene(second));
    ASSERT_EQ(session->m_iUserOnDeckScene, second);
    session->SetPlayMode(SeqPlayModeLoop);
    EXPECT_TRUE(session->m_bPendingLoopMode);
    EXPECT_TRUE(session->GetIsOrWillBeLoopMode());
    // The old mode is still reported while the change is pending, so code that needs the coming
    // mode has to ask GetIsOrWillBeLoopMode().
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeSceneList);
    // Cleared here so that the search below finds only what was posted while the queued scene took
    // over.
    posted.clear();
    run(2.0); // past the next bar
    EXPECT_EQ(session->GetSelectedScene(), second);
    EXPECT_FALSE(session->m_bPendingLoopMode);
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeLoop);
    EXPECT_TRUE(session->m_bLoopRequested);
    EXPECT_NE(std::find(posted.begin(), posted.end(), sessionnote::kTimelineLoopChanged), posted.end());
    // Stopping clears what is pending.
    session->SetUserSelectedScene(SelectedScene(first));
    session->StopPlaying();
    EXPECT_FALSE(session->m_bPendingLoopMode);
    EXPECT_FALSE(session->m_bPendingSongMode);
}

TEST_F(SessionTest, ATempoChangeEndsARecordingAndStays)
{
    startWithOneScene();
    session->StartRecording();
    run(0.3); // count-in, nothing recorded
    session->SetBpm(95.0f);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_FLOAT_EQ(session->GetBpm(), 95.0f);
    // The newest entry is still the one from the start: SetBpm() changes the tempo without
    // recording it, and the entry comes from the separate CaptureBpmUndoPoint() call.
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Blank project");
    session->CaptureBpmUndoPoint();
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Changed BPM - 95.0");
    session->SetSwing(0.25f);
    session->SetQuantize(false);
    EXPECT_FLOAT_EQ(session->GetSwing(), 0.25f);
    // The session and the sequencer each report swing and quantize, so both are checked to show
    // that the setting was passed on.
    EXPECT_FLOAT_EQ(session->m_pSequencer->getSwing(), 0.25f);
    EXPECT_FALSE(session->GetQuantize());
    EXPECT_FALSE(session->m_pSequencer->getQuantize());
}

TEST_F(SessionTest, StepModeEndsARecordingAndLoopsTheScene)
{
    startWithOneScene();
    session->SetPlayMode(SeqPlayModeSceneList);
    session->StartRecording(); // recording loops its scene
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeLoop);
    // Goes back to song mode during the recording, so the loop mode seen below can only come from
    // switching step mode on.
    session->SetPlayMode(SeqPlayModeSceneList);
    session->SetStepModeEnabled(true);
    EXPECT_FALSE(session->IsRecording());
    EXPECT_TRUE(session->m_pSequencer->m_bStepEdit);
    EXPECT_EQ(session->GetPlayMode(), SeqPlayModeLoop);
    posted.clear();
    session->StartRecording();
    EXPECT_FALSE(session->m_pSequencer->m_bStepEdit);
    // Guards the index below. The deactivation is expected as the second notification, after one
    // other.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted[1], sessionnote::kPatternStepModeDidDeactivate);
    session->StopPlaying();
}

} // namespace
