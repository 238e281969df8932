// The content database on a temporary store: object URIs, conflict order, folder-to-library mapping,
// concurrent saves and bound values (the user folder tree has a file of its own).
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
#include "CoreDataFixture.h"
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
    // gtest runs this once, before the first test. The two overrides come ahead of the
    // sharedString() call, so whatever that call reads already points below DRUMVALE_ROOT.
    void SetUp() override
    {
        foundation::markMainThread();
        // DRUMVALE_ROOT must be set before the program runs: getenv returns null for a missing
        // variable, and a std::string cannot be built from null.
        const std::string root = std::getenv("DRUMVALE_ROOT");
        foundation::setAppGroupPathOverride(root + "/AppGroup");
        foundation::setResourcesPathOverride(root + "/Library/Drumvale/App.bundle");
        ConstStrings::sharedString();
    }
};
// Registration happens during static initialisation, before main can start the tests. gtest takes
// ownership and deletes the object, so it must not be deleted here; the variable exists only to
// run its initialiser.
[[maybe_unused]] testing::Environment* const kRoots = testing::AddGlobalTestEnvironment(new RootsEnvironment);

using coredatatest::CoreDataTest;
using coredatatest::kFactory;
using coredatatest::kFactoryLegacy;
using coredatatest::kUser;
using coredatatest::kUserLegacy;
using coredatatest::Library;

// Follows one kit's URI while the row exists, then tries malformed text, a URI from a second
// store, and the same URI after the row is deleted. Each of the last three must give null rather
// than an error or a wrong object.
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
        // The second store uses the same model, so its URI names a known entity and only the store
        // identity can tell it apart from a local one.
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

    // The kit is looked up again in c because an object belongs to one context; the pointer
    // obtained through main must not be deleted through another.
    ASSERT_TRUE(store().saveWithBlockAndWait(
        [&](data::Context& c) { c.deleteObject(manager().getCDObjectForURL(uri, c)); }));
    // main has already loaded this kit, so null here shows that the lookup does not answer from an
    // object whose row another context has since deleted.
    EXPECT_EQ(manager().getCDObjectForURL(uri, *main), nullptr);
}

TEST_F(CoreDataTest, UriOfARebuiltStoreResolvesToNothing)
{
    // The old context is released before the stack is set up, and main is fetched again only after
    // the second set-up, so no lookup uses a context from an earlier store.
    main.reset();
    ASSERT_TRUE(manager().setupCoreDataStack());
    const auto path = manager().store()->path();
    EXPECT_EQ(path, CoreDataManager::defaultStoreURL());
    const auto kitUri = [&] {
        std::string uri;
        // The URI is taken inside the block, before the save. The last lookup of the test
        // therefore also relies on a new object's URI staying the same once it is saved.
        EXPECT_TRUE(manager().store()->saveWithBlockAndWait(
            [&](data::Context& c) { uri = c.insertNewObject<CDKit>()->uriRepresentation(); }));
        return uri;
    };
    const std::string before = kitUri();
    manager().shutDown();
    // The files can go only after shutDown has closed the store. SQLite finds the -wal and -shm
    // files by name, so they go with the main file; remove() merely returns false if a clean close
    // has already taken them away.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);

    ASSERT_TRUE(manager().setupCoreDataStack());
    const std::string after = kitUri();
    EXPECT_NE(before, after) << "same row number, new store identity";
    main = manager().getManagedContext();
    EXPECT_EQ(manager().getCDObjectForURL(before, *main), nullptr);
    EXPECT_NE(manager().getCDObjectForURL(after, *main), nullptr);
}

// One set of libraries serves every case. Each case stores its rows under a path of its own, such
// as Shared/Case1/s.wav, so rows left by earlier cases cannot match.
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
    // In each case with two holders the expected winner is inserted last, so a lookup that simply
    // returned the first row stored would fail.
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
        // Unlike the two calls above, this form takes no context, which is why the context check
        // below covers the sample alone.
        CDInstrument* instrument = CDInstrument::instrumentForRelativePath(path);
        if (c.winner == nullptr) {
            EXPECT_EQ(sample, nullptr);
            EXPECT_EQ(kit, nullptr);
            EXPECT_EQ(instrument, nullptr);
            // This also skips the listing check, so the full list is compared only for cases that
            // have a winner.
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
        // Being not installed rules a library out as the winner but not from this list: with
        // packGone and packA as holders, packA wins and the list still has 2 rows.
        ASSERT_EQ(all.size(), c.holders.size());
        for (std::size_t i = 1; i < all.size(); ++i) {
            CDExpansion* before = all[i - 1]->cdexpansion();
            CDExpansion* after = all[i]->cdexpansion();
            // The lower user_created goes first, and only between equals does the higher sort_rank
            // decide. A library of rank 0 can therefore precede one of rank 2 if its user_created
            // is lower.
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
    // A trailing slash is forgiven only when the path also starts with a slash: the third row is
    // found, the fourth is not. Letter case must match exactly, and a path with nothing but a
    // slash finds nothing.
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
    // An empty path cleans to no value at all, not to an empty string that could then be searched
    // for.
    EXPECT_EQ(CDAssetResolver::cleanRelPath(""), std::nullopt);
}

TEST_F(CoreDataTest, LookupSeesTheSavedStoreNotTheCallersUnsavedRows)
{
    addLibrary(kFactory);
    auto scratch = store().newPrivateContext();
    auto* s = scratch->insertNewObject<CDSample>();
    s->setRel_path("Drumvale 2 Library/Samples/U.wav");
    // The library is fetched through scratch because both ends of a relationship must live in the
    // same context.
    s->setCdexpansion(CDExpansion::expansionByProductId("factorylibrary", *scratch));
    EXPECT_EQ(CDSample::sampleForRelativePath("Drumvale 2 Library/Samples/U.wav", *scratch), nullptr);
    ASSERT_TRUE(scratch->save());
    // Comparing with s checks identity, not just equal contents: after the save the lookup hands
    // back the very object this context inserted, not a second copy of the row.
    EXPECT_EQ(CDSample::sampleForRelativePath("Drumvale 2 Library/Samples/U.wav", *scratch), s);
}

TEST_F(CoreDataTest, FolderMapsToItsLibraryAtPathComponentBoundaries)
{
    const Library pack{"pack", "Pack", DVExpansionSourceUser, false, 0};
    const Library pack2{"pack2", "Pack2", DVExpansionSourceUser, false, 0};
    // Named after the bundle folder, so that if the user root were tried before the factory root,
    // a factory folder could end up in this pack and the test would notice.
    const Library bundleAsPack{"bundle", "App.bundle", DVExpansionSourceUser, false, 0};
    for (const Library* l : {&kFactory, &kFactoryLegacy, &kUser, &kUserLegacy, &pack, &pack2, &bundleAsPack})
        addLibrary(*l);

    const ConstStrings& s = ConstStrings::sharedString();
    const std::string factory = s.factoryContentPath();
    const std::string user = s.userContentPath();
    // The app-group path is optional. The override made in SetUp provides it, and this check
    // guards the dereference that follows.
    ASSERT_TRUE(s.appGroupUserContentPath());
    const std::string group = *s.appGroupUserContentPath();
    struct Case
    {
        std::string folder;
        std::optional<DVExpansionSourceType> type; // nothing: outside every root
        std::string relative;
        const char* productId; // nullptr: no library
    };
    // Pack, Pack2 and "Pack 2" share a prefix, so matching by leading characters alone would
    // confuse them. Extra slashes after the root and at the end must vanish from the relative
    // path: "//Pack2" gives "Pack2".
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
        // No row expects this text, so a match that forgets to write its output fails. For folders
        // outside the roots the outputs are not checked.
        std::string relative = "untouched";
        const bool matched = manager().determinePath(c.folder, &type, &relative);
        ASSERT_EQ(matched, c.type.has_value());
        if (matched) {
            EXPECT_EQ(type, *c.type);
            EXPECT_EQ(relative, c.relative);
        }
        // Lying below a root and having a library are separate answers: "/Unknown" under the user
        // root matches with the relative path "Unknown", yet has no owner.
        CDExpansion* owner = manager().findExpansionForDirectory(c.folder, *main);
        if (c.productId == nullptr)
            EXPECT_EQ(owner, nullptr);
        else
            EXPECT_EQ(owner != nullptr ? owner->product_id() : "(none)", c.productId);
    }
    // The same folder matches in the table above, where both outputs are given, so the false
    // result here comes from the null pointers.
    EXPECT_FALSE(manager().determinePath(user, nullptr, nullptr));
}

TEST_F(CoreDataTest, RootsAndAbsolutePaths)
{
    addLibrary(kFactory);
    addLibrary(kUserLegacy);
    const ConstStrings& s = ConstStrings::sharedString();
    // The numbers are the stored source values: 0 for the factory root, 1 for the user root and 2
    // for the app group.
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(0), s.factoryContentPath());
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(1), s.userContentPath());
    EXPECT_EQ(CDExpansion::absoluteRootPathForSource(2), s.appGroupUserContentPath());
    EXPECT_EQ(library("userlibrarylegacy")->absoluteRootPath(), s.appGroupUserContentPath());

    const std::string uri = addAsset<CDKit>("factorylibrary", "Drumvale 2 Library/Kits/A.dvlgrp");
    auto* kit = dynamic_cast<CDKit*>(manager().getCDObjectForURL(uri, *main));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->absolutePath(), s.factoryContentPath() + "/Drumvale 2 Library/Kits/A.dvlgrp");

    const auto order = CDExpansion::defaultSortDescriptors();
    // The rank is the first key; the name only orders libraries of equal rank.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], (data::SortDescriptor{"sort_rank", false}));
    EXPECT_EQ(order[1], (data::SortDescriptor{"name", true}));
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
        // A failed ASSERT returns from this lambda only, so the worker ends and the test body
        // carries on after the join.
        ASSERT_NE(own, nullptr);
        own->insertNewObject<CDSample>()->setRel_path("Drumvale 2 Library/Samples/Unsaved.wav");
    });
    // The join must come before the next save: while the worker lives, its unsaved insert holds
    // the write lock that this save needs.
    worker.join();
    EXPECT_EQ(found.load(), 1);
    // The finished thread's changes are dropped and its lock released, so other writers go on.
    ASSERT_TRUE(store().saveWithBlockAndWait([](data::Context& c) {
        // The null check turns a refused insert into a failed count below instead of a crash.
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
    // Each path goes in a call of its own, giving 60 small saves per thread that can interleave.
    // The folders differ, but both threads update the same parent node and the same library, which
    // is where a lost change would show.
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
    // 2 threads with 60 files each must leave 120 samples linked to the library; fewer would mean
    // one thread's save had overwritten the other's links.
    EXPECT_EQ(library("userlibrary")->cdsample().size(), static_cast<std::size_t>(2 * kPerThread));
}

TEST_F(CoreDataTest, NamesAndPathsWithQuotesPercentAndNonAsciiRoundTrip)
{
    addLibrary(kUser);
    addRoots();
    // The names hold SQL quotes, the LIKE wildcards % and _, multi-byte UTF-8 and text that would
    // end a statement. Each serves as both folder and file name, so it passes through the path,
    // the name and the folder tree.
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
        // The tree path starts below "User Library" and drops the .wav extension, unlike rel_path,
        // which keeps both.
        EXPECT_EQ(s->cduserpathnode()->getRelativePath(), "My Samples/" + folders[i] + "/" + folders[i]);
        EXPECT_EQ(dynamic_cast<CDSample*>(manager().getCDObjectForURL(s->uriRepresentation(), *main)), s);
    }
    // Read as a LIKE pattern, this path would match the stored "100% _x%" file; compared as plain
    // text it matches nothing.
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
    // The trailing words "Kits" and "Kit" are cut from folder names, so "Rock Kits/Stadium Kit"
    // becomes Rock > Stadium, under a top genre called Kits.
    const std::vector<Case> kits = {
        {"Drumvale 2 Library/Kits/Rock Kits/Stadium Kit/S.dvlgrp", "Kits > Rock > Stadium"},
        {"Drumvale 2 Library/Kits/House/Deep Kit/D.dvlgrp", "Kits > House > Deep"}};
    // At most two levels come from the folders between Samples and the file, the first and the
    // last, so A/B/C gives A > C. "House" reuses the earlier "house", whose trailing space was
    // trimmed, but not the House under Kits, because that one has a different parent.
    const std::vector<Case> samples = {{"Drumvale 2 Library/Samples/K.wav", ""},
                                       {"Drumvale 2 Library/Samples/Drums/K.wav", "Drums"},
                                       {"Drumvale 2 Library/Samples/A/B/C/K.wav", "A > C"},
                                       {"Drumvale 2 Library/Samples/house /x.wav", "house"},
                                       {"Drumvale 2 Library/Samples/House/y.wav", "house"}};
    auto genrePath = [](CDGenre* g) {
        std::string out;
        // Climbs from the lowest genre and puts each parent in front: "Stadium", then "Rock >
        // Stadium", then "Kits > Rock > Stadium". A null genre skips the loop and gives "".
        for (; g != nullptr; g = g->supergenre()) out = out.empty() ? g->name() : g->name() + " > " + out;
        return out;
    };
    ASSERT_TRUE(store().saveWithBlockAndWait([&](data::Context& c) {
        // The library is fetched from c because the new rows are created in c and linked to it
        // there.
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
        // Factory kits get a genre but no place in the user folder tree.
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
    // main is released first so that the context does not outlive the store that shutDown closes.
    main.reset();
    manager().shutDown();
    EXPECT_EQ(manager().getManagedContext(), nullptr);
    EXPECT_EQ(CDSample::sampleForRelativePath("User Library/x.wav"), nullptr);
    EXPECT_FALSE(manager().isUserObjectForURL("x-coredata://x/CDSample/p1"));
    // There is no result to check: the call only has to return without a store to write to.
    manager().addUserSamplesWithRelPath({"User Library/My Samples/x.wav"});
}

} // namespace
