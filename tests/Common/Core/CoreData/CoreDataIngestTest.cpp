// The library ingest on the fixture tree: libraries, rows, genres and the user folder tree of a full rebuild;
// a second pass that changes nothing; the first generation's clean-up; packs installed, re-installed,
// uninstalled and gone.
#include "IngestFixture.h"

#include <thread>

using namespace ingest;

namespace {

const std::map<std::string, std::string> kKits{
    {"factorylibrary:Drumvale 2 Library/Kits/House/Deep Kit/Deep.dvlgrp", "genre Kits/House/Deep"},
    {"factorylibrary:Drumvale 2 Library/Kits/Rock Kits/Stadium Kit/Stadium.dvlgrp",
     "genre Kits/Rock/Stadium"},
    {"factorylibrarylegacy:Drumvale Library/Kits/Classic/Old.dvgrp", "genre Kits/Classic"},
    {"userlibrary:User Library/Kits/Mine.dvlgrp", "node Kits/Mine"},
    {"userlibrary:User Library/Kits/Folder/Inner.dvlgrp", "node Kits/Folder/Inner"},
    {"userlibrary:User Library/Kits/Folder/odd.wav", "node Kits/Folder/odd"}, // a user folder's kind wins
    {"userlibrarylegacy:User Library/Kits/Legacy.dvgrp", "node Kits/Legacy"},
    {"com.drumvale.deephouse:Deep House Library/Kits/Deep Kit/D.dvlgrp", "genre Kits/Deep"},
};
const std::map<std::string, std::string> kInstruments{
    {"factorylibrary:Drumvale 2 Library/Instruments/Bass/Sub.dvlsnd", "genre Instruments/Bass"},
    {"userlibrary:User Library/Instruments/Lead.dvlsnd", "node Instruments/Lead"},
    {"Unknown Pack:Unknown Pack/Instruments/Lead/L.dvlsnd", "genre Instruments/Lead"},
};
const std::map<std::string, std::string> kSamples{
    {"factorylibrary:Drumvale 2 Library/Samples/Drums/Kicks/Hard/K1.wav", "genre Drums/Hard"},
    {"factorylibrary:Drumvale 2 Library/Samples/Drums/Snare.WAV", "genre Drums"},
    {"factorylibrary:Drumvale 2 Library/Samples/Top.wav", "genre "},
    // One genre, case and blank aside, named as first met: folders are walked in byte order, so "House ".
    {"factorylibrary:Drumvale 2 Library/Samples/house/a.wav", "genre House"},
    {"factorylibrary:Drumvale 2 Library/Samples/House /b.wav", "genre House"},
    {"userlibrary:User Library/My Samples/Drums/Snare.wav", "node My Samples/Drums/Snare"},
    {"userlibrary:User Library/Samples/Old.wav", "node My Samples/Old"},
    {"userlibrary:User Library/Unsaved Recordings/Sample 1.wav", "node Unsaved Recordings/Sample 1"},
    {"userlibrarylegacy:User Library/Samples/Loops/L1.wav", "node My Samples/Loops/L1"},
    {"userlibrarylegacy:User Library/Samples/Keep.wav", "node My Samples/Keep"},
    {"userlibrarylegacy:User Library/Unsaved Recordings/Rec.wav", "node Unsaved Recordings/Rec"},
    {"com.drumvale.deephouse:Deep House Library/Samples/Bass/Sub.wav", "genre Bass"},
};

} // namespace

TEST_F(IngestTest, FullRebuildIndexesEveryLibraryAndASecondPassChangesNothing)
{
    Recorder recorder;
    rebuild(recorder);

    EXPECT_EQ(libraries(), (std::map<std::string, std::string>{
                               {"factorylibrary", "Drumvale 2 Library|Drumvale 2 Library|0|0|2|1|1"},
                               {"factorylibrarylegacy", "Drumvale 1 Library|Drumvale Library|0|0|1|1|1"},
                               {"userlibrary", "User Library|User Library|1|1|2|1|1"},
                               {"userlibrarylegacy", "User Library|User Library|2|1|1|1|1"},
                               {"com.drumvale.deephouse", "Deep House|Deep House Library|1|0|0|0|1"},
                               {"Unknown Pack", "Unknown Pack|Unknown Pack|1|0|0|0|1"},
                           }))
        << "a stray file at the top of the content folder is no pack";
    EXPECT_EQ(rows<CDKit>(), kKits);
    EXPECT_EQ(rows<CDInstrument>(), kInstruments);
    EXPECT_EQ(rows<CDSample>(), kSamples);

    struct Tags
    {
        const char* folder;
        const char* tags;
    };
    for (const Tags& t :
         {Tags{"Kits", "userlibrary,userlibrarylegacy"}, Tags{"Kits/Folder", "userlibrary"},
          Tags{"Instruments", "userlibrary"}, Tags{"My Samples", "userlibrary,userlibrarylegacy"},
          Tags{"My Samples/Loops", "userlibrarylegacy"},
          Tags{"Unsaved Recordings", "userlibrary,userlibrarylegacy"}}) {
        SCOPED_TRACE(t.folder);
        EXPECT_EQ(folderTags(t.folder), t.tags);
    }
    EXPECT_NE(folderAt("Kits"), nullptr);
    EXPECT_GT(recorder.legacyUpdates.load(), 0);

    // A second pass over the same folders, on top of the store: nothing added, nothing announced, the rows
    // keep their identity.
    const std::string kitUri = manager()
                                   .getManagedContext()
                                   ->fetchFirst<CDKit>("SELECT id FROM cdkit ORDER BY id LIMIT 1")
                                   ->uriRepresentation();
    manager().shutDown();
    foundation::UserDefaults::standard().setBool(CoreDataManager::kDatabaseSucceeded, false);
    recorder.legacyUpdates = 0;
    rebuild(recorder, 2);
    EXPECT_EQ(recorder.legacyUpdates.load(), 0);
    EXPECT_EQ(rows<CDKit>(), kKits);
    EXPECT_EQ(rows<CDInstrument>(), kInstruments);
    EXPECT_EQ(rows<CDSample>(), kSamples);
    EXPECT_NE(manager().getCDObjectForURL(kitUri, *manager().getManagedContext()), nullptr);
    EXPECT_EQ(manager()
                  .getManagedContext()
                  ->fetchAll<CDUserPathNode>("SELECT id FROM cduserpathnode WHERE parent IS NULL")
                  .size(),
              4u);
}

TEST_F(IngestTest, FirstGenerationFilesGoneAreRemovedOnlyWhenTheirFolderWasListed)
{
    Recorder recorder;
    rebuild(recorder);
    ASSERT_EQ(rows<CDSample>(), kSamples);

    // The library's folder cannot be listed: its rows stay, with the user's marks on them.
    const fs::path legacyLibrary = legacyRoot() / "User Library";
    fs::rename(legacyLibrary, legacyRoot() / "Moved away");
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetAppGroupDatabase, true);
    manager().spawnAppGroupUpdateTask();
    EXPECT_FALSE(manager().isReady());
    ASSERT_TRUE(recorder.waitForComplete(2));
    EXPECT_EQ(rows<CDSample>(), kSamples);
    EXPECT_EQ(rows<CDKit>(), kKits);
    EXPECT_FALSE(
        foundation::UserDefaults::standard().boolForKey(CoreDataManager::kShouldResetAppGroupDatabase));

    // Back in place, but one category folder cannot be listed: nothing of that batch is dropped.
    fs::rename(legacyRoot() / "Moved away", legacyLibrary);
    fs::rename(legacyLibrary / "Samples", legacyRoot() / "Samples away");
    fs::create_directory_symlink(legacyLibrary / "Samples", legacyLibrary / "Samples");
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetAppGroupDatabase, true);
    manager().spawnAppGroupUpdateTask();
    ASSERT_TRUE(recorder.waitForComplete(3));
    EXPECT_EQ(rows<CDSample>(), kSamples);
    fs::remove(legacyLibrary / "Samples");
    fs::rename(legacyRoot() / "Samples away", legacyLibrary / "Samples");

    // One file deleted: that row goes with its node, and the folder that held nothing
    // else of the library loses the library's tag, while the folder above keeps it.
    fs::remove(legacyLibrary / "Samples" / "Loops" / "L1.wav");
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetAppGroupDatabase, true);
    manager().spawnAppGroupUpdateTask();
    ASSERT_TRUE(recorder.waitForComplete(4));
    auto want = kSamples;
    want.erase("userlibrarylegacy:User Library/Samples/Loops/L1.wav");
    EXPECT_EQ(rows<CDSample>(), want);
    EXPECT_EQ(folderTags("My Samples/Loops"), "");
    EXPECT_EQ(folderTags("My Samples"), "userlibrary,userlibrarylegacy");
    EXPECT_EQ(manager()
                  .getManagedContext()
                  ->fetchAll<CDUserPathNode>("SELECT id FROM cduserpathnode WHERE name = 'L1'")
                  .size(),
              0u);
    EXPECT_EQ(rows<CDKit>(), kKits) << "other kinds are untouched";

    // Nothing requested: becoming active starts nothing.
    manager().spawnAppGroupUpdateTask();
    EXPECT_TRUE(manager().isReady());
}

TEST_F(IngestTest, PacksFollowInstallationReinstallationAndRemoval)
{
    Recorder recorder;
    rebuild(recorder);

    // The installer puts a pack in place and registers it from its own thread.
    const fs::path techno = userRoot() / "Techno Library";
    touch(techno / "Kits" / "Warehouse Kit" / "W.dvlgrp");
    touch(techno / "Samples" / "Hats" / "H1.wav");
    touch(techno / "Samples" / "Hats" / "H2.wav");
    const std::uint64_t passCount = manager().currentIngestCount();
    const auto install = [](const char* productId, const char* root) {
        std::thread installer([&] { manager().addExpansion(productId, root); });
        installer.join();
    };
    install("com.drumvale.techno", "Techno Library");
    EXPECT_EQ(libraries().at("com.drumvale.techno"), "Techno|Techno Library|1|0|0|0|1");
    const auto packRows = [] {
        std::map<std::string, std::string> out;
        for (const auto& table : {rows<CDKit>(), rows<CDSample>()})
            for (const auto& [key, value] : table)
                if (key.starts_with("com.drumvale.techno:")) out[key] = value;
        return out;
    };
    EXPECT_EQ(packRows(),
              (std::map<std::string, std::string>{
                  {"com.drumvale.techno:Techno Library/Kits/Warehouse Kit/W.dvlgrp", "genre Kits/Warehouse"},
                  {"com.drumvale.techno:Techno Library/Samples/Hats/H1.wav", "genre Hats"},
                  {"com.drumvale.techno:Techno Library/Samples/Hats/H2.wav", "genre Hats"},
              }));
    EXPECT_TRUE(runMainLoopUntil([&] { return recorder.count(CoreDataManager::kReloadSoundBrowser) == 1; }));
    EXPECT_EQ(manager().currentIngestCount(), passCount)
        << "the installer's files do not move a pass's progress";

    // A new version without H2 and with H3.
    fs::remove(techno / "Samples" / "Hats" / "H2.wav");
    touch(techno / "Samples" / "Hats" / "H3.wav");
    install("com.drumvale.techno", "Techno Library");
    EXPECT_EQ(packRows(),
              (std::map<std::string, std::string>{
                  {"com.drumvale.techno:Techno Library/Kits/Warehouse Kit/W.dvlgrp", "genre Kits/Warehouse"},
                  {"com.drumvale.techno:Techno Library/Samples/Hats/H1.wav", "genre Hats"},
                  {"com.drumvale.techno:Techno Library/Samples/Hats/H3.wav", "genre Hats"},
              }));

    // A product the catalogue does not list is not registered.
    install("com.drumvale.unknown", "Techno Library");
    EXPECT_FALSE(libraries().contains("com.drumvale.unknown"));

    // Uninstalled: not installed any more, rows kept, the browser told once the save is done.
    manager().removeExpansion("com.drumvale.techno");
    EXPECT_TRUE(runMainLoopUntil([&] { return recorder.count(CoreDataManager::kReloadSoundBrowser) == 3; }));
    EXPECT_EQ(libraries().at("com.drumvale.techno"), "Techno|Techno Library|1|0|0|0|0");
    EXPECT_EQ(packRows().size(), 3u);
    manager().removeExpansion("no.such.pack"); // nothing to do

    // A pack folder deleted behind the application's back is marked at the next start.
    fs::remove_all(userRoot() / "Unknown Pack");
    manager().shutDown();
    manager().startUp(storeURL);
    EXPECT_TRUE(manager().isReady()) << "the store was complete: no rebuild";
    EXPECT_TRUE(runMainLoopUntil([] { return libraries().at("Unknown Pack").ends_with("|0"); }));
    EXPECT_TRUE(libraries().at("com.drumvale.deephouse").ends_with("|1"));
}

// A store rebuilt while no catalogue is known (a mixdown, say, which starts no sound-pack services)
// registers the installed pack under its folder name. The catalogue, once known, gives it back its
// product id and title, with its rows; a folder it does not know stays as it is.
TEST_F(IngestTest, APackRebuiltWithoutTheCatalogueTakesItsIdOnceTheCatalogueIsKnown)
{
    const auto catalogue = std::make_shared<TableCatalog>(std::vector<ExpansionCatalogEntry>{
        {"com.drumvale.deephouse", "Deep House"}, {"com.drumvale.techno", "Techno"}});
    manager().setExpansionCatalogLookup(nullptr);
    Recorder recorder;
    rebuild(recorder);
    const std::string deepHouseRow = "Deep House Library/Samples/Bass/Sub.wav";
    ASSERT_EQ(libraries().at("Deep House Library"), "Deep House Library|Deep House Library|1|0|0|0|1");
    const std::size_t reloads = recorder.count(CoreDataManager::kReloadSoundBrowser);

    manager().setExpansionCatalogLookup(catalogue);
    EXPECT_TRUE(
        runMainLoopUntil([&] { return recorder.count(CoreDataManager::kReloadSoundBrowser) > reloads; }));
    const auto rebuilt = libraries();
    EXPECT_FALSE(rebuilt.contains("Deep House Library"));
    EXPECT_EQ(rebuilt.count("com.drumvale.deephouse") ? rebuilt.at("com.drumvale.deephouse") : "",
              "Deep House|Deep House Library|1|0|0|0|1");
    EXPECT_EQ(rebuilt.at("Unknown Pack"), "Unknown Pack|Unknown Pack|1|0|0|0|1");
    EXPECT_TRUE(rows<CDSample>().contains("com.drumvale.deephouse:" + deepHouseRow))
        << "the rows stay the pack's";

    // The next start finds the store complete and keeps the ids.
    manager().shutDown();
    manager().startUp(storeURL);
    EXPECT_TRUE(manager().isReady());
    EXPECT_EQ(libraries(), rebuilt);
}
