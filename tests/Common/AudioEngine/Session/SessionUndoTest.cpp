#include "tests/Common/AudioEngine/Session/SessionRig.h"

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using sessiontest::SessionTest;

TEST_F(SessionTest, HistoryKeepsAtMostAThousandEntries)
{
    startWithOneScene();
    session->SetCurrentProjectEdited(false); // saved at entry 0
    for (int i = 0; i < 1100; ++i) session->CaptureUndoPoint("Edit " + std::to_string(i), -1);
    EXPECT_EQ(session->GetUndoCount(), 1000u);
    EXPECT_EQ(session->GetCurrentUndoPos(), 999);
    EXPECT_EQ(session->GetUndoText(0), "Edit 100");
    EXPECT_EQ(session->m_iSavedUndoPos, -1); // the saved entry was dropped
    EXPECT_TRUE(session->HasCurrentProjectChanged());
}

// The live setup plays each group in the mode the restored song gives it, whichever way the history moves.
TEST_F(SessionTest, UndoAndRedoOfAGroupModeChangeReachTheLiveSetup)
{
    startWithOneScene();
    session->SetGroupMode(1, eGroupDataModeKeys);
    ASSERT_EQ(ProjectInfo::get().getGroup(1)->getChannelGroupMode(), eGroupDataModeKeys);
    struct Case
    {
        const char* name;
        void (*move)(SessionMgr&);
        eGroupDataMode want;
    };
    for (const Case& c : std::to_array<Case>({
             {"undo", [](SessionMgr& s) { ASSERT_TRUE(s.Undo()); }, eGroupDataModePads},
             {"redo", [](SessionMgr& s) { ASSERT_TRUE(s.Redo()); }, eGroupDataModeKeys},
             {"jump back", [](SessionMgr& s) { s.SetCurrentUndoPos(s.GetCurrentUndoPos() - 1); },
              eGroupDataModePads},
             {"jump forward", [](SessionMgr& s) { s.SetCurrentUndoPos(s.GetCurrentUndoPos() + 1); },
              eGroupDataModeKeys},
         })) {
        SCOPED_TRACE(c.name);
        c.move(*session);
        EXPECT_EQ(session->GetProjectData().GetGroupMode(1), c.want);
        EXPECT_EQ(ProjectInfo::get().getGroup(1)->getChannelGroupMode(), c.want);
        EXPECT_EQ(ProjectInfo::get().getGroup(0)->getChannelGroupMode(), eGroupDataModePads);
    }
}

TEST_F(SessionTest, TheSavedMarkFollowsUndoAndRedo)
{
    startWithOneScene();
    struct Case
    {
        const char* name;
        void (*act)(SessionMgr&);
        bool changed;
    };
    // Each case starts saved at the third of three entries.
    const std::vector<Case> cases = {
        {"saved", [](SessionMgr&) {}, false},
        {"undo", [](SessionMgr& s) { s.Undo(); }, true},
        {"undo, redo",
         [](SessionMgr& s) {
             s.Undo();
             s.Redo();
         },
         false},
        {"jump back and forth",
         [](SessionMgr& s) {
             s.SetCurrentUndoPos(0);
             s.SetCurrentUndoPos(2);
         },
         false},
        {"undo twice, edit, undo back",
         [](SessionMgr& s) {
             s.Undo();
             s.Undo();
             s.CaptureUndoPoint("Other", -1);
             s.Undo();
         },
         true},
        {"outside edit", [](SessionMgr& s) { s.SetCurrentProjectEdited(true); }, true},
        {"outside edit, undo, redo",
         [](SessionMgr& s) {
             s.SetCurrentProjectEdited(true);
             s.Undo();
             s.Redo();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (session->GetUndoCount() > 1) session->m_undoStack.pop_back();
        session->m_undoPos = 0;
        session->CaptureUndoPoint("One", 0);
        session->CaptureUndoPoint("Two", 1);
        session->SetCurrentProjectEdited(false);
        c.act(*session);
        EXPECT_EQ(session->HasCurrentProjectChanged(), c.changed);
        EXPECT_EQ(session->IsCurrentProjectEdited(), c.changed);
    }
}

TEST_F(SessionTest, HistoryTextsAndPositions)
{
    startWithOneScene();
    EXPECT_EQ(session->GetFullUndoText("Delete Pattern", 2), "Delete Pattern (Group C)");
    EXPECT_EQ(session->GetFullUndoText("Delete Pattern", 4), "Delete Pattern");
    EXPECT_EQ(session->GetFullUndoText("Moved Scene", -1), "Moved Scene");
    session->CaptureUndoPoint("Doubled Pattern", 3);
    EXPECT_EQ(session->GetUndoText(1), "Doubled Pattern (Group D)");
    EXPECT_EQ(session->GetUndoText(static_cast<std::size_t>(-1)), "");
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount()), "");
    posted.clear();
    EXPECT_FALSE(session->SetCurrentUndoPos(5)); // outside: nothing happens
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(session->GetCurrentUndoPos(), 1);
    EXPECT_FALSE(session->SetCurrentUndoPos(0)); // moves, and still answers false
    EXPECT_EQ(session->GetCurrentUndoPos(), 0);
    EXPECT_EQ(posted.back(), sessionnote::kUndoPerformed);
    posted.clear();
    EXPECT_FALSE(session->Undo());
    EXPECT_TRUE(session->Redo());
    EXPECT_FALSE(session->Redo());
    EXPECT_EQ(posted.back(), sessionnote::kRedoPerformed);
}

TEST_F(SessionTest, SnapshotsStayAsTheyWereWhileTheSongIsEdited)
{
    startWithOneScene();
    const SelectedPattern p(0, 0);
    session->GetProjectData().SetPatternLength(p, 4);
    for (int i = 0; i < 200; ++i) addNote(i * 256);
    session->CaptureUndoPoint("Notes", 0);
    const ProjectData before = session->GetProjectData();

    // Edits of every kind on the live song after the snapshot.
    ProjectData& song = session->GetProjectData();
    PatternData data;
    ASSERT_TRUE(song.GetPattern(p, data));
    song.EraseEventFromPattern(p, static_cast<int>(data.GetEvents().begin()->second.m_uId));
    addNote(777);
    song.SetPatternLength(p, 2);
    song.DoublePattern(p);
    session->CaptureUndoPoint("Edited", 0);
    const ProjectData after = session->GetProjectData();
    song.ClearPattern(p);

    EXPECT_TRUE(*session->m_undoStack[1]->project == before);
    EXPECT_TRUE(*session->m_undoStack[2]->project == after);
    EXPECT_FALSE(before == after);
    session->Undo();
    EXPECT_TRUE(session->GetProjectData() == before);
    session->Redo();
    EXPECT_TRUE(session->GetProjectData() == after);
}

TEST_F(SessionTest, SmallEditsShareTheUnchangedNotes)
{
    startWithOneScene();
    ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
    const SelectedPattern p(0, 0);
    session->GetProjectData().SetPatternLength(p, 32);
    for (int i = 0; i < 2000; ++i) addNote(static_cast<std::int64_t>(i) * 256);
    session->CaptureUndoPoint("Notes", 0);
    const std::size_t oneSong = session->GetUndoMemoryStats().bytes;
    std::int64_t total = 0;
    std::int64_t count = 0;
    std::int64_t current = 0;
    session->GetUndoStackStats(total, count, current);
    const std::int64_t fullCopy = current;
    EXPECT_GE(fullCopy, 2000 * static_cast<std::int64_t>(sizeof(PatternEvent)));

    for (int i = 0; i < 20; ++i) session->AddStep(i % 16);
    const SessionMgr::UndoMemoryStats stats = session->GetUndoMemoryStats();
    EXPECT_EQ(stats.entries, 22u);
    // Each one-note edit holds a small part of what a copy of the whole song would.
    EXPECT_LT(stats.bytes - oneSong, static_cast<std::size_t>(20 * fullCopy / 8));
    // The full-copy figure counts every entry's notes.
    session->GetUndoStackStats(total, count, current);
    EXPECT_EQ(count, 22);
    EXPECT_GT(total, 20 * fullCopy);
}

TEST_F(SessionTest, UndoStatisticsReplaceTheirFile)
{
    startWithOneScene();
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string path = foundation::documentsPath() + "/LastCrashUndoStats.txt";
    const auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // "Undo <MB> MB, <count> items, cur <KB>", one decimal each, no line end.
    const auto matches = [](const std::string& text, int wantCount) {
        double mb = -1.0;
        double kb = -1.0;
        int count = -1;
        int used = 0;
        const bool parsed =
            std::sscanf(text.c_str(), "Undo %lf MB, %d items, cur %lf%n", &mb, &count, &kb, &used) == 3;
        return parsed && used == static_cast<int>(text.size()) && count == wantCount && kb > 0.0 &&
               text[text.size() - 2] == '.';
    };
    session->DumpUndoStackStats();
    const std::string first = read();
    EXPECT_TRUE(matches(first, 1)) << first;
    session->CaptureUndoPoint("Edit", -1);
    session->DumpUndoStackStats();
    const std::string second = read();
    EXPECT_TRUE(matches(second, 2)) << second;
}

TEST_F(SessionTest, UndoDuringARecordingWithNotesGoesBackBeforeIt)
{
    struct Case
    {
        int bars; // of the pattern recorded into; 0 makes the recording grow it
        const char* text;
    };
    for (const Case c :
         std::to_array<Case>({{1, "Overdub Pattern (Group A)"}, {0, "Recorded a 1 bar Pattern (Group A)"}})) {
        SCOPED_TRACE(c.bars);
        restartSession();
        startWithOneScene();
        ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), c.bars);
        session->CaptureUndoPoint("Open Project", -1);
        const ProjectData before = session->GetProjectData();
        session->StartRecording();
        run(2.2); // past the one-bar count-in at 120 BPM
        session->m_pSequencer->setEvent(Sequencer::kSetEventPress, 0, 60, 100);
        run(0.2);
        session->m_pSequencer->setEvent(Sequencer::kSetEventRelease, 0, 60, 100);
        run(0.2);
        ASSERT_TRUE(session->IsRecording());
        EXPECT_TRUE(session->Undo());
        EXPECT_FALSE(session->IsRecording());
        EXPECT_EQ(session->GetUndoCount(), 3u);
        EXPECT_EQ(session->GetCurrentUndoPos(), 1);
        EXPECT_EQ(session->GetUndoText(2), c.text);
        EXPECT_TRUE(session->GetProjectData() == before);
        EXPECT_TRUE(session->Redo());
        EXPECT_EQ(session->GetProjectData().FindGroup(0)->FindPattern(0)->GetEventCount(), 1);
        session->StopPlaying();
    }
}

// A note let go of just before the recording stops, whose end no tick has read yet, is recorded by the stop
// itself: it is in the recording's history entry, and undo and redo take it out and bring it back.
TEST_F(SessionTest, ANoteEndedJustBeforeTheStopIsInTheRecordingsHistoryEntry)
{
    startWithOneScene();
    ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
    session->CaptureUndoPoint("Open Project", -1);
    const ProjectData before = session->GetProjectData();
    session->StartRecording();
    run(2.2); // past the one-bar count-in at 120 BPM
    ASSERT_TRUE(session->IsRecording());
    session->m_pSequencer->setEvent(Sequencer::kSetEventPress, 0, 60, 100);
    run(0.2);
    session->m_pSequencer->setEvent(Sequencer::kSetEventRelease, 0, 60, 100);
    std::vector<tStereo16bit> block(sessiontest::kFramesPerTick);
    renderer->renderCycle(block.data(), sessiontest::kFramesPerTick); // the note ends; no tick reads it
    session->StopRecording(false);
    const auto recorded = [this] {
        return session->GetProjectData().FindGroup(0)->FindPattern(0)->GetEventCount();
    };
    EXPECT_EQ(recorded(), 1);
    ASSERT_GE(session->GetUndoCount(), 1u);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Overdub Pattern (Group A)");
    EXPECT_TRUE(session->Undo());
    EXPECT_TRUE(session->GetProjectData() == before);
    EXPECT_TRUE(session->Redo());
    EXPECT_EQ(recorded(), 1);
    run(0.2);
    EXPECT_EQ(recorded(), 1) << "recorded once";
    session->StopPlaying();
}

// A note still held when the recording stops is recorded when it is let go, as long as the transport runs on:
// the history then holds it, whether the recording had written an entry of its own (which takes it in) or had
// captured nothing else (a new entry), so undo takes it out and redo brings it back.
TEST_F(SessionTest, ANoteHeldPastTheStopIsInTheHistoryWhenItIsLetGo)
{
    struct Case
    {
        const char* name;
        bool notesBefore; // the recording captured another note before the stop
        std::size_t entriesAdded;
        const char* text;
        int recorded;
    };
    for (const Case c : std::to_array<Case>({{"with notes before", true, 1, "Overdub Pattern (Group A)", 2},
                                             {"alone", false, 1, "Overdub Pattern (Group A)", 1}})) {
        SCOPED_TRACE(c.name);
        restartSession();
        startWithOneScene();
        ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
        session->CaptureUndoPoint("Open Project", -1);
        const std::size_t entries = session->GetUndoCount();
        const ProjectData before = session->GetProjectData();
        session->StartRecording();
        run(2.2); // past the one-bar count-in at 120 BPM
        ASSERT_TRUE(session->IsRecording());
        if (c.notesBefore) {
            session->m_pSequencer->setEvent(Sequencer::kSetEventPress, 0, 62, 100);
            run(0.1);
            session->m_pSequencer->setEvent(Sequencer::kSetEventRelease, 0, 62, 100);
            run(0.1);
        }
        session->m_pSequencer->setEvent(Sequencer::kSetEventPress, 0, 60, 100);
        run(0.2);
        session->StopRecording(false);
        ASSERT_TRUE(session->IsPlaying());
        posted.clear();
        session->m_pSequencer->setEvent(Sequencer::kSetEventRelease, 0, 60, 100);
        run(0.2);
        const auto recorded = [this] {
            return session->GetProjectData().FindGroup(0)->FindPattern(0)->GetEventCount();
        };
        EXPECT_EQ(recorded(), c.recorded);
        ASSERT_EQ(session->GetUndoCount(), entries + c.entriesAdded);
        EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), c.text);
        EXPECT_NE(std::find(posted.begin(), posted.end(), sessionnote::kNotesRecorded), posted.end())
            << "the pattern's views hear of the late note";
        EXPECT_TRUE(session->Undo());
        EXPECT_TRUE(session->GetProjectData() == before);
        EXPECT_TRUE(session->Redo());
        EXPECT_EQ(recorded(), c.recorded) << "redo brings the late note back";
        session->StopPlaying();
    }
}

// A tempo change during a recording that captured nothing stops it first: the song goes back to where the
// recording began, the tempo is set once, afterwards, and nothing sets it again in between.
TEST_F(SessionTest, ATempoChangeStopsAnEmptyRecordingAndSetsTheTempoOnce)
{
    struct Case
    {
        const char* name;
        double recordFor; // seconds: within the one-bar count-in at 120 BPM, or past it
    };
    for (const Case c : std::to_array<Case>({{"count-in", 0.5}, {"recording", 2.2}})) {
        SCOPED_TRACE(c.name);
        restartSession();
        startWithOneScene();
        ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
        session->CaptureUndoPoint("Open Project", -1);
        const std::size_t entries = session->GetUndoCount();
        ProjectData expected = session->GetProjectData();
        expected.SetBpm(100.0f);
        session->StartRecording();
        run(c.recordFor);
        ASSERT_TRUE(session->IsRecording());
        posted.clear();

        session->SetBpm(100.0f);
        EXPECT_FALSE(session->IsRecording());
        EXPECT_FLOAT_EQ(session->GetBpm(), 100.0f);
        EXPECT_TRUE(session->GetProjectData() == expected);
        EXPECT_EQ(session->GetUndoCount(), entries);
        EXPECT_EQ(session->GetUndoText(entries - 1), "Open Project");
        // The history steps back, the recording reports its end, then the one tempo change.
        const auto at = [this](const char* name) { return std::find(posted.begin(), posted.end(), name); };
        EXPECT_EQ(std::count(posted.begin(), posted.end(), sessionnote::kBPMChanged), 1);
        EXPECT_EQ(std::count(posted.begin(), posted.end(), sessionnote::kUndoPerformed), 1);
        ASSERT_NE(at(sessionnote::kBPMChanged), posted.end());
        EXPECT_LT(at(sessionnote::kUndoPerformed), at(sessionnote::kBPMChanged));
        run(0.1);
        EXPECT_FLOAT_EQ(session->m_audioControl.GetBeatMap().GetBpm(), 100.0f);
        session->StopPlaying();
    }
}

} // namespace
