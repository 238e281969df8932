/*
 * Gives each browser test its own store, defaults file and project, plus a session and a dialog
 * service that the test can script and inspect. SetUp builds these in dependency order and
 * TearDown first lets queued work finish, then detaches and releases them. The add helpers insert
 * rows inside a blocking save and hand back object ids, which tests resolve through the main
 * context. Background results reach the test when runUntil or drain turns the main run loop, and
 * settle renders audio cycles by hand.
 */
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"

#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace browsertest {

namespace {

// The first generation's container and the bundle live in the sandbox for the whole program, set before
// ConstStrings is made.
class BrowserRoots : public testing::Environment
{
public:
    void SetUp() override
    {
        foundation::markMainThread();
        const std::string root = std::getenv("DRUMVALE_ROOT");
        fs::create_directories(root + "/AppGroup");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        foundation::setResourcesPathOverride(root +
                                             "/Bundle"); // factory files the tests write stay in the sandbox
        ConstStrings::sharedString();
    }
};
// The variable exists for its initializer: registration happens during static initialization,
// before the tests run, and GoogleTest takes ownership of the object.
[[maybe_unused]] testing::Environment* const kRoots = testing::AddGlobalTestEnvironment(new BrowserRoots);

// Empty parts are dropped, so "" gives an empty list and "A//B/" gives A and B. The callers rely
// on this to treat an empty path as the top level.
std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> out;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty()) out.push_back(part);
    return out;
}

// Declared without a general body, so each asset type needs its own specialization. The result is
// one segment of the path addAsset builds.
template <typename Asset> const char* kindFolder();
template <> const char* kindFolder<CDKit>()
{
    return "Kits";
}
template <> const char* kindFolder<CDInstrument>()
{
    return "Instruments";
}
template <> const char* kindFolder<CDSample>()
{
    return "Samples";
}

// Unlike kindFolder, these names come from ConstStrings. addUserAsset uses the same name to find
// the top-level folder node and to build the file path, so the tree and the disk agree.
template <typename Asset> const std::string& userRootName();
template <> const std::string& userRootName<CDKit>()
{
    return ConstStrings::sharedString().kitFolderName();
}
template <> const std::string& userRootName<CDInstrument>()
{
    return ConstStrings::sharedString().soundFolderName();
}
template <> const std::string& userRootName<CDSample>()
{
    return ConstStrings::sharedString().userSampleFolderName();
}

} // namespace

CoreDataManager& manager()
{
    return CoreDataManager::sharedInstance();
}

// ---- session and dialogs ----

bool LoadingSession::LoadKit(CDKit* kit, data::Context& context, GroupInfo& target)
{
    // Counted before the failure switch, so a load that is made to fail still raises the count.
    ++loads;
    if (failLoads) return false;
    // List position is the pad number: three paths fill pads 0, 1 and 2 and leave the others
    // alone. A kit whose name has no entry loads no samples but still succeeds and marks the
    // group.
    const auto it = kitSamples.find(kit->name());
    if (it != kitSamples.end()) {
        for (std::size_t pad = 0; pad < it->second.size(); ++pad) {
            CDSample* sample = CDSample::sampleForRelativePath(it->second[pad], context);
            // A missing sample ends the load at once. Pads filled earlier in the loop keep their
            // new samples, while the kit URI and the original flag below are not set.
            if (sample == nullptr) return false;
            if (!MidiChannelController(target.getMidiChannel(static_cast<int>(pad))).setAudioData(sample))
                return false;
        }
    }
    target.setKitURI(kit->uriRepresentation());
    target.setOriginal(true);
    return true;
}

bool LoadingSession::LoadInstrument(CDInstrument* instrument, data::Context&, GroupInfo& target)
{
    ++loads;
    if (failLoads) return false;
    MidiChannel* channel = target.getMidiChannel(-1);
    if (!MidiChannelController(channel).setAudioDataFromFile(instrument->absolutePath())) return false;
    // Written after the audio has loaded, so a file that fails to load does not set the instrument
    // URI here.
    channel->setInstrumentURI(instrument->uriRepresentation());
    return true;
}

bool LoadingSession::LoadSample(CDSample* sample, data::Context&, GroupInfo& target)
{
    ++loads;
    if (failLoads) return false;
    return MidiChannelController(target.getMidiChannel(-1)).setAudioData(sample);
}

void LoadingSession::RemoveSampleIDURLFromCurrProject(const std::string& uri)
{
    removedURIs.push_back(uri);
}

void AnsweringDialogs::showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    // The question is recorded at once, but the answer is sent through the main queue, so a test
    // has to turn the run loop to receive it. The answer is copied now, so changing it later does
    // not affect a question already asked. The captured shared pointer keeps the dialog alive
    // until then.
    messages.push_back(dialog->message);
    kitSaving.push_back(dialog->kitSaving);
    foundation::dispatch::mainQueue().async([this, dialog, a = answer] {
        // Saving comes before the answer because the answer lets the load go on and replace the
        // pads. saveKit is looked up when the block runs, not when the question is asked.
        if (a == DVUnsavedWorkAnswer::Save && dialog->kitSaving && saveKit) saveKit();
        if (dialog->onAnswer) dialog->onAnswer(a);
    });
}

// ---- fixture ----

void BrowserTest::SetUp()
{
    foundation::markMainThread();
    static int counter = 0;
    // Numbers the files of each test in this process: the first gets browser-1.sqlite and
    // defaults-1.plist, the second browser-2.sqlite and defaults-2.plist, so no rows or settings
    // carry over between them.
    ++counter;
    const fs::path root = std::getenv("DRUMVALE_ROOT");
    // A fatal assertion, because everything below needs the store. On failure GoogleTest skips the
    // test body but still calls TearDown.
    ASSERT_TRUE(manager().setupCoreDataStackWithStoreURL(root / "stores" /
                                                         ("browser-" + std::to_string(counter) + ".sqlite")));
    store = manager().store();
    context = manager().getManagedContext();
    manager().createDefaultUserLibraryNodes();
    // Made before the project, which is given a pointer to it.
    defaults = std::make_unique<foundation::UserDefaults>(
        (root / ("defaults-" + std::to_string(counter) + ".plist")).string());
    engine.setBPM(120.0f);
    project = &ProjectInfo::resetForTesting(&engine, defaults.get());
    project->bindEngineChannels();
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g)
        project->getGroup(g)->setChannelGroupMode(eGroupDataModePads);
    // The session takes the project by reference, so it is created after the reset above and has
    // to be replaced whenever the project is.
    session = std::make_unique<LoadingSession>(engine, *project);
    setBrowserSession(session.get());
    DVDialogService::setShared(&dialogs);
    DVFactoryBrowserState::clearAll();
}

void BrowserTest::TearDown()
{
    // Background work ends first, since it may post blocks to the main queue. drain then runs
    // those blocks while the session and dialogs are still registered.
    foundation::dispatch::globalQueue().waitUntilIdle();
    drain();
    setBrowserSession(nullptr);
    DVDialogService::setShared(nullptr);
    // Renders and collects the engine's returned objects before the project is reset.
    settle();
    ProjectInfo::resetForTesting();
    // The fixture lets go of its own context and store before the manager shuts the stack down.
    // The last drain runs whatever is still queued on the main loop.
    context.reset();
    store.reset();
    manager().shutDown();
    drain();
}

data::ObjectId BrowserTest::addLibrary(const std::string& productID, const std::string& name,
                                       const std::string& relPath, DVExpansionSourceType source, bool user,
                                       int rank, bool system, bool installed)
{
    data::ObjectId id;
    // The block fills id by reference, which works because the call waits for it to finish. A
    // failed save is reported without stopping the test.
    EXPECT_TRUE(store->saveWithBlockAndWait([&](data::Context& c) {
        auto* e = c.insertNewObject<CDExpansion>();
        e->setProduct_id(productID);
        e->setName(name);
        e->setRel_path(relPath);
        e->setExpansionSourceType(source);
        e->setUser_created(user);
        e->setSort_rank(rank);
        e->setIs_system(system);
        e->setInstalled(installed);
        id = e->objectID();
    }));
    return id;
}

// Adds a library asset as rows only; no audio file is written. With library path "Lib", genre path
// "Drums/Deep" and kit name "A", the relative path becomes "Lib/Kits/Drums/Deep/A.wav".
template <typename Asset>
data::ObjectId BrowserTest::addAsset(const std::string& name, const data::ObjectId& library,
                                     const std::string& genrePath, bool favorite)
{
    data::ObjectId id;
    EXPECT_TRUE(store->saveWithBlockAndWait([&](data::Context& c) {
        CDGenre* g = nullptr;
        // Each genre is looked up under the one before it, so "Drums/Deep" resolves Drums at the
        // top and then Deep inside Drums. The asset gets the last one, or null for an empty path.
        for (const std::string& part : split(genrePath)) g = manager().getGenre(part, g, c);
        auto* lib = c.existingObjectWithID<CDExpansion>(library);
        auto* a = c.insertNewObject<Asset>();
        a->setName(name);
        a->setRel_path(lib->rel_path() + "/" + kindFolder<Asset>() + "/" + genrePath + "/" + name + ".wav");
        a->setCdexpansion(lib);
        a->setCdgenre(g);
        a->setIs_favorite(favorite);
        id = a->objectID();
    }));
    return id;
}

// Adds an asset to the user tree and writes a WAV file for it. The id returned is that of the path
// node, not of the asset; callers reach the asset through the node.
template <typename Asset>
data::ObjectId BrowserTest::addUserAsset(const std::string& name, const data::ObjectId& library,
                                         const std::string& folderPath)
{
    data::ObjectId nodeID;
    std::string file;
    EXPECT_TRUE(store->saveWithBlockAndWait([&](data::Context& c) {
        auto* lib = c.existingObjectWithID<CDExpansion>(library);
        // The top-level folder must already exist, because subfolders and the new node are
        // attached beneath it.
        CDUserPathNode* folder = c.fetchFirst<CDUserPathNode>(
            "SELECT id FROM cduserpathnode WHERE name = ?1 AND parent IS NULL AND is_folder = 1 LIMIT 1",
            userRootName<Asset>());
        std::string rel = lib->rel_path() + "/" + userRootName<Asset>();
        for (const std::string& part : split(folderPath)) {
            rel += "/" + part;
            CDUserPathNode* next = nullptr;
            // Existing folders are reused, so several assets added to "Kit" share one node. The
            // is_folder check keeps an asset node of the same name from being taken for the
            // folder.
            for (CDUserPathNode* child : folder->children())
                if (child->name() == part && child->is_folder()) next = child;
            if (next == nullptr) {
                next = c.insertNewObject<CDUserPathNode>();
                next->setName(part);
                next->setIs_folder(true);
                next->setParent(folder);
            }
            folder = next;
        }
        auto* a = c.insertNewObject<Asset>();
        a->setName(name);
        a->setRel_path(rel + "/" + name + ".wav");
        a->setCdexpansion(lib);
        auto* node = c.insertNewObject<CDUserPathNode>();
        node->setName(name);
        node->setIs_folder(false);
        node->setParent(folder);
        node->setAsset(a);
        manager().tagUserLibraryBranch(folder, lib, c);
        nodeID = node->objectID();
        // The full path is worked out inside the block, where the library and asset objects belong
        // to the context c, and carried out as a plain string for writeWav.
        file = *lib->absoluteRootPath() + "/" + a->rel_path();
    }));
    writeWav(file);
    return nodeID;
}

// The template bodies live in this source file, so other test files can link only to the
// instantiations listed here. A further asset type needs its lines here and its own kindFolder and
// userRootName specializations.
template data::ObjectId BrowserTest::addAsset<CDKit>(const std::string&, const data::ObjectId&,
                                                     const std::string&, bool);
template data::ObjectId BrowserTest::addAsset<CDInstrument>(const std::string&, const data::ObjectId&,
                                                            const std::string&, bool);
template data::ObjectId BrowserTest::addAsset<CDSample>(const std::string&, const data::ObjectId&,
                                                        const std::string&, bool);
template data::ObjectId BrowserTest::addUserAsset<CDKit>(const std::string&, const data::ObjectId&,
                                                         const std::string&);
template data::ObjectId BrowserTest::addUserAsset<CDInstrument>(const std::string&, const data::ObjectId&,
                                                                const std::string&);
template data::ObjectId BrowserTest::addUserAsset<CDSample>(const std::string&, const data::ObjectId&,
                                                            const std::string&);

// Walks down from a top-level folder by name and returns an empty id as soon as a part is not
// found. Nothing is created on the way. An empty folderPath gives the top-level folder itself.
data::ObjectId BrowserTest::folderNode(const std::string& rootName, const std::string& folderPath)
{
    CDUserPathNode* folder = context->fetchFirst<CDUserPathNode>(
        "SELECT id FROM cduserpathnode WHERE name = ?1 AND parent IS NULL AND is_folder = 1 LIMIT 1",
        rootName);
    for (const std::string& part : split(folderPath)) {
        CDUserPathNode* next = nullptr;
        for (CDUserPathNode* child : folder->children())
            if (child->name() == part) next = child;
        folder = next;
        if (folder == nullptr) return {};
    }
    return folder->objectID();
}

std::string BrowserTest::uriOf(const data::ObjectId& id) const
{
    return store->uriRepresentation(id);
}

// Resolves a genre path from the top down and returns an empty id when a part is missing. The path
// needs at least one part.
data::ObjectId BrowserTest::genre(const std::string& path)
{
    CDGenre* g = nullptr;
    for (const std::string& part : split(path)) {
        CDGenre* next = nullptr;
        // The same genre name can occur under several parents, so the query fetches every row with
        // that name and the parent check picks the right one.
        data::Query q = context->query("SELECT id FROM cdgenre WHERE name = ?1");
        q.bind(1, part);
        while (q.step()) {
            auto* candidate = dynamic_cast<CDGenre*>(
                context->objectForRow(context->store().entityIndex(CDGenre::kEntityName), q.int64(0)));
            // Compares pointers, which relies on the context giving one object per row. For the
            // first part g is null, so a genre without a parent matches.
            if (candidate != nullptr && candidate->supergenre() == g) next = candidate;
        }
        g = next;
        if (g == nullptr) return {};
    }
    return g->objectID();
}

std::string BrowserTest::writeWav(const std::string& absolutePath, int frames, int seed)
{
    fs::create_directories(fs::path(absolutePath).parent_path());
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    // Repeatable content between -1000 and 1000 that depends on the seed: with seed 0 the first
    // samples are -1000, -963 and -926, while seed 1 starts at -899.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            static_cast<int>((i * 37 + static_cast<std::size_t>(seed) * 101) % 2001) - 1000);
    AudioFileIO io;
    EXPECT_TRUE(io.writeFile(absolutePath, samples.data(), frames, 1));
    return absolutePath;
}

// ---- screen ----

bool BrowserTest::runUntil(const std::function<bool()>& pred)
{
    // Gives up after 30000 short turns of the main loop and returns false, so a condition that is
    // never met fails the test instead of hanging it.
    for (int i = 0; i < 30000; ++i)
        if (foundation::RunLoop::main().runUntil(pred, 0.001)) return true;
    return false;
}

void BrowserTest::drain()
{
    // Background work is waited for first because it may post to the main queue. Several turns
    // follow, since a block run in one turn can queue another for the next.
    foundation::dispatch::globalQueue().waitUntilIdle();
    for (int i = 0; i < 5; ++i) foundation::RunLoop::main().runFor(0.0);
}

std::vector<std::string> BrowserTest::titles(const DVNodePtr& level)
{
    std::vector<std::string> out;
    if (level && level->nodes())
        for (const DVNodePtr& n : *level->nodes()) out.push_back(n->title());
    return out;
}

// Flattens each section to one string, so a section "Kits" with nodes A and B reads "Kits: A B",
// and one without nodes reads "Kits:". A null level gives an empty list.
std::vector<std::string> BrowserTest::sectionTitles(const DVNodePtr& level)
{
    std::vector<std::string> out;
    if (level && level->section()) {
        for (const DVNodePtr& s : *level->section()) {
            std::string text = s->title() + ":";
            if (s->nodes())
                for (const DVNodePtr& n : *s->nodes()) text += " " + n->title();
            out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> BrowserTest::stackTitles(DVBaseBrowserViewModel& model)
{
    std::vector<std::string> out;
    for (const DVNodePtr& level : model.resultsStack()) out.push_back(level->title());
    return out;
}

void BrowserTest::settle(int cycles)
{
    // The buffer holds exactly the 256 frames asked of each cycle and is reused, as the sound
    // itself is not examined. Collecting comes after the rendering so that it picks up objects
    // handed back during these cycles.
    std::vector<tStereo16bit> out(256);
    for (int i = 0; i < cycles; ++i) renderer.renderCycle(out.data(), 256);
    engine.collectReturnedObjects();
}

} // namespace browsertest
