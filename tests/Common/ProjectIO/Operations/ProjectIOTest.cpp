#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/foundation/TextUtils.h"
#include "tests/Common/ProjectIO/Operations/ProjectOpsFixture.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using ProjectIOTest = ProjectOpsTest;

namespace fs = std::filesystem;

TEST(ProjectIOPaths, ValidV2PathGivesTheProjectExtension)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    for (const Case& c :
         std::to_array<Case>({{"Song.dvprj", "Song.dvlprj"},
                              {"Song.dvlprj", "Song.dvlprj"},
                              {"User Library/Projects/My.Song.dVprj", "User Library/Projects/My.Song.dvlprj"},
                              {"Song", "Song.dvlprj"}})) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ProjectIO::validV2Path(c.in), c.out);
    }
}

// XML projects stored under first-generation extensions move to the project extension once; a name taken
// already gets a number; first-generation archives keep their names.
TEST_F(ProjectIOTest, ExtensionCorrectionRenamesXmlProjectsOnce)
{
    const std::string folder = ConstStrings::sharedString().userProjectPath();
    fs::remove_all(folder);
    writeText(folder + "/Song.dvprj", "<?xml version=\"1.0\" ?><document />");
    writeText(folder + "/Song.dvlprj", "<?xml version=\"1.0\" ?><document />");
    writeText(folder + "/Song 1.dvlprj", "<?xml version=\"1.0\" ?><document />");
    writeText(folder + "/Sub/Other.dVprj", "<?xml version=\"1.0\" ?><document />");
    writeText(folder + "/Old.dvprj", "22 serialization::archive 5");
    writeText(folder + "/Tiny.dvprj", "<?");
    const fs::path defaultsFile = fs::path(std::getenv("DRUMVALE_ROOT")) / "ext-defaults.plist";
    fs::remove(defaultsFile);
    foundation::UserDefaults own(defaultsFile.string());

    auto names = ProjectIO::correctDVAL2ProjectExtensions(&own);
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"Other", "Song 2"}));
    EXPECT_TRUE(fs::exists(folder + "/Song 2.dvlprj"));
    EXPECT_FALSE(fs::exists(folder + "/Song.dvprj"));
    EXPECT_TRUE(fs::exists(folder + "/Sub/Other.dvlprj"));
    EXPECT_TRUE(fs::exists(folder + "/Old.dvprj"));
    EXPECT_TRUE(fs::exists(folder + "/Tiny.dvprj"));
    writeText(folder + "/Late.dvprj", "<?xml version=\"1.0\" ?><document />");
    EXPECT_FALSE(ProjectIO::correctDVAL2ProjectExtensions(&own)) << "a second run does nothing";
    EXPECT_TRUE(fs::exists(folder + "/Late.dvprj"));
}

// A project whose name fits only with the shorter extension gets the longer one under a name cut to fit, and
// is told as recovered under that name.
TEST_F(ProjectIOTest, ExtensionCorrectionCutsANameTheLongerExtensionMakesTooLong)
{
    const std::string folder = ConstStrings::sharedString().userProjectPath();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    const std::string old = std::string(limit - 6, 'a') + ".dvprj";
    writeText(folder + "/" + old, "<?xml version=\"1.0\" ?><document />");
    const fs::path defaultsFile = fs::path(std::getenv("DRUMVALE_ROOT")) / "ext-long-defaults.plist";
    fs::remove(defaultsFile);
    foundation::UserDefaults own(defaultsFile.string());

    const auto names = ProjectIO::correctDVAL2ProjectExtensions(&own);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 1u);
    EXPECT_FALSE(fs::exists(folder + "/" + old));
    const std::string renamed = names->front() + ".dvlprj";
    EXPECT_LE(renamed.size(), limit);
    EXPECT_TRUE(renamed.starts_with("aaaa"));
    EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{renamed});
}

// The autosave keeps the changed state; an unreadable working copy is moved aside before the demo project
// replaces it, so the next autosave cannot overwrite it.
TEST_F(ProjectIOTest, WorkingCopyAutosaveAndRecovery)
{
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    sessionMgr->SetCurrentProjectEdited(true);
    ASSERT_TRUE(ProjectIO(project).saveTmpProject());
    EXPECT_TRUE(sessionMgr->IsCurrentProjectEdited()) << "an autosave does not mark the project saved";
    EXPECT_TRUE(fs::exists(workingCopy));
    EXPECT_EQ(sessionMgr->GetCurrentProjectPath(), workingCopy);
    EXPECT_TRUE(project->getProjectPath().empty()) << "the autosave leaves the project texts";

    sessionMgr->SetCurrentProjectEdited(false);
    ASSERT_TRUE(ProjectIO(project).loadTmpProject());
    EXPECT_TRUE(sessionMgr->IsCurrentProjectEdited()) << "the working copy brings back its changed state";

    ASSERT_TRUE(documents.write(std::string(ProjectIO::kDemoProject))); // the demo it gives way to
    writeText(workingCopy, "<?xml version=\"1.0\" ?><document><project bpm=");
    ProjectIO io(project);
    EXPECT_FALSE(io.loadTmpProject());
    EXPECT_EQ(sessionMgr->GetCurrentProjectPath(), std::string(ProjectIO::kDemoProject));
    EXPECT_FALSE(sessionMgr->GetLoopMode());
    ASSERT_FALSE(io.movedAsidePath().empty());
    EXPECT_EQ(slurp(io.movedAsidePath()), "<?xml version=\"1.0\" ?><document><project bpm=");
    EXPECT_FALSE(fs::exists(workingCopy));
    ASSERT_TRUE(ProjectIO(project).saveTmpProject());
    EXPECT_EQ(slurp(io.movedAsidePath()), "<?xml version=\"1.0\" ?><document><project bpm=");
}

// While the content library is unavailable (a damaged or unopenable store) a project is read without its
// samples: the working copy is then not saved over, which would drop every sample reference in it, until a
// project is read again with the library.
TEST_F(ProjectIOTest, WithoutTheContentLibraryTheWorkingCopyIsNotSavedOver)
{
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    ASSERT_TRUE(load(*project->getGroup(0)->getMidiChannel(0), librarySample("Kick", tone(1000))));
    ASSERT_TRUE(ProjectIO(project).saveTmpProject());
    const std::string saved = slurp(workingCopy);
    ASSERT_NE(saved.find("Kick"), std::string::npos);

    context.reset();
    CoreDataManager::sharedInstance().shutDown();
    ASSERT_EQ(CoreDataManager::sharedInstance().store(), nullptr);
    EXPECT_TRUE(ProjectIO(project).loadTmpProject());
    EXPECT_TRUE(ProjectIO::isWorkingCopyHeldBack());
    EXPECT_FALSE(ProjectIO(project).saveTmpProject());
    EXPECT_EQ(slurp(workingCopy), saved) << "the working copy keeps its sample references";

    const fs::path root = std::getenv("DRUMVALE_ROOT");
    ASSERT_TRUE(
        CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(root / "stores" / "back.sqlite"));
    context = CoreDataManager::sharedInstance().getManagedContext();
    EXPECT_TRUE(ProjectIO(project).loadTmpProject());
    EXPECT_FALSE(ProjectIO::isWorkingCopyHeldBack());
    EXPECT_TRUE(ProjectIO(project).saveTmpProject());
}

TEST_F(ProjectIOTest, UnloadingResetsTheMixAndOptionallyKeepsTheSounds)
{
    CDSample* kick = librarySample("Kick", tone(1000));
    for (int g = 0; g < 4; ++g) {
        GroupInfo& group = *project->getGroup(g);
        ASSERT_TRUE(load(*group.getMidiChannel(0), kick));
        group.getMidiChannel(0)->setMute(true);
        group.getMidiChannel(0)->getSamplingHistory().setNewSamplingPath("User Library/Samples/Kick.wav");
        group.setMute(true);
        group.setVolume(1.0f);
        group.setPanning(0.1f);
        group.setMuteFX1(g == 3);
        group.setMuteFX2(false);
    }
    project->getEffect(0)->setFXValues(Audio::kFXChorus, 0.2f, 0.2f, 0.2f);
    project->getEffect(0)->setCurrentFX(Audio::kFXChorus);
    project->setProjectPath("User Library/Projects/Saved.dvlprj");

    sessionMgr->SetSwing(0.4f);
    sessionMgr->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
    sessionMgr->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());

    ProjectIO(project).unloadProjectWithoutUnloadingChannels();
    EXPECT_EQ(sessionMgr->GetProjectData().GetSceneList().GetNumberOfScenes(), 1) << "the song is cleared";
    EXPECT_EQ(sessionMgr->GetSwing(), 0.0f);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        GroupInfo& group = *project->getGroup(g);
        EXPECT_EQ(group.getMidiChannel(0)->getLoadState(), MidiChannel::kLoaded);
        EXPECT_FALSE(group.getMidiChannel(0)->getMute());
        EXPECT_EQ(group.getMidiChannel(0)->getSamplingHistory().getSamplingCount(), 0);
        EXPECT_FALSE(group.getMute());
        EXPECT_FLOAT_EQ(group.getVolume(), 0.5137126f);
        EXPECT_FLOAT_EQ(group.getPanning(), 0.1f);
        EXPECT_EQ(group.getMuteFX1(), g == 3);
    }
    EXPECT_EQ(project->getEffect(0)->getCurrentFX(), Audio::kFXChorus);

    ProjectIO(project).unloadProject();
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        GroupInfo& group = *project->getGroup(g);
        EXPECT_EQ(group.getMidiChannel(0)->getLoadState(), MidiChannel::kEmpty);
        EXPECT_FLOAT_EQ(group.getPanning(), 0.5f);
        EXPECT_EQ(group.getMuteFX1(), g != 0) << "group A feeds effect 1 only";
        EXPECT_EQ(group.getMuteFX2(), g != 1) << "group B feeds effect 2 only";
    }
    EXPECT_EQ(project->getEffect(0)->getCurrentFX(), Audio::kFXNone);
    EXPECT_TRUE(fs::exists(userPath("User Library/Samples/Kick.wav"))) << "library samples are never deleted";
}

// Each case holds a current-generation document: the current reader opens it, the first-generation reader
// (chosen by the older extensions) cannot, and leaves the session's project as it was.
TEST_F(ProjectIOTest, LoadingPicksTheReaderAndTheLoopMode)
{
    struct Case
    {
        const char* path;
        bool currentReader;
        bool loop;
    };
    for (const Case& c : std::to_array<Case>({
             {"Drumvale 2 Library/Projects/Demo.dvlprj", true, false},
             {"User Library/Projects/Mine.dvlprj", true, true},
             {"User Library/Projects/Old.dvprj", false, true},
             {"User Library/Projects/Old.dVprj", false, true},
         })) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(documents.write(c.path));
        EXPECT_FALSE(ProjectIO(project).loadProject("User Library/Projects/Absent.dvlprj")) << "no such file";
        const std::string before = sessionMgr->GetCurrentProjectPath();
        sessionMgr->SetLoopMode(true);
        EXPECT_EQ(ProjectIO(project).loadProject(c.path), c.currentReader);
        EXPECT_EQ(sessionMgr->GetCurrentProjectPath(), c.currentReader ? c.path : before);
        EXPECT_EQ(sessionMgr->GetLoopMode(), c.loop);
    }
}

TEST_F(ProjectIOTest, StartUpPreparesFoldersChannelsAndGroupModes)
{
    ProjectIO io(project);
    io.initDrumvaleOnStartUp();
    const ConstStrings& s = ConstStrings::sharedString();
    for (const std::string& folder :
         {s.v2UserSamplePath(), s.userKitPath(), s.userSoundPath(), s.userProjectPath(), s.tmpProjectPath(),
          userPath(s.unsavedRecordingsPath()), userPath(s.userRecordingTracksPath()),
          userPath("Drumvale Library/Kits"), userPath("Drumvale 2 Library/Instruments")})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(project->getGroup(2)->getMidiChannel(5)->getChannelNumber(), 41);
    EXPECT_EQ(project->getGroup(3)->getMidiChannel(GroupInfo::kKeysIndex)->getChannelNumber(), 70);
    EXPECT_EQ(sessionMgr->GetGroupMode(1), eGroupDataModeKeys);
    EXPECT_EQ(sessionMgr->GetGroupMode(3), eGroupDataModeRecorder);

    CDSample* kick = librarySample("Kick", tone(1000));
    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(0);
    ASSERT_TRUE(load(pad, kick));
    EXPECT_EQ(ProjectIO::getChannelSizeInBytes(pad),
              fs::file_size(userPath("User Library/Samples/Kick.wav")));
    // The zip estimate counts a sample two pads share once.
    ASSERT_TRUE(load(*project->getGroup(1)->getMidiChannel(0), kick));
    std::error_code ec;
    const auto document = fs::file_size(ConstStrings::sharedString().tmpProjectFileName(), ec);
    EXPECT_DOUBLE_EQ(ProjectIO::projectSizeWithAudioInMB(false, true),
                     double(fs::file_size(userPath("User Library/Samples/Kick.wav")) + (ec ? 0 : document)) /
                         1e6);
    EXPECT_FALSE(ProjectIO::hasMigratedUserData());
}

// What killed mixdowns, exports, imports and saves left (render files and folders, scratch and staging
// folders, named temporaries beside their outputs) in the program's own folders goes at start-up. Work a
// running process holds stays, whatever process id its name carries (here one that has ended, as a
// process of another process-id namespace shows); so do Documents, shared with other programs, and files
// that only look like temporaries.
TEST_F(ProjectIOTest, StartUpClearsTheTemporariesOfEndedProcesses)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const ConstStrings& s = ConstStrings::sharedString();
    struct Leftover
    {
        std::string entry;  // what is cleared or kept
        std::string inside; // a file written in it (the entry itself for files)
        bool stays;
    };
    std::vector<Leftover> leftovers;
    ASSERT_TRUE(foundation::createDirectories(s.tmpPath()));
    for (const std::string prefix : {"DVExport-", "DVImport-", "DVRender-"}) {
        const std::string left = s.tmpPath() + "/" + prefix + ended + "-Ab12Cd";
        leftovers.push_back({left, left + "/Song/a.wav", false});
        const std::string held = foundation::makeTemporaryFolderInUse(s.tmpPath(), prefix + ended + "-");
        ASSERT_FALSE(held.empty());
        leftovers.push_back({held, held + "/Song.wav", true});
    }
    for (const std::string& file :
         {s.tmpPath() + "/drumvale-mixdown-" + ended + ".wav", s.tmpPath() + "/Song.zip.tmp-" + ended + "-r0",
          s.userProjectPath() + "/Song.dvlprj.tmp-" + ended + "-3",
          s.tmpProjectPath() + "/tmpProject.dvlprj.tmp-" + ended + "-0"})
        leftovers.push_back({file, file, false});
    for (const std::string& other :
         {s.documentsPath() + "/Song.zip.tmp-" + ended + "-r2",
          s.documentsPath() + "/mix.wav.tmp-" + ended + "-3", s.tmpPath() + "/DVImport-x" + ended,
          s.userProjectPath() + "/Song.tmp-" + ended,
          s.userProjectPath() + "/Song.dvlprj.tmp-" + ended + "-3.dvlprj",
          s.userProjectPath() + "/x.dvlprj.tmp-" + ended + "-backup"})
        leftovers.push_back({other, other, true});
    for (const Leftover& l : leftovers) writeText(l.inside, "partial");
    // Replacements under way hold their temporaries.
    foundation::ReplacementFile zip(s.tmpPath() + "/Song.zip");
    foundation::ReplacementFile saved(s.userProjectPath() + "/Song.dvlprj");

    ProjectIO(project).initDrumvaleOnStartUp();
    for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(l.entry), l.stays) << l.entry;
    EXPECT_TRUE(fs::exists(zip.temporaryPath()));
    EXPECT_TRUE(fs::exists(saved.temporaryPath()));
    for (const Leftover& l : leftovers) {
        fs::remove_all(l.entry);
        foundation::releaseTemporaryFolder(l.entry);
    }
}

// A WAV file copied into the user library by hand under a Latin-1 name takes the UTF-8 form of its name when
// the library is scanned, as an imported one does, and the library lists it so: loaded onto a pad it stays
// there through a save and its reopening. A different file that has that form already keeps it; the copied
// one takes the next free name.
TEST_F(ProjectIOTest, ASampleCopiedInUnderALatin1NameKeepsItsPadAfterTheScan)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string tom = "User Library/Samples/Caf\xc3\xa9 Tom.wav";
    const std::string snare = "User Library/My Samples/Caf\xc3\xa9 Snare.wav";
    for (const char* folder : {"User Library/Samples", "User Library/My Samples"})
        for (const char* name : {"Caf\xe9 Tom.wav", "Caf\xc3\xa9 Tom.wav", "Caf\xc3\xa9 Snare 1.wav"})
            fs::remove(userPath(std::string(folder) + "/" + name));
    writeText(userPath("User Library/Samples/Caf\xe9 Tom.wav"), dvtest::toneWavBytes(44100, 1, 2000));
    writeText(userPath(snare), dvtest::toneWavBytes(44100, 1, 500));
    writeText(userPath("User Library/My Samples/Caf\xe9 Snare.wav"), dvtest::toneWavBytes(44100, 1, 700));

    CoreDataManager::sharedInstance().reloadUserSamples();
    EXPECT_FALSE(fs::exists(userPath("User Library/Samples/Caf\xe9 Tom.wav")));
    EXPECT_TRUE(slurp(userPath(tom)) == dvtest::toneWavBytes(44100, 1, 2000));
    EXPECT_TRUE(slurp(userPath(snare)) == dvtest::toneWavBytes(44100, 1, 500))
        << "the file there keeps its name";
    const std::string snareCopy = "User Library/My Samples/Caf\xc3\xa9 Snare 1.wav";
    EXPECT_TRUE(slurp(userPath(snareCopy)) == dvtest::toneWavBytes(44100, 1, 700));
    EXPECT_NE(CDSample::sampleForRelativePath(snareCopy, *context), nullptr);

    CDSample* sample = CDSample::sampleForRelativePath(tom, *context);
    ASSERT_NE(sample, nullptr) << "the library knows the sample under its UTF-8 name";
    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(0);
    ASSERT_TRUE(load(pad, sample));
    ASSERT_TRUE(ProjectIO(project).saveProject("User Library/Projects/Copied In"));
    pad.setName("x");
    ASSERT_TRUE(
        ProjectIO(project).loadProject(s.userContentPath() + "/User Library/Projects/Copied In.dvlprj"));
    ASSERT_EQ(pad.getZoneCount(), 1) << "the pad lost its sample in the user's save";
    EXPECT_EQ(pad.getZone(0)->getRelativePath(), tom);
}

// A WAV file named in Latin-1 ("Caf\xe9 Kick.wav", as a file copied from an old disk is) enters the library
// under the UTF-8 form of its name, which the documents can spell: loaded onto a pad, it stays there
// through the working copy and the next start, and through a user save and its reopening.
TEST_F(ProjectIOTest, ASampleImportedUnderALatin1NameKeepsItsPad)
{
    const ConstStrings& s = ConstStrings::sharedString();
    writeText(s.documentsPath() + "/Caf\xe9 Kick.wav", dvtest::toneWavBytes(44100, 1, 2000));
    {
        ImportProject importer(defaults.get());
        ASSERT_TRUE(importer.loadWavesFromDocuments());
        importer.addWaveToImportQueueAtRow(0, "User Library/Samples");
        importer.importWavesInQueueInBackground(false);
    }
    const std::string rel = "User Library/Samples/Caf\xc3\xa9 Kick.wav";
    EXPECT_TRUE(fs::exists(userPath(rel)));
    EXPECT_FALSE(fs::exists(s.documentsPath() + "/Caf\xe9 Kick.wav"));
    CDSample* sample = CDSample::sampleForRelativePath(rel, *context);
    ASSERT_NE(sample, nullptr) << "the library knows the sample under its UTF-8 name";

    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(0);
    ASSERT_TRUE(load(pad, sample));
    ASSERT_TRUE(ProjectIO(project).saveTmpProject());
    EXPECT_TRUE(foundation::utf8::isValid(slurp(s.tmpProjectFileName())));
    pad.setName("x");
    ProjectIO next(project);
    ASSERT_TRUE(next.loadTmpProject());
    ASSERT_EQ(pad.getZoneCount(), 1) << "the pad lost its sample at the next start";
    EXPECT_EQ(pad.getZone(0)->getRelativePath(), rel);

    ASSERT_TRUE(ProjectIO(project).saveProject("User Library/Projects/Latin1 Song"));
    ASSERT_TRUE(
        ProjectIO(project).loadProject(s.userContentPath() + "/User Library/Projects/Latin1 Song.dvlprj"));
    ASSERT_EQ(pad.getZoneCount(), 1) << "the pad lost its sample in the user's save";
    EXPECT_EQ(pad.getZone(0)->getRelativePath(), rel);
}
