// The import from Documents: WAV listing and validity, own exports left out, the 10 s cut that keeps the
// original, row bookkeeping; zips in the desktop-product layout, hostile and broken zips, cancelling.
#include "Common/ProjectIO/Operations/ImportProject.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Core/CoreData/CDSample.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"
#include "platform/zip/ZipWriter.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Reports : ImportProjectDelegate
{
    int finished = 0;
    int cancelled = 0;
    void importProjectDidFinishImporting(ImportProject&) override { ++finished; }
    void importProjectDidCancelImporting(ImportProject&) override { ++cancelled; }
    bool any() const { return finished + cancelled > 0; }
};

// A project document whose pads play the given library samples.
std::string projectUsing(const std::vector<std::string>& samples, const std::string& padding = {})
{
    std::string pads;
    for (const std::string& sample : samples)
        pads += "<padchan name=\"p\"><zone filename=\"" + sample + "\" /></padchan>";
    return "<?xml version=\"1.0\" ?><document><project projname=\"" + padding + "\"><group>" + pads +
           "</group></project></document>";
}

std::vector<std::string> namesOf(const foundation::UserDefaults& d, std::string_view key)
{
    std::vector<std::string> out;
    if (auto a = d.arrayForKey(key))
        for (const auto& v : *a) out.push_back(*v.getString());
    return out;
}

class ImportProjectTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        fs::remove_all(documents());
        fs::create_directories(documents());
        fs::remove_all(ConstStrings::sharedString().userContentPath());
        importer = std::make_unique<ImportProject>(defaults.get());
        importer->setDelegate(&reports);
    }
    void TearDown() override
    {
        importer.reset();
        DocumentTest::TearDown();
    }

    static std::string documents() { return ConstStrings::sharedString().documentsPath(); }
    static std::string doc(const std::string& name) { return documents() + "/" + name; }
    static void wav(const std::string& name, int rate, int frames)
    {
        writeText(doc(name), dvtest::toneWavBytes(rate, 1, frames));
    }
    void waitForReport()
    {
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return reports.any(); }, 60.0))
            << "the import reported nothing within 60 s";
        importer->waitForImportThread();
    }
    bool registered(const std::string& rel)
    {
        return CDSample::sampleForRelativePath(rel, *context) != nullptr;
    }

    Reports reports;
    std::unique_ptr<ImportProject> importer;
};

} // namespace

TEST_F(ImportProjectTest, WavesAreListedImportedAndCut)
{
    wav("long.wav", 44100, 44100 * 25);
    wav("loud.WAV", 44100, 1000);
    wav("song.wav", 44100, 2000);
    wav("Song.Wav", 44100, 1000); // neither "wav" nor "WAV"
    wav("hires.wav", 48000, 1000);
    wav("sub/deep.wav", 44100, 3000);
    wav("mine.wav", 44100, 1000);
    defaults->setArray(ImportProject::kAudioFilesExportedKey, {"mine.wav", "gone.wav"});

    EXPECT_TRUE(importer->loadWavesFromDocuments());
    ASSERT_EQ(importer->getValidWaveCount(), 4);
    std::vector<std::string> valid;
    for (int r = 0; r < 4; ++r) valid.push_back(importer->getNameOfValidWav(r));
    EXPECT_EQ(valid, (std::vector<std::string>{"long.wav", "loud.WAV", "song.wav", "sub/deep.wav"}));
    EXPECT_EQ(importer->getInvalidWaveNames(), std::vector<std::string>{"hires.wav"});
    EXPECT_EQ(importer->getNameOfInvalidWav(5), "");
    EXPECT_EQ(namesOf(*defaults, ImportProject::kAudioFilesExportedKey), std::vector<std::string>{"mine.wav"})
        << "an own export that left Documents is forgotten";
    EXPECT_TRUE(importer->invalidWavesExist());
    EXPECT_TRUE(importer->newInvalidWavesExist());
    defaults->setArray(ImportProject::kShownInvalidWaveFilesKey, {"hires.wav"});
    EXPECT_FALSE(importer->newInvalidWavesExist());
    EXPECT_TRUE(importer->isEnoughSpaceToImportWaveAtRow(0));
    EXPECT_FALSE(importer->isEnoughSpaceToImportFile("missing.wav"));

    for (int row : {3, 1, 0}) importer->addWaveToImportQueueAtRow(row, "User Library/My Samples");
    EXPECT_EQ(importer->numberOfWavesInQueue(), 3);
    importer->importWavesInQueueInBackground(true);
    waitForReport();
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(importer->numberOfWavesInQueue(), 0);
    EXPECT_EQ(importer->getValidWaveCount(), 1);
    EXPECT_EQ(importer->getNameOfValidWav(0), "song.wav");

    const std::string samples = ConstStrings::sharedString().userContentPath() + "/User Library/My Samples/";
    AudioFileIO io;
    AudioFileID file;
    ASSERT_TRUE(io.openFile(samples + "long.wav", file) && io.readProperties(file));
    EXPECT_EQ(io.packetCount(), 441000u) << "at most 10 s";
    EXPECT_TRUE(fs::exists(doc("long.wav"))) << "the whole recording stays in Documents";
    EXPECT_FALSE(fs::exists(doc("loud.WAV")));
    EXPECT_FALSE(fs::exists(doc("sub/deep.wav")));
    EXPECT_EQ(slurp(samples + "deep.wav"), dvtest::toneWavBytes(44100, 1, 3000));
    for (const char* name : {"long.wav", "loud.WAV", "deep.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registered(std::string("User Library/My Samples/") + name));
    }

    // A short queue runs on the calling (main) thread and reports before the call returns.
    importer->addWaveToImportQueueAtRow(0, "User Library/Samples");
    importer->importWavesInQueueInBackground(false);
    EXPECT_EQ(reports.finished, 2);
    EXPECT_EQ(importer->getValidWaveCount(), 0);
    EXPECT_FALSE(fs::exists(doc("song.wav")));
    EXPECT_TRUE(registered("User Library/Samples/song.wav"));

    EXPECT_TRUE(importer->deleteAllInvalidWaveFile());
    EXPECT_FALSE(fs::exists(doc("hires.wav")));
    EXPECT_FALSE(defaults->contains(ImportProject::kShownInvalidWaveFilesKey));
}

// A WAV imported over a sample of the same name: a write that fails (here the file size limit) keeps the
// old sample whole and leaves no temporary beside it; the next import that succeeds replaces it.
TEST_F(ImportProjectTest, AFailedWaveWriteKeepsTheSampleOfTheSameName)
{
    const std::string rel = "User Library/My Samples/kick.wav";
    const std::string target = ConstStrings::sharedString().userContentPath() + "/" + rel;
    fs::create_directories(fs::path(target).parent_path());
    const std::string old = dvtest::toneWavBytes(44100, 1, 500);
    writeText(target, old);
    wav("kick.wav", 44100, 44100);
    ASSERT_TRUE(importer->loadWavesFromDocuments());
    const ImportProject::WaveImport entry{doc("kick.wav"), rel, 0};

    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit{16 * 1024, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool imported = importer->importWaveFromDictionary(entry);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(imported);
    EXPECT_EQ(slurp(target), old) << "the sample of the same name is kept";
    EXPECT_TRUE(fs::exists(doc("kick.wav"))) << "the file to import stays in Documents";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kick.wav"}) << "no temporary left beside it";

    EXPECT_TRUE(importer->importWaveFromDictionary(entry));
    EXPECT_EQ(slurp(target), dvtest::toneWavBytes(44100, 1, 44100));
}

// A WAV named in Latin-1 whose UTF-8 form is the name of a different sample already in the library never
// replaces it (the user's projects play it): each import takes the next free name, and leaves Documents.
TEST_F(ImportProjectTest, AConvertedNameNeverReplacesAnotherSample)
{
    const std::string folder = ConstStrings::sharedString().userContentPath() + "/User Library/Samples";
    const std::string there = dvtest::toneWavBytes(44100, 1, 500);
    writeText(folder + "/Caf\xc3\xa9 Clap.wav", there);
    for (const int frames : {1000, 1500}) {
        SCOPED_TRACE(frames);
        wav("Caf\xe9 Clap.wav", 44100, frames);
        ASSERT_TRUE(importer->loadWavesFromDocuments());
        ASSERT_EQ(importer->getValidWaveCount(), 1);
        importer->addWaveToImportQueueAtRow(0, "User Library/Samples");
        importer->importWavesInQueueInBackground(false);
        EXPECT_FALSE(fs::exists(doc("Caf\xe9 Clap.wav"))) << "imported, it leaves Documents";
    }
    EXPECT_TRUE(slurp(folder + "/Caf\xc3\xa9 Clap.wav") == there)
        << "the sample already there keeps its sound";
    EXPECT_TRUE(slurp(folder + "/Caf\xc3\xa9 Clap 1.wav") == dvtest::toneWavBytes(44100, 1, 1000));
    EXPECT_TRUE(slurp(folder + "/Caf\xc3\xa9 Clap 2.wav") == dvtest::toneWavBytes(44100, 1, 1500));
    EXPECT_TRUE(registered("User Library/Samples/Caf\xc3\xa9 Clap 1.wav"));
    EXPECT_TRUE(registered("User Library/Samples/Caf\xc3\xa9 Clap 2.wav"));
    EXPECT_EQ(dvtest::namesIn(folder).size(), 3u) << "nothing else beside them";
}

// Names of 244 bytes and more (82 CJK characters) are imported like any other: the replacement's
// temporary beside the sample still has a name the file system takes.
TEST_F(ImportProjectTest, WavesOfTheLongestNamesAreImported)
{
    std::string cjk;
    for (int i = 0; i < 82; ++i) cjk += "\xE9\xBC\x93"; // U+9F13
    for (const std::string& name :
         {cjk + ".wav", std::string(240, 'a') + ".wav", std::string(251, 'b') + ".wav"}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const std::string folder = ConstStrings::sharedString().userContentPath() + "/User Library/Long";
        fs::remove_all(folder);
        wav(name, 44100, 1000);
        ASSERT_TRUE(importer->loadWavesFromDocuments());
        ASSERT_EQ(importer->getValidWaveCount(), 1);
        importer->addWaveToImportQueueAtRow(0, "User Library/Long");
        importer->importWavesInQueueInBackground(false);
        EXPECT_EQ(slurp(folder + "/" + name), dvtest::toneWavBytes(44100, 1, 1000));
        EXPECT_FALSE(fs::exists(doc(name)));
        EXPECT_TRUE(registered("User Library/Long/" + name));
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{name}) << "nothing left beside it";
    }
}

// A Latin-1 name of at most 255 bytes can take more in UTF-8 (each "\xe9" two): the import cuts it before
// its extension at a character boundary to what the file system takes, and a second file of the same name
// takes a numbered name that fits too. A UTF-8 form that just fits keeps its whole name the first time.
TEST_F(ImportProjectTest, ALatin1NameTooLongInUtf8IsCutToFit)
{
    const std::string rel = "User Library/Samples";
    const std::string folder = ConstStrings::sharedString().userContentPath() + "/" + rel;
    const auto e = [](int n, const char* letter) {
        std::string out;
        for (int i = 0; i < n; ++i) out += letter;
        return out;
    };
    struct Case
    {
        int letters; // in Latin-1, one byte each
        bool cutFirst;
    };
    for (const Case c : {Case{200, true}, Case{125, false}}) {
        SCOPED_TRACE(c.letters);
        fs::remove_all(folder);
        const std::string latin1 = e(c.letters, "\xe9") + ".wav";
        std::vector<std::string> imported;
        for (const int frames : {1000, 1500}) {
            wav(latin1, 44100, frames);
            EXPECT_TRUE(importer->importWaveFromDictionary({doc(latin1), rel + "/" + latin1, 0}));
            EXPECT_FALSE(fs::exists(doc(latin1)));
            for (const std::string& name : dvtest::namesIn(folder))
                if (std::find(imported.begin(), imported.end(), name) == imported.end())
                    imported.push_back(name);
        }
        ASSERT_EQ(imported.size(), 2u);
        const auto limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
        for (const std::string& name : imported) {
            SCOPED_TRACE(name);
            EXPECT_LE(name.size(), limit);
            EXPECT_TRUE(foundation::utf8::isValid(name));
            EXPECT_TRUE(name.ends_with(".wav"));
            EXPECT_TRUE(name.starts_with("\xc3\xa9\xc3\xa9"));
            EXPECT_TRUE(registered(rel + "/" + name));
        }
        EXPECT_EQ(imported[0] == e(c.letters, "\xc3\xa9") + ".wav", !c.cutFirst) << imported[0];
        EXPECT_TRUE(imported[1].ends_with(" 1.wav")) << imported[1];
        EXPECT_TRUE(slurp(folder + "/" + imported[1]) == dvtest::toneWavBytes(44100, 1, 1500));
    }
    EXPECT_TRUE(importer->failures().empty());
}

// A library folder the import cannot search for a free name (a file on the way: ENOTDIR; a link to itself:
// ELOOP; both stop root too) leaves that file out, in Documents, named with the cause among the failures;
// the rest of the queue is imported.
TEST_F(ImportProjectTest, AFolderThatCannotBeSearchedLeavesItsFileOutAndSaysWhy)
{
    const std::string user = ConstStrings::sharedString().userContentPath();
    struct Case
    {
        const char* what;
        int error;
    };
    for (const Case c : {Case{"a file", ENOTDIR}, Case{"a link to itself", ELOOP}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user + "/User Library");
        const fs::path blocked = user + "/User Library/Blocked";
        fs::create_directories(blocked.parent_path());
        if (c.error == ENOTDIR)
            writeText(blocked.string(), "not a folder");
        else
            fs::create_directory_symlink(blocked, blocked);
        wav("Caf\xe9 Kick.wav", 44100, 1000);
        wav("Caf\xe9 Tom.wav", 44100, 1000);
        importer = std::make_unique<ImportProject>(defaults.get());
        importer->setDelegate(&reports);
        ASSERT_TRUE(importer->loadWavesFromDocuments());
        ASSERT_EQ(importer->getValidWaveCount(), 2);
        importer->addWaveToImportQueueAtRow(1, "User Library/Blocked"); // Tom, first in the queue
        importer->addWaveToImportQueueAtRow(0, "User Library/Samples");
        importer->importWavesInQueueInBackground(false);

        EXPECT_EQ(importer->failures(),
                  std::vector<std::string>{"Caf\xc3\xa9 Tom.wav: the library folder cannot be searched for a "
                                           "free name: " +
                                           std::string(std::strerror(c.error))});
        EXPECT_TRUE(fs::exists(doc("Caf\xe9 Tom.wav"))) << "left out, it stays in Documents";
        EXPECT_EQ(importer->getValidWaveCount(), 1);
        EXPECT_EQ(importer->getNameOfValidWav(0), "Caf\xe9 Tom.wav");
        EXPECT_FALSE(fs::exists(doc("Caf\xe9 Kick.wav")));
        EXPECT_TRUE(registered("User Library/Samples/Caf\xc3\xa9 Kick.wav"));
        fs::remove(doc("Caf\xe9 Tom.wav"));
    }
}

// A zip made without the UTF-8 flag names its sample in code page 437 ("Caf\x82 Kick.wav"), while its
// project, a UTF-8 document, says "Caf\xc3\xa9 Kick.wav": the sample lands under the name the project uses.
TEST_F(ImportProjectTest, AZipNamingItsSamplesInCodePage437LandsThem)
{
    const std::string user = ConstStrings::sharedString().userContentPath();
    const std::string rel = "User Library/Samples/Caf\xc3\xa9 Kick.wav";
    const std::string tone = dvtest::toneWavBytes(44100, 1, 500);
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("Cafe.zip")));
        w.addText("Cafe/Cafe.dvlprj", projectUsing({rel}));
        w.addText("Cafe/User Library/Samples/Caf\x82 Kick.wav", tone);
        ASSERT_TRUE(w.close());
    }
    ASSERT_TRUE(importer->loadProjectFromDocuments());
    importer->addProjectToImportQueueAtRow(0, user + "/User Library/Projects");
    importer->importProjectsInQueue();
    waitForReport();
    EXPECT_EQ(slurp(user + "/" + rel), tone);
    EXPECT_TRUE(registered(rel));
    EXPECT_TRUE(importer->failures().empty());
}

// Only unsupported files: whether any is new decides the answer (the listing once asked while holding
// its own lock, and hung).
TEST_F(ImportProjectTest, OnlyUnsupportedWavesAreOfferedWhileNew)
{
    wav("hires.wav", 48000, 1000);
    EXPECT_TRUE(importer->loadWavesFromDocuments());
    defaults->setArray(ImportProject::kShownInvalidWaveFilesKey, {"hires.wav"});
    EXPECT_FALSE(importer->loadWavesFromDocuments());
    EXPECT_EQ(importer->getInvalidWaveCount(), 1);
}

// The example zip, three hostile ones, a broken one and one with nothing to import, in one run.
TEST_F(ImportProjectTest, ZipsLandTheirProjectAndUnsafeOrBrokenOnesStay)
{
    const std::string tone = dvtest::toneWavBytes(44100, 1, 500);
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("MySong.zip")));
        w.addText("MySong/MySong.dvlprj", projectUsing({"User Library/My Samples/kick.wav"}));
        w.addText("MySong/ReadMe.rtf", "{\\rtf1}");
        w.addText("MySong/User Library/My Samples/kick.wav", tone);
        w.addText("MySong/Drumvale 2 Library/Samples/snare.wav", tone);
        ASSERT_TRUE(w.close());
    }
    const std::string outside = dvtest::sandboxFile("outside");
    const auto hostile = [&](const std::string& zipName, auto add) {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc(zipName)));
        w.addText("Evil/User Library/My Samples/fine.wav", tone);
        add(w);
        ASSERT_TRUE(w.close());
    };
    hostile("dotdot.zip", [&](zip::ZipWriter& w) { w.addText("Evil/../../../../outside/evil.txt", "x"); });
    hostile("absolute.zip", [&](zip::ZipWriter& w) { w.addText(outside + "/abs.txt", "x"); });
    hostile("link.zip",
            [&](zip::ZipWriter& w) { w.addSymlink("Evil/User Library/My Samples/link", outside); });
    writeText(doc("broken.zip"), "PK\x03\x04 this is not a zip");
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("junk.zip")));
        w.addText(".DS_Store", "x");
        w.addText("__MACOSX/._MySong", "x");
        ASSERT_TRUE(w.close());
    }

    int finishedZips = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(ImportProject::kImportProjectDidFinish),
        [&](const foundation::Notification&) { ++finishedZips; });
    ASSERT_TRUE(importer->loadProjectFromDocuments());
    ASSERT_EQ(importer->getProjectCount(), 6);
    const std::string projects = ConstStrings::sharedString().userContentPath() + "/User Library/Projects";
    for (int row = 5; row >= 0; --row) importer->addProjectToImportQueueAtRow(row, projects);
    EXPECT_EQ(importer->getProjectCount(), 0);
    importer->importProjectsInQueue();
    waitForReport();
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(finishedZips, 6);

    const std::string user = ConstStrings::sharedString().userContentPath();
    EXPECT_TRUE(fs::exists(projects + "/MySong.dvlprj"));
    EXPECT_TRUE(fs::exists(user + "/User Library/My Samples/kick.wav"));
    EXPECT_FALSE(fs::exists(user + "/Drumvale 2 Library")) << "factory samples are not imported";
    EXPECT_FALSE(fs::exists(user + "/User Library/ReadMe.rtf"));
    EXPECT_TRUE(registered("User Library/My Samples/kick.wav"));
    EXPECT_FALSE(fs::exists(user + "/User Library/My Samples/fine.wav")) << "an unsafe zip imports nothing";
    EXPECT_FALSE(fs::exists(user + "/User Library/My Samples/link"));
    EXPECT_FALSE(fs::exists(outside));
    for (const char* kept : {"dotdot.zip", "absolute.zip", "link.zip", "broken.zip"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(fs::exists(doc(kept))) << "a zip that was not imported stays";
    }
    EXPECT_FALSE(fs::exists(doc("MySong.zip")));
    EXPECT_FALSE(fs::exists(doc("junk.zip"))) << "nothing to import is still a finished import";
    for (const auto& e : fs::directory_iterator(ConstStrings::sharedString().tmpPath()))
        EXPECT_NE(e.path().filename().string().rfind("DVImport-", 0), 0u) << e.path();
}

// A cancel during a run of three zips lets the current zip finish and reports the cancel.
TEST_F(ImportProjectTest, CancelFinishesTheCurrentZip)
{
    for (const char* name : {"A", "B", "C"}) {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc(std::string(name) + ".zip")));
        w.addText(std::string(name) + "/" + name + ".dvlprj", "<document />");
        ASSERT_TRUE(w.close());
    }
    ImportProject* running = importer.get();
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(ImportProject::kImportProjectDidFinish),
        [running](const foundation::Notification&) { running->cancelCurrentImport(); });
    ASSERT_TRUE(importer->loadProjectFromDocuments());
    const std::string projects = dvtest::sandboxFile("cancel-projects");
    for (int row = 2; row >= 0; --row) importer->addProjectToImportQueueAtRow(row, projects);
    importer->importProjectsInQueue();
    waitForReport();
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reports.cancelled, 1);
    EXPECT_EQ(reports.finished, 0);
    EXPECT_TRUE(fs::exists(projects + "/C.dvlprj")) << "queued from the highest row, C comes first";
    EXPECT_FALSE(fs::exists(projects + "/B.dvlprj"));
    EXPECT_TRUE(fs::exists(doc("A.zip")));
    EXPECT_FALSE(fs::exists(doc("C.zip")));
    EXPECT_FALSE(importer->isImportCancelled()) << "cleared at the end of the run";
}

// An archive may bring its project and the samples that project plays, replacing files of the same name;
// every other library file in it is left out, so the user's own samples and projects stay as they are.
TEST_F(ImportProjectTest, AZipReplacesOnlyWhatItsProjectUses)
{
    const std::string user = ConstStrings::sharedString().userContentPath();
    const std::string projects = user + "/User Library/Projects";
    for (const char* mine : {"/User Library/My Samples/kick.wav", "/User Library/My Samples/mine.wav",
                             "/User Library/Projects/Other.dvlprj", "/User Library/Projects/MySong.dvlprj"})
        writeText(user + mine, "the user's own");
    const std::string tone = dvtest::toneWavBytes(44100, 1, 500);
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("MySong.zip")));
        w.addText("MySong/MySong.dvlprj", projectUsing({"User Library/My Samples/kick.wav"}));
        w.addText("MySong/User Library/My Samples/kick.wav", tone);
        w.addText("MySong/User Library/My Samples/mine.wav", tone);
        w.addText("MySong/User Library/Projects/Other.dvlprj", "<document />");
        ASSERT_TRUE(w.close());
    }
    ASSERT_TRUE(importer->loadProjectFromDocuments());
    importer->addProjectToImportQueueAtRow(0, projects);
    importer->importProjectsInQueue();
    waitForReport();

    EXPECT_EQ(slurp(user + "/User Library/My Samples/kick.wav"), tone) << "the sample the project plays";
    EXPECT_NE(slurp(projects + "/MySong.dvlprj"), "the user's own") << "a project of the same name";
    EXPECT_EQ(slurp(user + "/User Library/My Samples/mine.wav"), "the user's own");
    EXPECT_EQ(slurp(projects + "/Other.dvlprj"), "the user's own");
    EXPECT_TRUE(registered("User Library/My Samples/kick.wav"));
    EXPECT_FALSE(registered("User Library/My Samples/mine.wav"));
    EXPECT_TRUE(importer->failures().empty());
    EXPECT_FALSE(fs::exists(doc("MySong.zip")));
}

// A zip that would unpack to far more than its own size is refused before a byte is written, says why,
// and stays in Documents.
TEST_F(ImportProjectTest, AZipBombIsRefusedAndReported)
{
    constexpr std::size_t kBytes = 96u << 20; // about 100 KB packed
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("Bomb.zip")));
        w.addText("Bomb/Bomb.dvlprj", projectUsing({"User Library/My Samples/big.wav"}));
        std::size_t left = kBytes;
        ASSERT_TRUE(w.addGenerated("Bomb/User Library/My Samples/big.wav",
                                   [&](unsigned char* buffer, std::size_t size) {
                                       const std::size_t n = std::min(size, left);
                                       std::fill(buffer, buffer + n, 0);
                                       left -= n;
                                       return n;
                                   }));
        ASSERT_TRUE(w.close());
    }
    ASSERT_LT(fs::file_size(doc("Bomb.zip")), kBytes / 64);
    ASSERT_TRUE(importer->loadProjectFromDocuments());
    const std::string projects = ConstStrings::sharedString().userContentPath() + "/User Library/Projects";
    importer->addProjectToImportQueueAtRow(0, projects);
    importer->importProjectsInQueue();
    waitForReport();

    const std::string user = ConstStrings::sharedString().userContentPath();
    EXPECT_FALSE(fs::exists(user + "/User Library/My Samples/big.wav"));
    EXPECT_FALSE(fs::exists(projects + "/Bomb.dvlprj"));
    EXPECT_TRUE(fs::exists(doc("Bomb.zip")));
    ASSERT_EQ(importer->failures().size(), 1u);
    EXPECT_EQ(importer->failures()[0], "Bomb.zip: it would unpack to far more than its own size")
        << importer->failures()[0];
}

// On a nearly full disk an import never leaves the user's project of the same name truncated: it stays as it
// was, the zip stays in Documents and the failure names the cause. The projects folder is a small memory
// file system where the test may mount one, else the file size limit stands in for the full disk.
TEST_F(ImportProjectTest, AFullDiskKeepsTheUsersProjectAndSaysWhy)
{
    const std::string projects = dvtest::sandboxFile("full-disk-projects");
    fs::create_directories(projects);
    const bool mounted = ::mount("tmpfs", projects.c_str(), "tmpfs", 0, "size=1m") == 0;
    struct Unmount
    {
        const std::string& path;
        bool active;
        ~Unmount()
        {
            if (active) ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount{projects, mounted};
    const std::string old(600 * 1024, 'o');
    writeText(projects + "/MySong.dvlprj", old);
    if (mounted) writeText(projects + "/filler", std::string(300 * 1024, 'f'));
    {
        zip::ZipWriter w;
        ASSERT_TRUE(w.create(doc("MySong.zip")));
        w.addText("MySong/MySong.dvlprj", projectUsing({}, std::string(700 * 1024, 'n')));
        ASSERT_TRUE(w.close());
    }
    bool imported = true;
    if (mounted) {
        imported = importer->importProjectFromDictionary({projects, "MySong.zip"});
    } else {
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit{64 * 1024, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        imported = importer->importProjectFromDictionary({projects, "MySong.zip"});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    SCOPED_TRACE(mounted ? "a 1 MB memory file system" : "the file size limit");
    EXPECT_FALSE(imported);
    EXPECT_EQ(slurp(projects + "/MySong.dvlprj"), old);
    EXPECT_TRUE(fs::exists(doc("MySong.zip")));
    ASSERT_EQ(importer->failures().size(), 1u);
    const std::string failure = importer->failures()[0];
    EXPECT_EQ(failure.rfind("MySong.zip: ", 0), 0u) << failure;
    EXPECT_TRUE(failure.find(mounted ? "not enough disk space" : "File too large") != std::string::npos)
        << failure;
}
