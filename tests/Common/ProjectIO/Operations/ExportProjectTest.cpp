// The desktop-product export on a live setup with library samples, unsaved recordings of both folders and
// recorded audio: the zip's exact layout (checked with unzip -t), the document inside, the live project left
// as it was, and no scratch files left behind.
#include "Common/ProjectIO/Operations/ExportProject.h"

#include "Common/Core/CoreData/CDSample.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/zip/ZipReader.h"
#include "tests/Common/ProjectIO/Operations/ProjectOpsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> entryNames(const std::string& zipPath)
{
    zip::ZipReader reader;
    EXPECT_TRUE(reader.open(zipPath)) << zipPath;
    std::vector<std::string> names;
    for (const zip::ZipEntry& e : reader.entries()) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool unzipTestPasses(const std::string& zipPath)
{
    const std::string command = "unzip -tq '" + zipPath + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::vector<std::string> scratchFolders()
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(ConstStrings::sharedString().tmpPath()))
        if (e.path().filename().string().rfind("DVExport-", 0) == 0) found.push_back(e.path().string());
    return found;
}

std::string narrow(const std::wstring& text)
{
    return KV::DVIO::StringHelper::convertWStringToUtf8(text);
}

class ExportProjectTest : public ProjectOpsTest
{
protected:
    void SetUp() override
    {
        ProjectOpsTest::SetUp();
        writeText(ConstStrings::sharedString().mainBundlePath() + "/ReadMe.rtf", "{\\rtf1 read me}");
        fs::remove_all(ConstStrings::sharedString().tmpPath());
        fs::create_directories(ConstStrings::sharedString().tmpPath());
    }

    CDSample* libraryFile(const std::string& rel, const std::string& name, int seed)
    {
        writeWav(rel, tone(1000, seed));
        return addSample(rel, name);
    }

    ExportProject exporter{nullptr, project}; // on the application's session
};

} // namespace

// "Jam": pads with a shared library sample and an unsaved recording on pad 3, keys in group C playing a
// recording brought over from the first generation, recorded audio in group D.
TEST_F(ExportProjectTest, JamGivesTheZipLayoutAndLeavesTheLiveProjectAlone)
{
    const std::string recording = "User Library/Unsaved Recordings/Rec 12.wav";
    const std::string imported = "User Library/Unsaved Recording/Old Take.wav";
    GroupInfo& pads = *project->getGroup(0);
    CDSample* kick = libraryFile("User Library/Samples/Kick.wav", "Kick", 1);
    ASSERT_TRUE(load(*pads.getMidiChannel(0), kick));
    ASSERT_TRUE(load(*pads.getMidiChannel(1), kick));
    ASSERT_TRUE(load(*pads.getMidiChannel(2), libraryFile(recording, "Rec 12", 2)));
    // A factory sample is taken from the bundle before the user content root.
    const std::string snare = "Drumvale 2 Library/Samples/Snare.wav";
    ASSERT_TRUE(load(*pads.getMidiChannel(3), libraryFile(snare, "Snare", 6)));
    writeText(ConstStrings::sharedString().factoryContentPath() + "/" + snare, "bundle copy");
    // A first-generation recording nobody uses must survive the export.
    writeWav("User Library/Unsaved Recording/Keep.wav", tone(100, 5));
    GroupInfo& keys = *project->getGroup(2);
    keys.setChannelGroupMode(eGroupDataModeKeys);
    sessionMgr->GetProjectData().SetGroupMode(2, eGroupDataModeKeys);
    ASSERT_TRUE(load(*keys.getMidiChannel(GroupInfo::kKeysIndex), libraryFile(imported, "Old Take", 3)));
    ProjectData& song = sessionMgr->GetProjectData();
    song.SetGroupMode(3, eGroupDataModeRecorder);
    writeWav("User Library/Audio Tracks/take.wav", tone(500, 4));
    GroupStreamZone take;
    take.m_nSampleCount = 500;
    take.m_filePath = "User Library/Audio Tracks/take.wav";
    song.SetGroupZones(3, {take});
    sessionMgr->GetSequencer()->SetZonesFromProject(song); // the recorder plays it
    PatternEvent played(true);                             // and a note of the song uses it
    played.m_nChannel = 17 + 54;
    played.m_nNote = static_cast<std::int32_t>(take.m_uNote);
    played.m_nLengthTicks = 3840;
    song.SetGroupPatternExists(SelectedPattern(3, 0), true);
    song.AddEventToPattern(SelectedPattern(3, 0), 0, played);
    song.SetPatternLength(SelectedPattern(3, 0), 1);
    project->setProjectName("Live Name");
    sessionMgr->SetCurrentProjectEdited(false);

    // The dialog's thread; the save inside it runs on this (main) thread's loop.
    std::atomic<bool> done{false};
    bool started = false, added = false, finished = false, second = true;
    std::thread dialog([&] {
        started = exporter.startZipExportWithName("Jam");
        second = exporter.startZipExportWithName("Other");
        added = exporter.addProjectWithName("Jam");
        finished = exporter.finishZipExport();
        done = true;
        foundation::dispatch::mainQueue().async([] {}); // wakes the loop to see it
    });
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done.load(); }, 60.0))
        << "the export on the dialog's thread did not finish within 60 s";
    dialog.join();
    ASSERT_TRUE(started && added && finished);
    EXPECT_FALSE(second) << "a second export cannot start while one runs";
    EXPECT_FALSE(exporter.isExporting());

    const std::string zipPath = ConstStrings::sharedString().tmpPath() + "/Jam.zip";
    EXPECT_EQ(exporter.outputFilePath(), zipPath);
    EXPECT_TRUE(unzipTestPasses(zipPath));
    EXPECT_EQ(entryNames(zipPath), (std::vector<std::string>{
                                       "Jam/Drumvale 2 Library/Samples/Snare.wav",
                                       "Jam/Jam.dvlprj",
                                       "Jam/ReadMe.rtf",
                                       "Jam/User Library/Audio Tracks/take.wav",
                                       "Jam/User Library/Samples/Kick.wav",
                                       "Jam/User Library/Unsaved Recording/Jam - Instrument C.wav",
                                       "Jam/User Library/Unsaved Recording/Jam - Pad 3.wav",
                                   }));

    // The document inside names the renamed recordings and sounds.
    const std::string unpacked = dvtest::sandboxFile("jam-unpacked");
    zip::ZipReader reader;
    ASSERT_TRUE(reader.open(zipPath));
    ASSERT_EQ(reader.extractAll(unpacked), zip::ZipError::None);
    EXPECT_EQ(slurp(unpacked + "/Jam/User Library/Unsaved Recording/Jam - Pad 3.wav"),
              slurp(userPath(recording)));
    KV::DVIO2::Project doc;
    ASSERT_TRUE(ImporterDV2::readProject(unpacked + "/Jam/Jam.dvlprj", doc));
    EXPECT_EQ(narrow(doc.projname), "Jam");
    EXPECT_EQ(narrow(doc.group[0].name), "Pads");
    EXPECT_EQ(narrow(doc.group[2].name), "Keys");
    EXPECT_EQ(narrow(doc.group[3].name), "Recorder");
    EXPECT_EQ(narrow(doc.group[0].padchan[2].zone.at(0).filename),
              "User Library/Unsaved Recording/Jam - Pad 3.wav");
    EXPECT_EQ(narrow(doc.group[0].padchan[2].name), "Sound 3");
    EXPECT_EQ(narrow(doc.group[0].padchan[0].name), "Kick");
    EXPECT_EQ(narrow(doc.group[2].keychan.zone.at(0).filename),
              "User Library/Unsaved Recording/Jam - Instrument C.wav");
    EXPECT_EQ(narrow(doc.group[2].keychan.name), "Sound 1");

    // The live project is as it was, apart from counting as changed; no scratch or copies are left.
    const MidiChannel& pad3 = *pads.getMidiChannel(2);
    EXPECT_EQ(pad3.getZone(0)->getRelativePath(), recording);
    EXPECT_EQ(pad3.getName(), "Rec 12");
    EXPECT_EQ(keys.getMidiChannel(GroupInfo::kKeysIndex)->getZone(0)->getRelativePath(), imported);
    EXPECT_EQ(project->getProjectName(), "Live Name");
    EXPECT_TRUE(sessionMgr->IsCurrentProjectEdited()) << "an export is not a save";
    EXPECT_TRUE(scratchFolders().empty());
    std::vector<std::string> firstGeneration;
    for (const auto& e : fs::directory_iterator(userPath("User Library/Unsaved Recording")))
        firstGeneration.push_back(e.path().filename().string());
    std::sort(firstGeneration.begin(), firstGeneration.end());
    EXPECT_EQ(firstGeneration, (std::vector<std::string>{"Keep.wav", "Old Take.wav"}));
    EXPECT_TRUE(fs::exists(userPath(recording)));
}

// Pad 1 of two groups holds an unsaved recording: only the first can take the name "Jam - Pad 1"; the other
// keeps its own path and sound name rather than stand for the first one's file.
TEST_F(ExportProjectTest, ARenamedRecordingNeverTakesAnotherOnesName)
{
    for (int g : {0, 1}) {
        const std::string rel = "User Library/Unsaved Recordings/Rec " + std::to_string(g) + ".wav";
        ASSERT_TRUE(load(*project->getGroup(g)->getMidiChannel(0), libraryFile(rel, "Rec", g + 1)));
    }
    ASSERT_TRUE(exporter.startZipExportWithName("Jam"));
    ASSERT_TRUE(exporter.addProjectWithName("Jam"));
    ASSERT_TRUE(exporter.finishZipExport());
    EXPECT_EQ(entryNames(exporter.outputFilePath()),
              (std::vector<std::string>{"Jam/Jam.dvlprj", "Jam/ReadMe.rtf",
                                        "Jam/User Library/Unsaved Recording/Jam - Pad 1.wav",
                                        "Jam/User Library/Unsaved Recordings/Rec 1.wav"}));
}

// Samples that cannot be found (seven pads, one sample on two of them) are left out of a zip that is still
// made with the rest: each is named once, in the project's order, and the line for the user shows the first
// three and counts the others. The next export starts with none.
TEST_F(ExportProjectTest, SamplesLeftOutAreNamedWithWhy)
{
    GroupInfo& pads = *project->getGroup(0);
    std::vector<std::string> gone;
    for (int pad = 0; pad < 7; ++pad) {
        const std::string rel = "User Library/Samples/Gone " + std::to_string(pad) + ".wav";
        ASSERT_TRUE(load(*pads.getMidiChannel(pad), libraryFile(rel, "Gone", pad + 1)));
        gone.push_back(rel + ": " + std::string(ExportProject::kNotFound));
    }
    ASSERT_TRUE(load(*pads.getMidiChannel(7),
                     CDSample::sampleForRelativePath("User Library/Samples/Gone 0.wav", *context)));
    ASSERT_TRUE(load(*pads.getMidiChannel(8), libraryFile("User Library/Samples/Here.wav", "Here", 9)));
    for (int pad = 0; pad < 7; ++pad)
        fs::remove(userPath("User Library/Samples/Gone " + std::to_string(pad) + ".wav"));

    ASSERT_TRUE(exporter.startZipExportWithName("Jam"));
    ASSERT_TRUE(exporter.addProjectWithName("Jam"));
    ASSERT_TRUE(exporter.finishZipExport());
    EXPECT_EQ(
        entryNames(exporter.outputFilePath()),
        (std::vector<std::string>{"Jam/Jam.dvlprj", "Jam/ReadMe.rtf", "Jam/User Library/Samples/Here.wav"}));
    EXPECT_EQ(exporter.leftOut(), gone);
    EXPECT_EQ(exporter.leftOutMessage(), std::string(ExportProject::kLeftOutHead) + gone[0] + "; " + gone[1] +
                                             "; " + gone[2] + "; and 4 more");

    for (int pad = 0; pad < 8; ++pad) pads.getMidiChannel(pad)->clearChannel(true);
    ASSERT_TRUE(exporter.startZipExportWithName("Jam"));
    EXPECT_TRUE(exporter.leftOut().empty());
    ASSERT_TRUE(exporter.addProjectWithName("Jam"));
    ASSERT_TRUE(exporter.finishZipExport());
    EXPECT_EQ(exporter.leftOutMessage(), "");
}

// Names: empty, with the project extension, and typed names that would leave tmp or hide themselves. The
// project file takes the name with its last extension replaced, whatever that extension was.
TEST_F(ExportProjectTest, ExportNamesGiveTheirZipAndFolder)
{
    struct Case
    {
        const char* typed;
        const char* zip;
        std::vector<std::string> entries;
    };
    for (const Case& c : std::to_array<Case>({
             {"", "New Project.zip", {"New Project/New Project.dvlprj", "New Project/ReadMe.rtf"}},
             {"Beat.dvlprj", "Beat.dvlprj.zip", {"Beat.dvlprj/Beat.dvlprj", "Beat.dvlprj/ReadMe.rtf"}},
             {"../evil", "_._evil.zip", {"_._evil/ReadMe.rtf", "_._evil/_.dvlprj"}},
             {"..", "_..zip", {"_./ReadMe.rtf", "_./_..dvlprj"}},
             {"a/b\\c", "a_b_c.zip", {"a_b_c/ReadMe.rtf", "a_b_c/a_b_c.dvlprj"}},
         })) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(exporter.startZipExportWithName(c.typed));
        EXPECT_TRUE(exporter.addProjectWithName(c.typed));
        EXPECT_TRUE(exporter.finishZipExport());
        const std::string zipPath = ConstStrings::sharedString().tmpPath() + "/" + c.zip;
        EXPECT_EQ(exporter.outputFilePath(), zipPath);
        EXPECT_EQ(entryNames(zipPath), c.entries);
        EXPECT_TRUE(unzipTestPasses(zipPath));
    }
    EXPECT_FALSE(fs::exists(ConstStrings::sharedString().tmpPath() + "/../evil.zip"));
    EXPECT_TRUE(scratchFolders().empty());
}

// The dialog may ask to cancel before its thread has started the export: the request holds for that
// export, through every step, and ends with it, so the next export runs whole.
TEST_F(ExportProjectTest, ACancelAskedBeforeTheStartStopsThatExportOnly)
{
    sessionMgr->SetCurrentProjectEdited(false);
    exporter.shouldCancel();
    ASSERT_TRUE(exporter.startZipExportWithName("Early"));
    EXPECT_FALSE(exporter.addProjectWithName("Early"));
    EXPECT_FALSE(exporter.addProjectWithName("Early")) << "the request is not used up by the first check";
    EXPECT_FALSE(sessionMgr->IsCurrentProjectEdited()) << "nothing was saved";
    exporter.cancel();
    EXPECT_FALSE(fs::exists(ConstStrings::sharedString().tmpPath() + "/Early.zip"));

    ASSERT_TRUE(exporter.startZipExportWithName("Later"));
    EXPECT_TRUE(exporter.addProjectWithName("Later"));
    EXPECT_TRUE(exporter.finishZipExport());
    EXPECT_TRUE(sessionMgr->IsCurrentProjectEdited()) << "the next export saved its project";
}

// A cancel request before the project is added leaves the live project unchanged; cancelling deletes the
// zip and the scratch folder.
TEST_F(ExportProjectTest, CancelLeavesNothing)
{
    sessionMgr->SetCurrentProjectEdited(false);
    ASSERT_TRUE(exporter.startZipExportWithName("Gone"));
    exporter.shouldCancel();
    EXPECT_FALSE(exporter.addProjectWithName("Gone"));
    EXPECT_FALSE(sessionMgr->IsCurrentProjectEdited()) << "nothing was saved";
    exporter.cancel();
    EXPECT_FALSE(exporter.isExporting());
    EXPECT_FALSE(fs::exists(ConstStrings::sharedString().tmpPath() + "/Gone.zip"));
    EXPECT_TRUE(scratchFolders().empty());
    EXPECT_TRUE(exporter.startZipExportWithName("Again")) << "idle again";
    exporter.cancel();
}

// An export is written beside its zip and takes its place only when finished: a cancelled export under the
// name of an earlier one leaves that one as it was, and nothing beside it.
TEST_F(ExportProjectTest, ACancelledExportKeepsTheEarlierOne)
{
    const std::string zipPath = ConstStrings::sharedString().tmpPath() + "/Kept.zip";
    ASSERT_TRUE(exporter.startZipExportWithName("Kept"));
    ASSERT_TRUE(exporter.addProjectWithName("Kept"));
    ASSERT_TRUE(exporter.finishZipExport());
    const std::vector<std::string> earlier = entryNames(zipPath);
    ASSERT_FALSE(earlier.empty());

    ASSERT_TRUE(exporter.startZipExportWithName("Kept"));
    EXPECT_EQ(entryNames(zipPath), earlier) << "the earlier export stays while the new one is written";
    exporter.cancel();
    EXPECT_EQ(entryNames(zipPath), earlier);
    EXPECT_TRUE(unzipTestPasses(zipPath));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(ConstStrings::sharedString().tmpPath()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Kept.zip"});
}

// Scratch folders and unfinished archives of exports whose process was killed are cleared when the next
// export starts; one a running process holds is not, whatever process id its name carries (here one that
// has ended, as a process of another process-id namespace may show).
TEST_F(ExportProjectTest, StartingAnExportClearsWhatKilledExportsLeft)
{
    const fs::path tmp = ConstStrings::sharedString().tmpPath();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const std::string held = foundation::makeTemporaryFolderInUse(tmp.string(), "DVExport-" + ended + "-");
    ASSERT_FALSE(held.empty());
    const std::string running = fs::path(held).filename().string();
    for (const std::string& folder : {"DVExport-" + ended + "-Ab12Cd/Song", running}) {
        fs::create_directories(tmp / folder);
        writeText((tmp / folder / "partial.wav").string(), "partial");
    }
    writeText((tmp / ("Song.zip.tmp-" + ended + "-r0")).string(), "partial");

    ASSERT_TRUE(exporter.startZipExportWithName("Song"));
    ASSERT_TRUE(exporter.addProjectWithName("Song"));
    ASSERT_TRUE(exporter.finishZipExport());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{running, "Song.zip"}));
    fs::remove_all(tmp / running);
    foundation::releaseTemporaryFolder(held);
}
