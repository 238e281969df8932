/*
 * Gives the ingest tests a known starting point and turns the resulting database into text they
 * can compare. The environment fixes the content roots and the pack catalogue once for the
 * program. Before each test the fixture then picks a new store file, clears the stored flags,
 * drops the scanner and writes the content tree again. A test starts the database with rebuild,
 * which turns the main loop until the recorder has seen the completion notice. The readers then
 * walk the rows in the manager's context, so they need a started database.
 */
#include "IngestFixture.h"

namespace ingest {

namespace {

// The roots for the whole program: bundle, user content and first-generation container apart from each
// other, set before ConstStrings is made.
class IngestRoots : public testing::Environment
{
public:
    void SetUp() override
    {
        // Marks the thread that runs the tests as the main one; the recorder checks progress
        // notices against it.
        foundation::markMainThread();
        // DRUMVALE_ROOT must be set in the environment, since a std::string cannot be made from a
        // null pointer.
        const std::string root = std::getenv("DRUMVALE_ROOT");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        foundation::setResourcesPathOverride(root + "/Bundle");
        ConstStrings::sharedString();
        // Of these two packs just Deep House has a folder in the fixture tree. "Unknown Pack" is
        // in the tree but not in this table.
        manager().setExpansionCatalogLookup(std::make_shared<TableCatalog>(std::vector<ExpansionCatalogEntry>{
            {"com.drumvale.deephouse", "Deep House"}, {"com.drumvale.techno", "Techno"}}));
    }
};
[[maybe_unused]] testing::Environment* const kRoots = testing::AddGlobalTestEnvironment(new IngestRoots);

} // namespace

// Undoes what could carry over from the test before: the store, the flags in the user defaults,
// the scanner and the files.
void IngestTest::SetUp()
{
    // Numbers the stores within one run, content-1.sqlite, content-2.sqlite and so on, so no two
    // tests of a run share one.
    static int counter = 0;
    storeURL = fs::path(std::getenv("DRUMVALE_ROOT")) / "stores" /
               ("content-" + std::to_string(++counter) + ".sqlite");
    auto& defaults = foundation::UserDefaults::standard();
    for (const char* key : {CoreDataManager::kShouldResetBrowserDatabase, CoreDataManager::kDatabaseSucceeded,
                            CoreDataManager::kShouldResetAppGroupDatabase})
        defaults.removeObjectForKey(key);
    FileParser::releaseInstance();
    buildFixtureTree();
}

// The manager is shut down first, so that the loop then delivers the last queued work. Wake locks
// are counted after that, when the passes should have given theirs back.
void IngestTest::TearDown()
{
    manager().shutDown();
    // Deliver what the passes left queued so the next test starts from a quiet loop.
    foundation::RunLoop::main().runFor(0.0);
    EXPECT_EQ(DVWakeLock::count(), 0);
}

void IngestTest::buildFixtureTree()
{
    // For the first generation the parent of the content root is cleared, which removes the root
    // with its surroundings; touch makes the folders again.
    for (const fs::path& root : {userRoot(), bundleRoot(), fs::path(legacyRoot()).parent_path()}) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Includes edge cases: folders nested three deep, an upper-case extension, a sample directly
    // in Samples, "house" beside "House " with a trailing space, and a text file.
    for (const char* path :
         {"Drumvale 2 Library/Kits/House/Deep Kit/Deep.dvlgrp",
          "Drumvale 2 Library/Kits/Rock Kits/Stadium Kit/Stadium.dvlgrp",
          "Drumvale 2 Library/Instruments/Bass/Sub.dvlsnd",
          "Drumvale 2 Library/Samples/Drums/Kicks/Hard/K1.wav", "Drumvale 2 Library/Samples/Drums/Snare.WAV",
          "Drumvale 2 Library/Samples/Top.wav", "Drumvale 2 Library/Samples/house/a.wav",
          "Drumvale 2 Library/Samples/House /b.wav", "Drumvale 2 Library/Samples/readme.txt"})
        touch(bundleRoot() / path);
    // Holds a file without extension and a sample inside Kits, both "My Samples" and "Samples",
    // and a loose file beside the packs.
    for (const char* path :
         {"Drumvale Library/Kits/Classic/Old.dvgrp", "User Library/Kits/Mine.dvlgrp",
          "User Library/Kits/Folder/Inner.dvlgrp", "User Library/Kits/Folder/noext",
          "User Library/Kits/Folder/odd.wav", "User Library/Instruments/Lead.dvlsnd",
          "User Library/My Samples/Drums/Snare.wav", "User Library/Samples/Old.wav",
          "User Library/Unsaved Recordings/Sample 1.wav", "Deep House Library/Kits/Deep Kit/D.dvlgrp",
          "Deep House Library/Samples/Bass/Sub.wav", "Unknown Pack/Instruments/Lead/L.dvlsnd", "stray.zip"})
        touch(userRoot() / path);
    for (const char* path : {"User Library/Kits/Legacy.dvgrp", "User Library/Samples/Loops/L1.wav",
                             "User Library/Samples/Keep.wav", "User Library/Unsaved Recordings/Rec.wav"})
        touch(legacyRoot() / path);
}

// The count covers the recorder's whole life, so a second rebuild with the same recorder has to
// pass 2. A failed assertion leaves this helper but not the calling test.
void IngestTest::rebuild(Recorder& recorder, std::size_t completions)
{
    manager().startUp(storeURL);
    ASSERT_TRUE(recorder.waitForComplete(completions));
}

// Climbs from the genre to its topmost ancestor and puts each name in front: "Kicks", then
// "Drums/Kicks". Null gives an empty path, and the limit of 64 steps ends the walk if the chain
// loops.
std::string IngestTest::genrePath(CDGenre* genre)
{
    std::string path;
    for (int depth = 0; genre != nullptr && depth < 64; ++depth) {
        path = path.empty() ? genre->name() : genre->name() + "/" + path;
        genre = genre->supergenre();
    }
    return path;
}

std::string IngestTest::nodePath(CDUserPathNode* node)
{
    std::string path;
    for (int depth = 0; node != nullptr && depth < 64; ++depth) {
        path = path.empty() ? node->name() : node->name() + "/" + path;
        node = node->parent();
    }
    return path;
}

// A row with a file node is described by that node, and otherwise by its genre. Rows with the same
// library and path fall on one key, so duplicates do not show in the map's size.
template <typename Asset> std::map<std::string, std::string> IngestTest::rows()
{
    data::Context& context = *manager().getManagedContext();
    std::map<std::string, std::string> out;
    const std::string sql =
        std::string("SELECT id FROM ") + (std::is_same_v<Asset, CDKit>          ? "cdkit"
                                          : std::is_same_v<Asset, CDInstrument> ? "cdinstrument"
                                                                                : "cdsample");
    for (Asset* row : context.fetchAll<Asset>(sql)) {
        CDExpansion* library = row->cdexpansion();
        // A row without a library gets "?" in place of the product id.
        const std::string key = (library != nullptr ? library->product_id() : "?") + ":" + row->rel_path();
        out[key] = row->cduserpathnode() != nullptr ? "node " + nodePath(row->cduserpathnode())
                                                    : "genre " + genrePath(row->cdgenre());
    }
    return out;
}
// The template body is in this source file, so other test files can link just the types
// instantiated here. A further asset type also needs its table name in the query above.
template std::map<std::string, std::string> IngestTest::rows<CDKit>();
template std::map<std::string, std::string> IngestTest::rows<CDInstrument>();
template std::map<std::string, std::string> IngestTest::rows<CDSample>();

std::map<std::string, std::string> IngestTest::libraries()
{
    data::Context& context = *manager().getManagedContext();
    std::map<std::string, std::string> out;
    for (CDExpansion* e : context.fetchAll<CDExpansion>("SELECT id FROM cdexpansion")) {
        out[e->product_id()] = e->name() + "|" + e->rel_path() + "|" + std::to_string(e->source_type()) +
                               "|" + std::to_string(e->user_created()) + "|" +
                               std::to_string(e->sort_rank()) + "|" + std::to_string(e->is_system()) + "|" +
                               std::to_string(e->installed());
    }
    return out;
}

// Compares the full path of each folder node and returns the first match, or null. The query
// leaves out sample nodes, which could have the same path as a folder.
CDUserPathNode* IngestTest::folderAt(const std::string& path)
{
    data::Context& context = *manager().getManagedContext();
    for (CDUserPathNode* node :
         context.fetchAll<CDUserPathNode>("SELECT id FROM cduserpathnode WHERE is_folder = 1"))
        if (nodePath(node) == path) return node;
    return nullptr;
}

std::string IngestTest::folderTags(const std::string& path)
{
    CDUserPathNode* folder = folderAt(path);
    if (folder == nullptr) return "";
    std::vector<std::string> ids;
    for (CDExpansion* e : folder->cdexpansionfilter()) ids.push_back(e->product_id());
    // Sorted so that the text does not depend on the order in which the tags are returned; two
    // tags read "a,b".
    std::sort(ids.begin(), ids.end());
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

} // namespace ingest
