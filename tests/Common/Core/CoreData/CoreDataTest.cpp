// The content database on a temporary store: object URIs, conflict order, folder-to-library mapping, the
// user folder tree and its tags, user samples, concurrent saves and bound values.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAssetResolver.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CDUserPathNodeSearcher.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/CoreDataModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Roots for the whole program: the app-group folder exists, and the bundle lies below the user content
// root, so the order in which roots are tried matters.
class RootsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        foundation::markMainThread();
        const std::string root = std::getenv("DRUMVALE_ROOT");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        foundation::setResourcesPathOverride(root + "/Library/Drumvale/App.bundle");
        ConstStrings::sharedString();
    }
};
[[maybe_unused]] testing::Environment* const kRoots = testing::AddGlobalTestEnvironment(new RootsEnvironment);

struct Library
{
    const char* productId;
    const char* relPath;
    DVExpansionSourceType source;
    bool userCreated;
    int sortRank;
    bool installed = true;
};

const Library kFactory{"factorylibrary", "Drumvale 2 Library", DVExpansionSourceFactory, false, 2};
const Library kFactoryLegacy{"factorylibrarylegacy", "Drumvale Library", DVExpansionSourceFactory, false, 1};
const Library kUser{"userlibrary", "User Library", DVExpansionSourceUser, true, 2};
const Library kUserLegacy{"userlibrarylegacy", "User Library", DVExpansionSourceAppGroup, true, 1};

class CoreDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        const auto path = std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "stores" /
                          ("content-" + std::to_string(++counter) + ".sqlite");
        ASSERT_TRUE(manager().setupCoreDataStackWithStoreURL(path));
        main = manager().getManagedContext();
        ASSERT_TRUE(main);
        ASSERT_EQ(main->concurrency(), data::Context::Concurrency::Main);
    }
    void TearDown() override
    {
        main.reset();
        manager().shutDown();
    }

    static CoreDataManager& manager() { return CoreDataManager::sharedInstance(); }
    data::Store& store() { return main->store(); }

    void addLibrary(const Library& l)
    {
        ASSERT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
            auto* e = CDExpansion::expansionByProductId(l.productId, c);
            if (e == nullptr) e = c.insertNewObject<CDExpansion>();
            e->setName(l.productId);
            e->setProduct_id(l.productId);
            e->setRel_path(l.relPath);
            e->setExpansionSourceType(l.source);
            e->setUser_created(l.userCreated);
            e->setSort_rank(l.sortRank);
            e->setInstalled(l.installed);
        }));
    }

    void addRoots()
    {
        ASSERT_TRUE(store().saveWithBlockAndWait([](data::Context& c) {
            for (const char* name : {"Kits", "Instruments", "My Samples", "Unsaved Recordings"}) {
                auto* n = c.insertNewObject<CDUserPathNode>();
                n->setName(name);
                n->setIs_folder(true);
            }
        }));
    }

    // Adds a row of the asset type to the library (by product id) and saves; returns its URI.
    template <typename Asset> std::string addAsset(const char* productId, const std::string& relPath)
    {
        std::string uri;
        EXPECT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
            auto* a = c.insertNewObject<Asset>();
            a->setRel_path(relPath);
            a->setName("n");
            a->setCdexpansion(CDExpansion::expansionByProductId(productId, c));
            uri = a->uriRepresentation();
        }));
        return uri;
    }

    CDExpansion* library(const char* productId)
    {
        return CDExpansion::expansionByProductId(productId, *main);
    }

    std::shared_ptr<data::Context> main;
};

TEST_F(CoreDataTest, ObjectUriRoundTripsAndResolvesToNothingWhenGoneOrForeign)
{
    addLibrary(kFactory);
    const std::string uri = addAsset<CDKit>("factorylibrary", "Drumvale 2 Library/Kits/House/A.dvlgrp");

    data::Object* object = manager().getCDObjectForURL(uri, *main);
    auto* kit = dynamic_cast<CDKit*>(object);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->uriRepresentation(), uri);
    EXPECT_EQ(kit->rel_path(), "Drumvale 2 Library/Kits/House/A.dvlgrp");
    EXPECT_EQ(dynamic_cast<CDSample*>(object), nullptr) << "callers test the class of the result";

    EXPECT_EQ(manager().getCDObjectForURL("", *main), nullptr);
    EXPECT_EQ(manager().getCDObjectForURL("not a uri", *main), nullptr);

    // A URI from another device or from the store before a rebuild names another store: nothing.
    {
        std::string error;
        auto other =
            data::Store::open(std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "stores" / "other.sqlite",
                              CoreDataModel::model(), &error);
        ASSERT_TRUE(other) << error;
        std::string foreign;
        ASSERT_TRUE(other->saveWithBlockAndWait(
            [&](data::Context& c) { foreign = c.insertNewObject<CDKit>()->uriRepresentation(); }));
        EXPECT_EQ(manager().getCDObjectForURL(foreign, *main), nullptr);
    }

    ASSERT_TRUE(store().saveWithBlockAndWait(
        [&](data::Context& c) { c.deleteObject(manager().getCDObjectForURL(uri, c)); }));
    EXPECT_EQ(manager().getCDObjectForURL(uri, *main), nullptr);
}

TEST_F(CoreDataTest, UriOfARebuiltStoreResolvesToNothing)
{
    main.reset();
    ASSERT_TRUE(manager().setupCoreDataStack());
    const auto path = manager().store()->path();
    EXPECT_EQ(path, CoreDataManager::defaultStoreURL());
    const auto kitUri = [&] {
        std::string uri;
        EXPECT_TRUE(manager().store()->saveWithBlockAndWait(
            [&](data::Context& c) { uri = c.insertNewObject<CDKit>()->uriRepresentation(); }));
        return uri;
    };
    const std::string before = kitUri();
    manager().shutDown();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);

    ASSERT_TRUE(manager().setupCoreDataStack());
    const std::string after = kitUri();
    EXPECT_NE(before, after) << "same row number, new store identity";
    main = manager().getManagedContext();
    EXPECT_EQ(manager().getCDObjectForURL(before, *main), nullptr);
    EXPECT_NE(manager().getCDObjectForURL(after, *main), nullptr);
}

TEST_F(CoreDataTest, RelativePathResolvesByTheConflictOrder)
{
    const Library packA{"packA", "Pack A", DVExpansionSourceUser, false, 0};
    const Library packGone{"packGone", "Pack Gone", DVExpansionSourceUser, false, 0, false};
    struct Case
    {
        const char* name;
        std::vector<const Library*> holders; // libraries holding the path, in insertion order
        const char* winner;                  // product id, or nullptr for no row
    };
    const std::vector<Case> cases = {
        {"factory before user", {&kUser, &kFactory}, "factorylibrary"},
        {"current user library before the first generation's", {&kUserLegacy, &kUser}, "userlibrary"},
        {"higher-ranked factory library first", {&kFactoryLegacy, &kFactory}, "factorylibrary"},
        {"pack (rank 0) before user library (rank 2)", {&kUser, &packA}, "packA"},
        {"installed before not installed", {&packGone, &packA}, "packA"},
        {"not installed only", {&packGone}, nullptr},
        {"nowhere", {}, nullptr},
    };
    for (const Library* l : {&kFactory, &kFactoryLegacy, &kUser, &kUserLegacy, &packA, &packGone})
        addLibrary(*l);

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "Shared/Case" + std::to_string(++n) + "/s.wav";
        for (const Library* holder : c.holders) {
            addAsset<CDSample>(holder->productId, path);
            addAsset<CDKit>(holder->productId, path);
            addAsset<CDInstrument>(holder->productId, path);
        }
        CDSample* sample = CDSample::sampleForRelativePath(path, *main);
        CDKit* kit = CDKit::kitForRelativePath(path, *main);
        CDInstrument* instrument = CDInstrument::instrumentForRelativePath(path);
        if (c.winner == nullptr) {
            EXPECT_EQ(sample, nullptr);
            EXPECT_EQ(kit, nullptr);
            EXPECT_EQ(instrument, nullptr);
            continue;
        }
        ASSERT_NE(sample, nullptr);
        ASSERT_NE(kit, nullptr);
        ASSERT_NE(instrument, nullptr);
        EXPECT_EQ(sample->cdexpansion()->product_id(), c.winner);
        EXPECT_EQ(kit->cdexpansion()->product_id(), c.winner);
        EXPECT_EQ(instrument->cdexpansion()->product_id(), c.winner);
        EXPECT_EQ(&sample->managedObjectContext(), main.get()) << "the result lives in the caller's context";

        // Every holder, installed or not, in the conflict order.
        const auto all = CDSample::allSamplesForRelativePath(path, *main);
        ASSERT_EQ(all.size(), c.holders.size());
        for (std::size_t i = 1; i < all.size(); ++i) {
            CDExpansion* before = all[i - 1]->cdexpansion();
            CDExpansion* after = all[i]->cdexpansion();
            EXPECT_TRUE(before->user_created() < after->user_created() ||
                        (before->user_created() == after->user_created() &&
                         before->sort_rank() >= after->sort_rank()));
        }
    }
}

TEST_F(CoreDataTest, RelativePathSlashesAndEmptyPaths)
{
    addLibrary(kFactory);
    addAsset<CDSample>("factorylibrary", "Drumvale 2 Library/Samples/K.wav");
    struct Case
    {
        const char* path;
        bool found;
    };
    for (const Case c : std::vector<Case>{{"Drumvale 2 Library/Samples/K.wav", true},
                                          {"/Drumvale 2 Library/Samples/K.wav", true},
                                          {"//Drumvale 2 Library/Samples/K.wav/", true},
                                          {"Drumvale 2 Library/Samples/K.wav/", false},
                                          {"drumvale 2 library/samples/k.wav", false},
                                          {"", false},
                                          {"/", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CDSample::sampleForRelativePath(c.path, *main) != nullptr, c.found);
    }
    EXPECT_TRUE(CDSample::allSamplesForRelativePath("", *main).empty());
    EXPECT_EQ(CDAssetResolver::cleanRelPath(""), std::nullopt);
}

TEST_F(CoreDataTest, LookupSeesTheSavedStoreNotTheCallersUnsavedRows)
{
    addLibrary(kFactory);
    auto scratch = store().newPrivateContext();
    auto* s = scratch->insertNewObject<CDSample>();
    s->setRel_path("Drumvale 2 Library/Samples/U.wav");
    s->setCdexpansion(CDExpansion::expansionByProductId("factorylibrary", *scratch));
    EXPECT_EQ(CDSample::sampleForRelativePath("Drumvale 2 Library/Samples/U.wav", *scratch), nullptr);
    ASSERT_TRUE(scratch->save());
    EXPECT_EQ(CDSample::sampleForRelativePath("Drumvale 2 Library/Samples/U.wav", *scratch), s);
}

TEST_F(CoreDataTest, FolderMapsToItsLibraryAtPathComponentBoundaries)
{
    const Library pack{"pack", "Pack", DVExpansionSourceUser, false, 0};
    const Library pack2{"pack2", "Pack2", DVExpansionSourceUser, false, 0};
    const Library bundleAsPack{"bundle", "App.bundle", DVExpansionSourceUser, false, 0};
    for (const Library* l : {&kFactory, &kFactoryLegacy, &kUser, &kUserLegacy, &pack, &pack2, &bundleAsPack})
        addLibrary(*l);

    const ConstStrings& s = ConstStrings::sharedString();
    const std::string factory = s.factoryContentPath();
    const std::string user = s.userContentPath();
    ASSERT_TRUE(s.appGroupUserContentPath());
    const std::string group = *s.appGroupUserContentPath();
    struct Case
    {
        std::string folder;
        std::optional<DVExpansionSourceType> type; // nothing: outside every root
        std::string relative;
        const char* productId; // nullptr: no library
    };
    const std::vector<Case> cases = {
        {factory + "/Drumvale 2 Library/Kits", DVExpansionSourceFactory, "Drumvale 2 Library/Kits",
         "factorylibrary"},
        {factory + "/Drumvale Library/Samples/", DVExpansionSourceFactory, "Drumvale Library/Samples",
         "factorylibrarylegacy"},
        {user + "/User Library/My Samples/Drums", DVExpansionSourceUser, "User Library/My Samples/Drums",
         "userlibrary"},
        {group + "/User Library/Kits", DVExpansionSourceAppGroup, "User Library/Kits", "userlibrarylegacy"},
        {user + "/Pack/Samples", DVExpansionSourceUser, "Pack/Samples", "pack"},
        {user + "/Pack2/Samples", DVExpansionSourceUser, "Pack2/Samples", "pack2"},
        {user + "//Pack2", DVExpansionSourceUser, "Pack2", "pack2"},
        {user + "/Pack 2/Samples", DVExpansionSourceUser, "Pack 2/Samples", nullptr},
        {user + "/Unknown", DVExpansionSourceUser, "Unknown", nullptr},
        {user, DVExpansionSourceUser, "", nullptr},
        // A sibling whose name merely starts with the root's is outside it.
        {user + "2/Pack/Samples", std::nullopt, "", nullptr},
        {group + " Old/User Library", std::nullopt, "", nullptr},
        // The bundle lies below the user root here; the factory root is tried first.
        {factory + "/Drumvale 2 Library", DVExpansionSourceFactory, "Drumvale 2 Library", "factorylibrary"},
        {"/elsewhere/Drumvale 2 Library", std::nullopt, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        DVExpansionSourceType type = DVExpansionSourceAppGroup;
        std::string relative = "untouched";
        const bool matched = manager().determinePath(c.folder, &type, &relative);
        ASSERT_EQ(matched, c.type.has_value());
        if (matched) {
            EXPECT_EQ(type, *c.type);
            EXPECT_EQ(relative, c.relative);
        }
        CDExpansion* owner = manager().findExpansionForDirectory(c.folder, *main);
        if (c.productId == nullptr)
            EXPECT_EQ(owner, nullptr);
        else
            EXPECT_EQ(owner != nullptr ? owner->product_id() : "(none)", c.productId);
    }
    EXPECT_FALSE(manager().determinePath(user, nullptr, nullptr));
}

TEST_F(CoreDataTest, RootsAndAbsolutePaths)
{
    addLibrary(kFactory);
    addLibrary(kUserLegacy);
    const ConstStrings& s = ConstStrings::sharedString();
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(0), s.factoryContentPath());
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(1), s.userContentPath());
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(2), s.appGroupUserContentPath());
    EXPECT_EQ(library("userlibrarylegacy")->absoluteRootPath(), s.appGroupUserContentPath());

    const std::string uri = addAsset<CDKit>("factorylibrary", "Drumvale 2 Library/Kits/A.dvlgrp");
    auto* kit = dynamic_cast<CDKit*>(manager().getCDObjectForURL(uri, *main));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->absolutePath(), s.factoryContentPath() + "/Drumvale 2 Library/Kits/A.dvlgrp");

    const auto order = CDExpansion::defaultSortDescriptors();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], (data::SortDescriptor{"sort_rank", false}));
    EXPECT_EQ(order[1], (data::SortDescriptor{"name", true}));
}

TEST_F(CoreDataTest, SearcherFindsOrCreatesChainsOnce)
{
    addLibrary(kUser);
    addRoots();
    auto c = store().newPrivateContext();
    CDExpansion* user = CDExpansion::expansionByProductId("userlibrary", *c);
    CDUserPathNodeSearcher searcher(*c);
    CDUserPathNode* drums =
        searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums", "Kicks"}, user);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->getRelativePath(), "My Samples/Drums/Kicks");
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums", "Kicks"}, user), drums);
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({"Samples", "Drums", "Kicks"}, user), drums)
        << "\"Samples\" at the top is \"My Samples\"";
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({}, user), nullptr);
    EXPECT_EQ(CDUserPathNodeSearcher::pathComponentsToKey({"a", "b"}), "a/b");
    EXPECT_EQ(manager().userSamplesRootInContext(*c), drums->parent()->parent());
    EXPECT_TRUE(drums->parent()->cdexpansionfilterContains(user));

    const auto leaves = CDUserPathNode::getEmptyFoldersLeaves(*c);
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), drums), 1);
    const auto below = CDUserPathNode::filterNodes(leaves, manager().userSamplesRootInContext(*c));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below.front(), drums);
}

TEST_F(CoreDataTest, CreatingAUserSampleTwiceIsIdempotentAndMovesItsNode)
{
    addLibrary(kUser);
    addRoots();
    CDExpansion* user = library("userlibrary");
    CDUserPathNode* unsaved = manager().userUnsavedRecordingsNodeInContext(*main);
    ASSERT_NE(unsaved, nullptr);

    const std::string path = "User Library/Unsaved Recordings/Rec 1.wav";
    CDSample* first = manager().createUserSample("Rec 1", path, user, unsaved, *main);
    CDSample* second = manager().createUserSample("Rec 1", path, user, unsaved, *main);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(main->save());
    EXPECT_EQ(unsaved->children().size(), 1u);
    EXPECT_EQ(CDSample::allSamplesForRelativePath(path, *main).size(), 1u);
    EXPECT_TRUE(unsaved->cdexpansionfilterContains(user));
    EXPECT_FALSE(manager().isUserSampleAndSavedForURL(first->uriRepresentation()))
        << "still an unsaved recording";
    EXPECT_TRUE(manager().isUserObjectForURL(first->uriRepresentation()));

    // Saved into My Samples/Drums: the node moves, and both folders above it are tagged.
    CDUserPathNodeSearcher searcher(*main);
    CDUserPathNode* drums = searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums"}, nullptr);
    CDSample* moved = manager().createUserSample("Other name", path, user, drums, *main);
    ASSERT_TRUE(main->save());
    EXPECT_EQ(moved, first);
    ASSERT_NE(first->cduserpathnode(), nullptr);
    EXPECT_EQ(first->cduserpathnode()->parent(), drums);
    EXPECT_EQ(first->cduserpathnode()->name(), "Rec 1");
    EXPECT_TRUE(unsaved->children().empty());
    EXPECT_TRUE(drums->cdexpansionfilterContains(user));
    EXPECT_TRUE(drums->parent()->cdexpansionfilterContains(user));
    EXPECT_TRUE(manager().isUserSampleAndSavedForURL(first->uriRepresentation()));
}

TEST_F(CoreDataTest, TagAndUntagAUserFolderBranch)
{
    addLibrary(kUser);
    addLibrary(kUserLegacy);
    addRoots();
    CDExpansion* user = library("userlibrary");
    CDExpansion* legacy = library("userlibrarylegacy");
    CDUserPathNodeSearcher searcher(*main);
    CDUserPathNode* drums = searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums"}, nullptr);
    CDUserPathNode* kicks =
        searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums", "Kicks"}, nullptr);
    CDUserPathNode* bass = searcher.createUserPathNodesFromPathComponents({"My Samples", "Bass"}, nullptr);
    CDUserPathNode* samples = drums->parent();

    CDSample* kick =
        manager().createUserSample("K", "User Library/My Samples/Drums/Kicks/K.wav", user, kicks, *main);
    CDSample* sub = manager().createUserSample("S", "User Library/My Samples/Bass/S.wav", user, bass, *main);
    CDSample* old =
        manager().createUserSample("O", "User Library/My Samples/Drums/O.wav", legacy, drums, *main);
    ASSERT_TRUE(kick && sub && old);
    ASSERT_TRUE(main->save());
    struct Expect
    {
        CDUserPathNode* folder;
        bool user;
        bool legacy;
    };
    auto check = [&](const std::vector<Expect>& table) {
        for (const Expect& e : table) {
            SCOPED_TRACE(e.folder->getRelativePath());
            EXPECT_EQ(e.folder->cdexpansionfilterContains(user), e.user);
            EXPECT_EQ(e.folder->cdexpansionfilterContains(legacy), e.legacy);
        }
    };
    check({{kicks, true, false}, {drums, true, true}, {bass, true, false}, {samples, true, true}});

    // The last user file below Drums goes: Kicks and Drums lose the tag, My Samples keeps it (Bass).
    manager().deleteAssetNode(kick->cduserpathnode(), user, *main);
    check({{kicks, false, false}, {drums, false, true}, {bass, true, false}, {samples, true, true}});
    // Then the last one anywhere: the whole branch is untagged for that library only.
    manager().deleteAssetNode(sub->cduserpathnode(), user, *main);
    check({{kicks, false, false}, {drums, false, true}, {bass, false, false}, {samples, false, true}});
    ASSERT_TRUE(main->save());

    // Tagging again from a leaf marks every folder up to the root; nil nodes do nothing.
    manager().tagUserLibraryBranch(kicks, user, *main);
    manager().tagUserLibraryBranch(nullptr, user, *main);
    check({{kicks, true, false}, {drums, true, true}, {bass, false, false}, {samples, true, true}});
    manager().removeExpansionTag(user, kicks, *main);
    check({{kicks, false, false}, {drums, false, true}, {samples, false, true}});
    ASSERT_TRUE(main->save());
}

TEST_F(CoreDataTest, DeletingAUserNodeDeletesItsRow)
{
    addLibrary(kUser);
    addRoots();
    CDSample* s = manager().createUserSample("A", "User Library/My Samples/A.wav", library("userlibrary"),
                                             manager().userSamplesRootInContext(*main), *main);
    ASSERT_TRUE(main->save());
    const std::string uri = s->uriRepresentation();
    manager().deleteUserPathNode(s->cduserpathnode());
    EXPECT_EQ(manager().getCDObjectForURL(uri, *main), nullptr);
    EXPECT_TRUE(manager().userSamplesRootInContext(*main)->children().empty());
    EXPECT_FALSE(manager().isUserObjectForURL(uri));
}

TEST_F(CoreDataTest, UserContentQuestions)
{
    addLibrary(kFactory);
    addLibrary(kUser);
    addRoots();
    const std::string factorySample =
        addAsset<CDSample>("factorylibrary", "Drumvale 2 Library/Samples/F.wav");
    const std::string userNoNode = addAsset<CDSample>("userlibrary", "User Library/My Samples/N.wav");
    const std::string userKit = addAsset<CDKit>("userlibrary", "User Library/Kits/K.dvlgrp");
    struct Case
    {
        std::string uri;
        bool user;
        bool savedSample;
    };
    for (const Case& c : std::vector<Case>{{factorySample, false, false},
                                           {userNoNode, true, true}, // no file node counts as saved
                                           {userKit, true, false},
                                           {"", false, false}}) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(manager().isUserObjectForURL(c.uri), c.user);
        EXPECT_EQ(manager().isUserSampleAndSavedForURL(c.uri), c.savedSample);
    }
}

TEST_F(CoreDataTest, AddingUserSamplesBuildsTheTreeOnceAndSkipsRegisteredPaths)
{
    addLibrary(kUser);
    addRoots();
    std::atomic<int> updates{0};
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        "DVLegacyBrowserDataUpdated", [&](const foundation::Notification&) { ++updates; });

    const std::vector<std::string> paths = {
        "User Library/My Samples/Drums/K.wav", "User Library/Samples/Drums/S.wav",
        "User Library/My Samples/Drums", "User Library/Unsaved Recordings/R.wav"};
    manager().addUserSamplesWithRelPath(paths);
    EXPECT_EQ(updates.load(), 1);
    manager().addUserSamplesWithRelPath(paths);
    manager().addUserSamplesWithRelPath({});
    EXPECT_EQ(updates.load(), 1) << "nothing new, nothing posted";
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    CDUserPathNode* samples = manager().userSamplesRoot();
    ASSERT_NE(samples, nullptr);
    const auto children = samples->children();
    ASSERT_EQ(children.size(), 1u) << "\"Samples\" content lands under \"My Samples\"";
    EXPECT_EQ(children.front()->name(), "Drums");
    EXPECT_EQ(children.front()->children().size(), 2u);
    EXPECT_TRUE(children.front()->cdexpansionfilterContains(library("userlibrary")));

    CDSample* k = CDSample::sampleForRelativePath("User Library/My Samples/Drums/K.wav");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name(), "K");
    EXPECT_EQ(k->cduserpathnode()->getRelativePath(), "My Samples/Drums/K");
    EXPECT_EQ(CDSample::sampleForRelativePath("User Library/My Samples/Drums"), nullptr)
        << "no extension, no row";
    EXPECT_EQ(manager().userUnsavedRecordingsNode()->children().size(), 1u);
}

TEST_F(CoreDataTest, PathsOutsideALibraryFolderAreSkipped)
{
    addLibrary(kUser);
    addRoots();
    manager().addUserSamplesWithRelPath({"Loose.wav", "User Library/My Samples/Kept.wav"});
    EXPECT_EQ(CDSample::sampleForRelativePath("Loose.wav", *main), nullptr);
    CDSample* kept = CDSample::sampleForRelativePath("User Library/My Samples/Kept.wav", *main);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->cduserpathnode(), nullptr);
    EXPECT_EQ(kept->cduserpathnode()->parent(), manager().userSamplesRootInContext(*main));
}

TEST_F(CoreDataTest, AThreadsOwnContextEndsWithTheThread)
{
    addLibrary(kFactory);
    addAsset<CDSample>("factorylibrary", "Drumvale 2 Library/Samples/K.wav");
    std::atomic<int> found{0};
    std::thread worker([&] {
        if (CDSample::sampleForRelativePath("Drumvale 2 Library/Samples/K.wav") != nullptr) ++found;
        // Left unsaved: the thread's context holds the store's write lock until it goes.
        data::Context* own = manager().contextForCurrentThread();
        ASSERT_NE(own, nullptr);
        own->insertNewObject<CDSample>()->setRel_path("Drumvale 2 Library/Samples/Unsaved.wav");
    });
    worker.join();
    EXPECT_EQ(found.load(), 1);
    // The finished thread's changes are dropped and its lock released, so other writers go on.
    ASSERT_TRUE(store().saveWithBlockAndWait([](data::Context& c) {
        if (auto* later = c.insertNewObject<CDSample>())
            later->setRel_path("Drumvale 2 Library/Samples/Later.wav");
    }));
    EXPECT_EQ(CDSample::allSamplesForRelativePath("Drumvale 2 Library/Samples/Unsaved.wav", *main).size(),
              0u);
    EXPECT_EQ(CDSample::allSamplesForRelativePath("Drumvale 2 Library/Samples/Later.wav", *main).size(), 1u);
}

TEST_F(CoreDataTest, ConcurrentSavesFromTwoThreadsLoseNothing)
{
    addLibrary(kUser);
    addRoots();
    constexpr int kPerThread = 60;
    auto work = [&](const std::string& folder) {
        for (int i = 0; i < kPerThread; ++i)
            manager().addUserSamplesWithRelPath(
                {"User Library/My Samples/" + folder + "/s" + std::to_string(i) + ".wav"});
    };
    std::thread a(work, "A");
    std::thread b(work, "B");
    a.join();
    b.join();

    CDUserPathNode* samples = manager().userSamplesRootInContext(*main);
    const auto folders = samples->children();
    ASSERT_EQ(folders.size(), 2u);
    for (CDUserPathNode* f : folders) {
        SCOPED_TRACE(f->name());
        EXPECT_EQ(f->children().size(), static_cast<std::size_t>(kPerThread));
        EXPECT_TRUE(f->cdexpansionfilterContains(library("userlibrary")));
    }
    EXPECT_EQ(library("userlibrary")->cdsample().size(), static_cast<std::size_t>(2 * kPerThread));
}

TEST_F(CoreDataTest, NamesAndPathsWithQuotesPercentAndNonAsciiRoundTrip)
{
    addLibrary(kUser);
    addRoots();
    const std::vector<std::string> folders = {"Dru'm \"Loops\"", "100% _x%", "Grüße ドラム 🥁",
                                              "'); DROP TABLE cdsample; --"};
    std::vector<std::string> paths;
    for (const auto& f : folders) paths.push_back("User Library/My Samples/" + f + "/" + f + ".wav");
    manager().addUserSamplesWithRelPath(paths);

    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(folders[i]);
        CDSample* s = CDSample::sampleForRelativePath(paths[i], *main);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->rel_path(), paths[i]);
        EXPECT_EQ(s->name(), folders[i]);
        EXPECT_EQ(s->cduserpathnode()->getRelativePath(), "My Samples/" + folders[i] + "/" + folders[i]);
        EXPECT_EQ(dynamic_cast<CDSample*>(manager().getCDObjectForURL(s->uriRepresentation(), *main)), s);
    }
    EXPECT_EQ(CDSample::sampleForRelativePath("User Library/My Samples/100%", *main), nullptr);
    EXPECT_EQ(library("userlibrary")->cdsample().size(), folders.size());
}

TEST_F(CoreDataTest, FactoryRowsGetTheirGenreFromTheFolders)
{
    addLibrary(kFactory);
    struct Case
    {
        const char* path;
        const char* genrePath; // names from the top genre down, joined with " > "; "" = no genre
    };
    const std::vector<Case> kits = {
        {"Drumvale 2 Library/Kits/Rock Kits/Stadium Kit/S.dvlgrp", "Kits > Rock > Stadium"},
        {"Drumvale 2 Library/Kits/House/Deep Kit/D.dvlgrp", "Kits > House > Deep"}};
    const std::vector<Case> samples = {{"Drumvale 2 Library/Samples/K.wav", ""},
                                       {"Drumvale 2 Library/Samples/Drums/K.wav", "Drums"},
                                       {"Drumvale 2 Library/Samples/A/B/C/K.wav", "A > C"},
                                       {"Drumvale 2 Library/Samples/house /x.wav", "house"},
                                       {"Drumvale 2 Library/Samples/House/y.wav", "house"}};
    auto genrePath = [](CDGenre* g) {
        std::string out;
        for (; g != nullptr; g = g->supergenre()) out = out.empty() ? g->name() : g->name() + " > " + out;
        return out;
    };
    ASSERT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
        CDExpansion* f = CDExpansion::expansionByProductId("factorylibrary", c);
        std::vector<std::string> k, s;
        for (const Case& x : kits) k.push_back(x.path);
        for (const Case& x : samples) s.push_back(x.path);
        manager().addKitsForCoreData(k, f, c);
        manager().addSamplesForCoreData(s, f, c);
    }));
    for (const Case& x : kits) {
        SCOPED_TRACE(x.path);
        CDKit* kit = CDKit::kitForRelativePath(x.path, *main);
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(genrePath(kit->cdgenre()), x.genrePath);
        EXPECT_EQ(kit->cduserpathnode(), nullptr);
    }
    for (const Case& x : samples) {
        SCOPED_TRACE(x.path);
        CDSample* sample = CDSample::sampleForRelativePath(x.path, *main);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(genrePath(sample->cdgenre()), x.genrePath);
    }
}

TEST_F(CoreDataTest, NoStoreMeansNothingFound)
{
    main.reset();
    manager().shutDown();
    EXPECT_EQ(manager().getManagedContext(), nullptr);
    EXPECT_EQ(CDSample::sampleForRelativePath("User Library/x.wav"), nullptr);
    EXPECT_FALSE(manager().isUserObjectForURL("x-coredata://x/CDSample/p1"));
    manager().addUserSamplesWithRelPath({"User Library/My Samples/x.wav"});
}

} // namespace
