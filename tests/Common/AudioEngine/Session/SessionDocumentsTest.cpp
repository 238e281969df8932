#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "io/src/dataClasses/Project.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"
#include "tests/io/src/dataClasses/DVIOArchiveWriter.h"
#include "tests/support/ContentRootsEnvironment.h"
#include "tests/support/ToneWav.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

using sessiontest::SessionFixture;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] testing::Environment* const kRoots =
    testing::AddGlobalTestEnvironment(new dvtest::ContentRootsEnvironment);

const std::string kSongPath = "User Library/Projects/Song.dvlprj";

std::string userFile(const std::string& relative)
{
    return ConstStrings::sharedString().userContentPath() + "/" + relative;
}

KV::DVIO2::Project readDocument(const std::string& absolutePath)
{
    KV::DVIO2::Project project;
    EXPECT_TRUE(ImporterDV2::readProject(absolutePath, project)) << absolutePath;
    return project;
}

// A path below which nothing can be written: its folder is a plain file.
std::string unwritablePath()
{
    const std::string blocker = userFile("Blocker");
    fs::create_directories(fs::path(blocker).parent_path());
    std::ofstream(blocker) << "not a folder";
    return "Blocker/Song.dvlprj";
}

// What a failed load must leave alone.
struct SessionState
{
    ProjectData song;
    std::size_t history;
    std::int64_t position;
    bool edited;
    std::string path;
    bool operator==(const SessionState&) const = default;
};

SessionState stateOf(SessionMgr& s)
{
    return {s.GetProjectData(), s.GetUndoCount(), s.m_undoPos, s.IsCurrentProjectEdited(),
            s.GetCurrentProjectPath()};
}

} // namespace

class SessionDocumentsTest : public SessionFixture
{
protected:
    void edit(int color) { session->SetGroupColor(1, color, true); }
};

// The factory browsers reopen where the user left them only within one project: unloading it forgets every
// remembered path, unless the unload keeps the channels' sounds.
TEST_F(SessionDocumentsTest, UnloadingAProjectForgetsTheFactoryBrowsersPaths)
{
    const DVStackPath path{std::make_shared<const std::string>("Genres"),
                           std::make_shared<const std::string>("House")};
    for (const bool keepChannels : {true, false}) {
        SCOPED_TRACE(keepChannels ? "keeping the channels" : "clearing the channels");
        DVFactoryBrowserState::kits().setSelectionPath(path, 1);
        DVFactoryBrowserState::instruments().setSelectionPath(path, 2);
        DVFactoryBrowserState::samples().setSelectionPathForChannel(path, 40);
        if (keepChannels)
            ProjectIO().unloadProjectWithoutUnloadingChannels();
        else
            ProjectIO().unloadProject();
        EXPECT_FALSE(DVFactoryBrowserState::kits().selectionPathForGroup(1));
        EXPECT_FALSE(DVFactoryBrowserState::instruments().selectionPathForGroup(2));
        EXPECT_FALSE(DVFactoryBrowserState::samples().selectionPathForChannel(40));
    }
}

TEST_F(SessionDocumentsTest, SavingThenOpeningLeavesTheProjectUnchangedWithOneHistoryEntry)
{
    edit(9);
    edit(11);
    ASSERT_TRUE(session->IsCurrentProjectEdited());
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    EXPECT_EQ(session->GetCurrentProjectPath(), kSongPath);
    EXPECT_FALSE(readDocument(userFile(kSongPath)).edited);

    edit(13);
    posted.clear();
    ASSERT_TRUE(session->LoadProjectV2(kSongPath, false));
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    ASSERT_EQ(session->GetUndoCount(), 1u);
    EXPECT_EQ(session->GetUndoText(0), "Open Project");
    EXPECT_EQ(session->GetGroupColor(1), 11);
    EXPECT_TRUE(wasPosted(sessionnote::kRewindTimeline));
    // The views are refreshed after the loading call has returned.
    EXPECT_FALSE(wasPosted(sessionnote::kGroupButtonColorChange));
    drainMainQueue();
    EXPECT_TRUE(wasPosted(sessionnote::kGroupButtonColorChange));
    EXPECT_TRUE(session->m_delayedAnalytics.empty());
}

TEST_F(SessionDocumentsTest, TheAutosaveRecordsUnsavedChangesAndRestoringBringsThemBack)
{
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    for (bool unsaved : {true, false}) {
        SCOPED_TRACE(unsaved);
        edit(unsaved ? 5 : 6);
        if (!unsaved) {
            ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
        }
        ASSERT_TRUE(session->SaveProjectV2(workingCopy, eExportOptionDV2Autosave));
        // An autosave is no save.
        EXPECT_EQ(session->IsCurrentProjectEdited(), unsaved);
        EXPECT_EQ(readDocument(workingCopy).edited, unsaved);
        ASSERT_TRUE(session->LoadProjectV2(workingCopy, true));
        EXPECT_EQ(session->IsCurrentProjectEdited(), unsaved);
        EXPECT_TRUE(session->m_delayedAnalytics.empty()); // the working copy is never a pack's
    }
}

TEST_F(SessionDocumentsTest, AFailedSaveIsNotMarkedSaved)
{
    edit(9);
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    edit(10);
    for (eExportOptionDV2 option : {eExportOptionDV2Save, eExportOptionDV2Plain}) {
        EXPECT_FALSE(session->SaveProjectV2(unwritablePath(), option));
        EXPECT_TRUE(session->IsCurrentProjectEdited());
        EXPECT_EQ(session->GetCurrentProjectPath(), kSongPath);
    }
    // The saved entry is still the one of the last real save.
    ASSERT_TRUE(session->Undo());
    EXPECT_FALSE(session->IsCurrentProjectEdited());
}

// A copy for the desktop product goes to a scratch folder that the export deletes: the project keeps its
// path and its saved state, so the next save still goes where the user saved it.
TEST_F(SessionDocumentsTest, ADesktopCopyIsNotWhereTheProjectLives)
{
    edit(9);
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    edit(10);
    const std::string scratch = ConstStrings::sharedString().tmpPath() + "/DVExport-test/Jam.dvlprj";
    fs::create_directories(fs::path(scratch).parent_path());
    ASSERT_TRUE(session->SaveProjectV2(scratch, eExportOptionDV2Desktop));
    EXPECT_TRUE(fs::exists(scratch));
    EXPECT_EQ(session->GetCurrentProjectPath(), kSongPath);
    EXPECT_TRUE(session->IsCurrentProjectEdited());
}

TEST_F(SessionDocumentsTest, AProjectThatCannotBeReadLeavesTheSessionAsItWas)
{
    fs::create_directories(userFile("Projects"));
    std::ofstream(userFile("Projects/Bad.dvprj")) << "22 serialization::archive 14 garbage";
    std::ofstream(userFile("User Library/Projects/Bad.dvlprj")) << "<document><project";
    edit(9);
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    edit(10);
    const SessionState before = stateOf(*session);
    struct Case
    {
        const char* path;
        bool firstGeneration;
    };
    for (const Case& c : std::to_array<Case>({{"Projects/Missing.dvprj", true},
                                              {"Projects/Bad.dvprj", true},
                                              {"User Library/Projects/Missing.dvlprj", false},
                                              {"User Library/Projects/Bad.dvlprj", false}})) {
        SCOPED_TRACE(c.path);
        const bool loaded =
            c.firstGeneration ? session->LoadProjectV1(c.path) : session->LoadProjectV2(c.path, true);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(stateOf(*session) == before);
        EXPECT_TRUE(session->m_delayedAnalytics.empty());
    }
}

TEST_F(SessionDocumentsTest, AFirstGenerationProjectOpensWithPatternZeroAndTheDefaultColours)
{
    KV::DVIO::Project old;
    old.bpm = 97.0f;
    old.group.resize(4);
    const std::string path = "Pack/Projects/Old.dvprj";
    fs::create_directories(fs::path(userFile(path)).parent_path());
    std::ofstream(userFile(path), std::ios::binary) << dviotest::archiveOf(old);
    edit(9);
    markUsage();

    ASSERT_TRUE(session->LoadProjectV1(path));
    EXPECT_FLOAT_EQ(session->GetProjectData().GetBpm(), 97.0f);
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    ASSERT_EQ(session->GetUndoCount(), 1u);
    EXPECT_EQ(session->GetUndoText(0), "Open Project");
    EXPECT_EQ(session->GetCurrentProjectPath(), path);
    const ProjectData& song = session->GetProjectData();
    const int scene = session->GetCurrentSceneID();
    ASSERT_NE(song.GetSceneList().FindScene(scene), nullptr);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(session->GetGroupColor(g), 1 + 2 * g);
        EXPECT_TRUE(song.DoesGroupPatternExist(SelectedPattern(g, 0)));
        EXPECT_EQ(song.GetSceneList().FindScene(scene)->m_aPatterns[static_cast<std::size_t>(g)], 0);
    }
    EXPECT_EQ(usageNames(), std::vector<std::string>{"Drumvale 1 Project Loaded"});
    ASSERT_EQ(session->m_delayedAnalytics.size(), 1u);
    EXPECT_EQ(session->m_delayedAnalytics[0].name, "Pack/Old");
}

TEST_F(SessionDocumentsTest, AProjectWithoutScenesOpensWithOneEmptySceneSelected)
{
    session->GetProjectData().GetSceneList().Clear();
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    ASSERT_TRUE(session->LoadProjectV2(kSongPath, false));
    const SceneList& scenes = session->GetProjectData().GetSceneList();
    ASSERT_EQ(scenes.GetNumberOfScenes(), 1);
    EXPECT_EQ(session->GetCurrentSceneID(), scenes.GetSceneIDForPos(0));
    EXPECT_EQ(session->GetProjectData().GetSelectedScene().m_nSceneID, scenes.GetSceneIDForPos(0));
}

TEST_F(SessionDocumentsTest, ClearingKeepsHowGroupsPlayAndLook)
{
    session->SetGroupMode(2, eGroupDataModeKeys);
    session->SetGroupColor(2, 13, true);
    session->SetColorForPad(0, 4, 6);
    session->SetGroupMute(1, true);
    session->SetBpm(133.0f, false);
    session->GetRunTimeData().m_fSwing = 0.4f;
    session->GetRunTimeData().m_bQuantizeRecording = false;
    session->SetExpansionsMissing({"Lost Pack"});
    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    edit(3);
    posted.clear();

    session->ClearCurrentProject();
    const ProjectData& song = session->GetProjectData();
    EXPECT_EQ(session->GetCurrentProjectPath(), "");
    EXPECT_EQ(song.GetSceneList().GetNumberOfScenes(), 1);
    EXPECT_EQ(song.GetGroupMode(2), eGroupDataModeKeys);
    EXPECT_EQ(session->GetGroupColor(2), 13);
    EXPECT_EQ(song.GetPadColor(0, 4), 6);
    EXPECT_FALSE(session->GetGroupMute(1));
    EXPECT_FLOAT_EQ(song.GetBpm(), 133.0f);
    EXPECT_FLOAT_EQ(session->GetRunTimeData().m_fSwing, ProjectRunTimeData().m_fSwing);
    EXPECT_FALSE(session->GetRunTimeData().m_bQuantizeRecording);
    EXPECT_TRUE(session->IsExpansionMissingForCurrentProject("Lost Pack"));
    for (int g = 0; g < 4; ++g) EXPECT_TRUE(song.DoesGroupPatternExist(SelectedPattern(g, 0)));
    ASSERT_EQ(session->GetUndoCount(), 1u);
    EXPECT_EQ(session->GetUndoText(0), "Open Project");
    EXPECT_FALSE(session->IsCurrentProjectEdited());
    EXPECT_TRUE(wasPosted(sessionnote::kTimelineRebuild));
}

TEST_F(SessionDocumentsTest, RecordingsGoOnlyAfterASuccessfulSaveAndOnlyWhenNoSnapshotUsesThem)
{
    const std::string folder = "User Library/Audio Tracks/";
    fs::create_directories(userFile(folder));
    for (const char* name : {"now.wav", "undo.wav", "gone.wav"})
        std::ofstream(userFile(folder + name), std::ios::binary) << dvtest::toneWavBytes(44100, 2, 4410);
    ProjectData& song = session->GetProjectData();
    song.SetGroupMode(3, eGroupDataModeRecorder);
    session->RefreshChannelSetup();
    GroupStreamPlayer& zones = session->GetSequencer()->GetZonePlayer(3);
    std::array<std::uint32_t, 3> streams{}, notes{};
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(zones.AddZoneWithFilePath(folder + std::array{"now.wav", "undo.wav", "gone.wav"}[i], 0,
                                              streams[i], notes[i]));
    const SelectedPattern pattern(3, 0);
    const auto region = [&](std::uint32_t note) {
        PatternEvent e(true);
        e.m_nChannel = 17 + 3 * 18;
        e.m_nNote = static_cast<std::int32_t>(note);
        e.m_tLength = 4096;
        e.m_nLengthTicks = 960;
        song.ClearPattern(pattern);
        song.SetPatternLength(pattern, 1);
        ASSERT_TRUE(song.AddEventToPattern(pattern, 0, e));
    };
    // An undo snapshot plays "undo.wav"; the song now plays "now.wav"; nothing plays "gone.wav".
    region(notes[1]);
    session->CaptureUndoPoint("Recorded Audio", 3);
    region(notes[0]);
    session->CaptureUndoPoint("Recorded Audio", 3);
    const auto zoneNotes = [&] {
        std::vector<GroupStreamZone> list;
        zones.GetZones(list);
        std::vector<std::uint32_t> out;
        for (const GroupStreamZone& z : list) out.push_back(z.m_uNote);
        return out;
    };

    ASSERT_FALSE(session->SaveProjectV2(unwritablePath(), eExportOptionDV2Save));
    EXPECT_EQ(zoneNotes(), (std::vector<std::uint32_t>{notes[0], notes[1], notes[2]}));

    ASSERT_TRUE(session->SaveProjectV2(kSongPath, eExportOptionDV2Save));
    EXPECT_EQ(zoneNotes(), (std::vector<std::uint32_t>{notes[0], notes[1]}));
    // The document holds the region the song plays now, and only that.
    const KV::DVIO2::Project document = readDocument(userFile(kSongPath));
    ASSERT_EQ(document.group[3].audiochan.zone.size(), 1u);
    EXPECT_EQ(document.group[3].audiochan.zone[0].filename, L"User Library/Audio Tracks/now.wav");
    // The stream engine deletes on its own thread.
    for (int i = 0; i < 500 && fs::exists(userFile(folder + "gone.wav")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(userFile(folder + "gone.wav")));
    EXPECT_TRUE(fs::exists(userFile(folder + "now.wav")));
    EXPECT_TRUE(fs::exists(userFile(folder + "undo.wav")));

    // Undo brings the older region back, and it still has its recording.
    ASSERT_TRUE(session->Undo());
    std::vector<GroupStreamZone> kept;
    session->GetGroupAudioZones(3, kept);
    EXPECT_EQ(kept.size(), 2u);
}

TEST_F(SessionDocumentsTest, PackFoldersMatchAtAPathComponentBoundary)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool match;
    };
    for (const Case& c : std::to_array<Case>({{"Pack/Samples/a.wav", "Pack", true},
                                              {"/Pack/Samples/a.wav", "Pack", true},
                                              {"Pack", "Pack", true},
                                              {"Pack/a.wav", "Pack/", true},
                                              {"Pack2/Samples/a.wav", "Pack", false},
                                              {"Pac/a.wav", "Pack", false},
                                              {"//Pack/a.wav", "Pack", false},
                                              {"Other/Pack/a.wav", "Pack", false},
                                              {"Pack/a.wav", "", false}})) {
        SCOPED_TRACE(std::string(c.path) + " " + c.prefix);
        EXPECT_EQ(SessionMgr::DoesPathStartWith(c.path, c.prefix), c.match);
    }

    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    const std::array<const char*, 3> paths{"Pack/Samples/a.wav", "/Pack/Kits/b.wav", "Pack2/Samples/c.wav"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        MidiChannel& channel = *group.getMidiChannel(static_cast<int>(i));
        channel.getNewZone()->setRelativePath(paths[i]);
        channel.setSampleURI("x-dv://sample/" + std::to_string(i));
    }
    EXPECT_TRUE(session->IsExpansionInUse("Pack"));
    EXPECT_TRUE(session->IsExpansionInUse("Pack2"));
    EXPECT_FALSE(session->IsExpansionInUse("Pac"));

    posted.clear();
    session->UnloadDeletedSamples("Pack");
    EXPECT_EQ(group.getMidiChannel(0)->getZoneCount(), 0);
    EXPECT_EQ(group.getMidiChannel(1)->getZoneCount(), 0);
    EXPECT_EQ(group.getMidiChannel(2)->getZoneCount(), 1);
    EXPECT_FALSE(session->IsExpansionInUse("Pack"));
    EXPECT_TRUE(wasPosted(sessionnote::kGroupButtonColorChange));

    posted.clear();
    session->RemoveSampleIDURLFromCurrProject("x-dv://sample/9");
    EXPECT_FALSE(wasPosted(sessionnote::kGroupButtonColorChange));
    session->RemoveSampleIDURLFromCurrProject("x-dv://sample/2");
    EXPECT_EQ(group.getMidiChannel(2)->getZoneCount(), 0);
    EXPECT_TRUE(wasPosted(sessionnote::kGroupButtonColorChange));
}

TEST_F(SessionDocumentsTest, MissingPacksAreTheListLastSet)
{
    session->SetExpansionsMissing({"A", "B"});
    EXPECT_TRUE(session->IsExpansionMissingForCurrentProject("B"));
    EXPECT_FALSE(session->IsExpansionMissingForCurrentProject("C"));
    session->SetExpansionsMissing({"C"});
    EXPECT_FALSE(session->IsExpansionMissingForCurrentProject("A"));
    EXPECT_TRUE(session->IsExpansionMissingForCurrentProject("C"));
}

TEST_F(SessionDocumentsTest, KitSavesMarkTheGroupUnchangedOnlyWhenWritten)
{
    const std::string bundle = ConstStrings::sharedString().mainBundlePath();
    fs::create_directories(bundle);
    // Group D: the kit's pads set their engine channels, which other tests of this program play on A.
    session->SetSelectedGroup(3);
    session->SetCurrentGroupChanged(GroupDirtyLevelNewSound);
    ProjectInfo::get().getGroup(3)->setOriginal(false);

    EXPECT_FALSE(session->SaveKitV2(userFile(unwritablePath())));
    EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelNewSound);
    EXPECT_TRUE(ProjectInfo::get().getGroup(3)->isOriginal());

    ASSERT_TRUE(session->SaveKitV2(bundle + "/Blank Kit.dvlgrp"));
    EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelNone);

    posted.clear();
    EXPECT_TRUE(session->LoadKitFromBundle("Blank Kit.dvlgrp"));
    EXPECT_FALSE(session->LoadKitFromBundle("Missing Kit.dvlgrp"));
    drainMainQueue();
    EXPECT_TRUE(wasPosted(sessionnote::kGroupButtonColorChange));
    EXPECT_TRUE(wasPosted(sessionnote::kTimelineRebuild));
    EXPECT_TRUE(session->m_delayedAnalytics.empty());
}
