/*
 * Checks the generated factory library from two sides: as files on disk, and as content that the
 * program scans, files under genres, loads and writes back. A global environment generates the
 * library into the bundle folder before the first test runs, and the tests treat that bundle as
 * shared input, writing their own output to other sandbox folders. Loading tests add a fixture
 * with a demo session, bring a kit or instrument into a group, let the session settle, and compare
 * what the program then writes with the generated document.
 */
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/FileParser.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "io/src/dataClasses/Project.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/factory-gen/FactoryContentEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace factorygen;

namespace {

// The initialiser runs before main, so the environment is registered before googletest starts
// running tests. Googletest takes ownership of the object, so nothing here may delete it; the
// variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const kFactory =
    testing::AddGlobalTestEnvironment(new FactoryContentEnvironment);

// Asks the program for its content path instead of rebuilding it here, so the tests look where the
// program itself looks.
fs::path bundle()
{
    return ConstStrings::sharedString().factoryContentPath();
}

// Every file below a folder, by relative path.
std::map<std::string, std::string> filesBelow(const fs::path& root)
{
    // A map keeps the paths sorted, so comparing two trees does not depend on the order in which
    // the file system lists them.
    std::map<std::string, std::string> files;
    // Only regular files are recorded: an empty folder left behind would not show up in a
    // comparison.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = dvtest::slurp(entry.path().string());
    return files;
}

// Walks from the innermost genre up through its parents and puts each name in front: "Breathless",
// then "House/Breathless", then "Kits/House/Breathless". A null genre gives an empty string.
std::string genrePath(const CDGenre* genre)
{
    std::string path;
    // The limit of 16 levels ends the walk even if the parent links should ever form a loop.
    for (int depth = 0; genre != nullptr && depth < 16; ++depth, genre = genre->supergenre())
        path = path.empty() ? genre->name() : genre->name() + "/" + path;
    return path;
}

TEST(FactoryGenerator, WritesTheSameBytesOnEveryRun)
{
    std::string error;
    for (const char* out : {"gen-a", "gen-b"}) {
        FactoryLibrary library(dvtest::sandboxRoot() / out);
        ASSERT_TRUE(library.write(&error)) << error;
    }
    const auto first = filesBelow(dvtest::sandboxRoot() / "gen-a");
    EXPECT_EQ(first, filesBelow(dvtest::sandboxRoot() / "gen-b"));
    // The environment produced the bundle through its own call, so this also ties the content used
    // by the other tests to a plain write(). A file added to the bundle by any test would break
    // the equality.
    EXPECT_EQ(first, filesBelow(bundle()));

    // 4 kits of 16 pads, 9 instrument zones, the click; 4 kits, 5 instruments, the demo project.
    int wavs = 0, kits = 0, sounds = 0, projects = 0;
    std::size_t bytes = 0;
    for (const auto& [rel, content] : first) {
        const std::string ext = fs::path(rel).extension().string();
        // Each comparison yields 0 or 1, so a file raises at most one of the four counters.
        wavs += ext == ".wav";
        kits += ext == ".dvlgrp";
        sounds += ext == ".dvlsnd";
        projects += ext == ".dvlprj";
        bytes += content.size();
    }
    EXPECT_EQ(wavs, 4 * 16 + 9 + 1);
    EXPECT_EQ(kits, 4);
    EXPECT_EQ(sounds, 5);
    EXPECT_EQ(projects, 1);
    EXPECT_LT(bytes, 20u * 1024 * 1024) << "the library stays modest";
    EXPECT_TRUE(first.count(kDemoProjectPath));
    EXPECT_TRUE(first.count(kMetronomeFile));
}

TEST(FactoryGenerator, WritesEverySampleAs16BitStereoOrMonoAt44100)
{
    for (const auto& entry : fs::recursive_directory_iterator(bundle())) {
        if (entry.path().extension() != ".wav") continue;
        SCOPED_TRACE(entry.path().string());
        AudioFileIO io;
        AudioFileID file;
        ASSERT_TRUE(io.openFile(entry.path().string(), file));
        const AudioFileFormat format = file->format();
        EXPECT_EQ(format.mSampleRate, 44100.0);
        EXPECT_EQ(format.mBitsPerChannel, 16u);
        EXPECT_TRUE(format.mChannelsPerFrame == 1 || format.mChannelsPerFrame == 2);
        // If a packet is one frame, as in linear PCM, 1000 packets are about 23 ms at 44100 Hz, so
        // an empty or cut-off sample fails here.
        EXPECT_GT(file->packetCount(), 1000u);
    }
}

TEST(FactoryGenerator, SyncReplacesOnlyWhatChangedAndDropsWhatIsGone)
{
    const fs::path target = dvtest::sandboxRoot() / "resources";
    std::string error;
    // The first sync fills the target, giving the second one something to compare with.
    ASSERT_TRUE(syncLibrary(bundle(), target, &error)) << error;
    const fs::path kit = target / kitPath(factoryKits().front());
    const fs::path stale = target / kLibraryFolder / "Kits" / "Old Kit" / "Old.dvlgrp";
    fs::create_directories(stale.parent_path());
    // Both streams are temporaries that close at the end of their statement, so the text is on
    // disk before the next sync reads the folder.
    std::ofstream(stale) << "old";
    std::ofstream(kit) << "changed";
    const fs::path keptSample = target / drumSamplePath(factoryKits().front(), Drum::Kick);
    // Taken after the first sync and before the second, so an unchanged time shows that the second
    // one did not rewrite the file.
    const auto keptTime = fs::last_write_time(keptSample);

    ASSERT_TRUE(syncLibrary(bundle(), target, &error)) << error;
    // Comparing whole trees covers the damaged kit as well: its text "changed" must have given way
    // to the generated document.
    EXPECT_EQ(filesBelow(target), filesBelow(bundle()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(fs::last_write_time(keptSample), keptTime) << "identical files are left alone";
}

TEST(FactoryLibrary, IsScannedAndFiledUnderTheGenresOfItsFolders)
{
    FileParser& parser = FileParser::instance();
    EXPECT_EQ(parser.countFileTypes({"Kits"}, {kLibraryFolder}), 4u);
    EXPECT_EQ(parser.countFileTypes({"Instruments"}, {kLibraryFolder}), 5u);

    const KitSpec& house = kitNamed("Breathless");
    CDKit* kit = CDKit::kitForRelativePath(kitPath(house));
    // Fatal on purpose, as the next line dereferences the pointer; the same holds for the lookups
    // below.
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(genrePath(kit->cdgenre()), "Kits/House/Breathless");
    CDInstrument* bass =
        CDInstrument::instrumentForRelativePath(instrumentPath(instrumentNamed("Breath Bass")));
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(genrePath(bass->cdgenre()), "Instruments/Bass");
    CDSample* hat = CDSample::sampleForRelativePath(drumSamplePath(house, Drum::ClosedHat));
    ASSERT_NE(hat, nullptr);
    // A drum sample is filed by its kind of sound and not by the kit that it belongs to.
    EXPECT_EQ(genrePath(hat->cdgenre()), "Drums/Hats");
    CDSample* pad = CDSample::sampleForRelativePath(toneSamplePath(instrumentNamed("Air Pad"), 60));
    ASSERT_NE(pad, nullptr);
    // The root note 60 appears in the sample's name as C4.
    EXPECT_EQ(pad->name(), "Air Pad C4");
    EXPECT_EQ(genrePath(pad->cdgenre()), "Synth/Pads");
}

// A kit or sound document read back as its record, with volumes compared to the precision the format
// prints them.
KV::DVIO2::Group readDocument(const fs::path& path)
{
    KV::DVIO2::Group g;
    // A fatal assertion needs a function returning void, so a failed read is only recorded here
    // and the group is returned as it stands.
    EXPECT_TRUE(ImporterDV2::readGroupDocument(path.string(), g)) << path;
    for (KV::DVIO2::Channel* c : {&g.keychan}) c->volume = std::round(c->volume * 1e4f) / 1e4f;
    // Rounds to four decimals, so 0.56004 and 0.56 compare equal while 0.5601 stays different.
    for (KV::DVIO2::Channel& c : g.padchan) c.volume = std::round(c.volume * 1e4f) / 1e4f;
    return g;
}

// Gives each test its own demo session. Googletest builds a new fixture object per test, so groups
// loaded by one test do not carry over in this member to the next.
class FactoryContentTest : public testing::Test
{
protected:
    // Runs after the demo member has been constructed and before the test body.
    void SetUp() override { foundation::markMainThread(); }
    // Loads through the reader and writes back through the writer: the generated document must be what
    // the program itself writes for the same sound.
    void expectRoundTrip(const fs::path& generated, bool kit, int group)
    {
        // The caller must have loaded the generated sound into the given group first, since the
        // writer takes its content from the session and not from the file.
        const fs::path rewritten = dvtest::sandboxRoot() / "rewritten" / generated.filename();
        ExporterDV2 writer(&demo.session().GetProjectData(), &demo.session().GetRunTimeData());
        // A failure here leaves only this helper; the calling loop goes on with its next entry.
        ASSERT_TRUE(kit ? writer.exportKitToFile(rewritten.string(), group)
                        : writer.exportInstrumentToFile(rewritten.string(), group));
        // Only the pad and keys channels are compared, so a difference in the group's name or
        // colour would go unnoticed.
        const KV::DVIO2::Group a = readDocument(generated), b = readDocument(rewritten);
        EXPECT_EQ(a.padchan, b.padchan);
        EXPECT_EQ(a.keychan, b.keychan);
    }

    demosession::DemoSession demo{(dvtest::sandboxRoot() / "content-defaults.plist").string()};
};

TEST_F(FactoryContentTest, TheMetronomeClickLoads)
{
    ProjectIO io;
    EXPECT_TRUE(io.initMetronome());
    // The return value above and the load state below are separate checks, with the session
    // settled in between.
    demo.settle();
    EXPECT_EQ(ProjectInfo::get().getMetronomeChannel().getLoadState(), MidiChannel::kLoaded);
}

TEST_F(FactoryContentTest, EveryKitAndInstrumentLoadsWithoutAMissingSample)
{
    ProjectData& song = demo.session().GetProjectData();
    // Group 0 takes the kits and group 1 the instruments. The modes are set both in the song data
    // and in the ProjectInfo groups, and the two must agree.
    song.SetGroupMode(0, eGroupDataModePads);
    song.SetGroupMode(1, eGroupDataModeKeys);
    ProjectInfo& info = ProjectInfo::get();
    info.getGroup(0)->setChannelGroupMode(eGroupDataModePads);
    info.getGroup(1)->setChannelGroupMode(eGroupDataModeKeys);

    for (const KitSpec& entry : factoryKits()) {
        SCOPED_TRACE(entry.name);
        ImporterDV2 reader(&song, &demo.session().GetRunTimeData());
        bool loaded = false;
        const auto log = dvtest::capturedLog(
            [&] { loaded = reader.importKitFromCDObject(CDKit::kitForRelativePath(kitPath(entry)), 0); });
        demo.settle();
        EXPECT_TRUE(loaded);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(log.empty()) << log.front();
        EXPECT_TRUE(reader.recorder().missingIds().empty() && reader.recorder().missingTitles().empty());
        for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
            const MidiChannel& channel = *info.getGroup(0)->getMidiChannel(pad);
            EXPECT_EQ(channel.getLoadState(), MidiChannel::kLoaded) << "pad " << pad;
            // Each pad of a factory kit plays exactly one sample.
            EXPECT_EQ(channel.getZoneCount(), 1);
        }
        // Must come before the next pass, which loads another kit into the same group 0.
        expectRoundTrip(bundle() / kitPath(entry), true, 0);
    }
    for (const InstrumentSpec& entry : factoryInstruments()) {
        SCOPED_TRACE(entry.name);
        ImporterDV2 reader(&song, &demo.session().GetRunTimeData());
        bool loaded = false;
        const auto log = dvtest::capturedLog([&] {
            loaded = reader.importSoundFromCDObject(
                CDInstrument::instrumentForRelativePath(instrumentPath(entry)), 1);
        });
        demo.settle();
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(log.empty()) << log.front();
        const MidiChannel& keys = *info.getGroup(1)->getMidiChannel(GroupInfo::kKeysIndex);
        // An instrument has one zone for each root note in its spec.
        EXPECT_EQ(keys.getZoneCount(), static_cast<int>(entry.roots.size()));
        expectRoundTrip(bundle() / instrumentPath(entry), false, 1);
    }
}

} // namespace
