// The user library's folder tree in the content database: finding or creating folder chains, user samples
// and their nodes, folder tags, deleting nodes, the questions about user content, and the ingest of user
// samples (paths outside a library folder skipped).
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNodeSearcher.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "CoreDataFixture.h"
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

using coredatatest::CoreDataTest;
using coredatatest::kFactory;
using coredatatest::kUser;
using coredatatest::kUserLegacy;

// All work happens in one private context that is never saved, so pointer equality proves that a
// repeated lookup returns the same folder object instead of making a second chain.
TEST_F(CoreDataTest, SearcherFindsOrCreatesChainsOnce)
{
    addLibrary(kUser);
    addRoots();
    auto c = store().newPrivateContext();
    // The library is looked up in c as well, because the searcher links it to folders that live in
    // that context.
    CDExpansion* user = CDExpansion::expansionByProductId("userlibrary", *c);
    CDUserPathNodeSearcher searcher(*c);
    CDUserPathNode* drums =
        searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums", "Kicks"}, user);
    ASSERT_NE(drums, nullptr);
    // The relative path joins the folder names from the root down with "/" and leaves out the
    // library folder, "User Library".
    EXPECT_EQ(drums->getRelativePath(), "My Samples/Drums/Kicks");
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums", "Kicks"}, user), drums);
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({"Samples", "Drums", "Kicks"}, user), drums)
        << "\"Samples\" at the top is \"My Samples\"";
    // An empty chain gives null, not the root folder.
    EXPECT_EQ(searcher.createUserPathNodesFromPathComponents({}, user), nullptr);
    EXPECT_EQ(CDUserPathNodeSearcher::pathComponentsToKey({"a", "b"}), "a/b");
    // The variable drums holds the last component of the chain, Kicks. One parent() up is Drums,
    // and two up is My Samples, the samples root.
    EXPECT_EQ(manager().userSamplesRootInContext(*c), drums->parent()->parent());
    EXPECT_TRUE(drums->parent()->cdexpansionfilterContains(user));

    const auto leaves = CDUserPathNode::getEmptyFoldersLeaves(*c);
    // Kicks has no subfolder and no sample, so it is an empty leaf. Counting the one pointer
    // leaves room for other empty folders elsewhere in the list.
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), drums), 1);
    const auto below = CDUserPathNode::filterNodes(leaves, manager().userSamplesRootInContext(*c));
    // Drums holds Kicks and is therefore no leaf, which leaves a single entry below My Samples.
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below.front(), drums);
}

// A user sample is identified by its relative path. A second call with the same path returns the
// existing row, and a call with another folder moves that row's node there, without adding a
// second one.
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
    // Two calls left one node in the folder and one row for the path, so neither side was
    // duplicated.
    EXPECT_EQ(unsaved->children().size(), 1u);
    EXPECT_EQ(CDSample::allSamplesForRelativePath(path, *main).size(), 1u);
    EXPECT_TRUE(unsaved->cdexpansionfilterContains(user));
    EXPECT_FALSE(manager().isUserSampleAndSavedForURL(first->uriRepresentation()))
        << "still an unsaved recording";
    EXPECT_TRUE(manager().isUserObjectForURL(first->uriRepresentation()));

    // Saved into My Samples/Drums: the node moves, and both folders above it are tagged.
    CDUserPathNodeSearcher searcher(*main);
    // No library is passed for the folders here. The tags expected below are those of the library
    // given to createUserSample.
    CDUserPathNode* drums = searcher.createUserPathNodesFromPathComponents({"My Samples", "Drums"}, nullptr);
    CDSample* moved = manager().createUserSample("Other name", path, user, drums, *main);
    ASSERT_TRUE(main->save());
    EXPECT_EQ(moved, first);
    ASSERT_NE(first->cduserpathnode(), nullptr);
    EXPECT_EQ(first->cduserpathnode()->parent(), drums);
    // The name passed with an existing path is ignored: the node stays "Rec 1" although the call
    // said "Other name".
    EXPECT_EQ(first->cduserpathnode()->name(), "Rec 1");
    // The node has a single parent, so arriving in Drums empties the old folder.
    EXPECT_TRUE(unsaved->children().empty());
    EXPECT_TRUE(drums->cdexpansionfilterContains(user));
    EXPECT_TRUE(drums->parent()->cdexpansionfilterContains(user));
    EXPECT_TRUE(manager().isUserSampleAndSavedForURL(first->uriRepresentation()));
}

// A folder carries a library's tag while some file of that library lies at or below it. Deleting a
// node has to walk up and drop the tag from exactly those folders where this no longer holds, one
// library at a time.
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

    // K (user) lies in Kicks, S (user) in Bass and O (legacy) directly in Drums. Drums and My
    // Samples therefore carry both tags, while Kicks and Bass carry the user tag alone.
    CDSample* kick =
        manager().createUserSample("K", "User Library/My Samples/Drums/Kicks/K.wav", user, kicks, *main);
    CDSample* sub = manager().createUserSample("S", "User Library/My Samples/Bass/S.wav", user, bass, *main);
    CDSample* old =
        manager().createUserSample("O", "User Library/My Samples/Drums/O.wav", legacy, drums, *main);
    ASSERT_TRUE(kick && sub && old);
    ASSERT_TRUE(main->save());
    // One row of the expected state: a folder and whether it is tagged for the user library and
    // for the legacy one.
    struct Expect
    {
        CDUserPathNode* folder;
        bool user;
        bool legacy;
    };
    // Compares both tags of the listed folders; the trace names the folder by its path when a row
    // fails.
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
    // Drums still has O.wav from the legacy library, so just its user tag goes. My Samples keeps
    // the user tag because S.wav is still in Bass.
    check({{kicks, false, false}, {drums, false, true}, {bass, true, false}, {samples, true, true}});
    // Then the last one anywhere: the whole branch is untagged for that library only.
    manager().deleteAssetNode(sub->cduserpathnode(), user, *main);
    // With K and S gone no user file is left, so Bass and My Samples lose the user tag too. O.wav
    // keeps the legacy tag on Drums and My Samples.
    check({{kicks, false, false}, {drums, false, true}, {bass, false, false}, {samples, false, true}});
    ASSERT_TRUE(main->save());

    // Tagging again from a leaf marks every folder up to the root; nil nodes do nothing.
    manager().tagUserLibraryBranch(kicks, user, *main);
    manager().tagUserLibraryBranch(nullptr, user, *main);
    // Bass is not on the way from Kicks up to My Samples and stays untagged. The other three are
    // tagged although no user file lies below them: tagging does not look for files.
    check({{kicks, true, false}, {drums, true, true}, {bass, false, false}, {samples, true, true}});
    // The removal starts at Kicks and climbs. Bass has no user tag at this point, so nothing holds
    // the tag on My Samples and it goes there too.
    manager().removeExpansionTag(user, kicks, *main);
    check({{kicks, false, false}, {drums, false, true}, {samples, false, true}});
    ASSERT_TRUE(main->save());
}

TEST_F(CoreDataTest, DeletingAUserNodeDeletesItsRow)
{
    addLibrary(kUser);
    addRoots();
    // The samples root itself is the folder here, so the new node is its direct and sole child,
    // and the root must be empty after the deletion.
    CDSample* s = manager().createUserSample("A", "User Library/My Samples/A.wav", library("userlibrary"),
                                             manager().userSamplesRootInContext(*main), *main);
    ASSERT_TRUE(main->save());
    // The URI is copied out first, because s must not be used once its row is deleted.
    const std::string uri = s->uriRepresentation();
    manager().deleteUserPathNode(s->cduserpathnode());
    EXPECT_EQ(manager().getCDObjectForURL(uri, *main), nullptr);
    EXPECT_TRUE(manager().userSamplesRootInContext(*main)->children().empty());
    EXPECT_FALSE(manager().isUserObjectForURL(uri));
}

// The two questions asked by URI differ: one is whether an object belongs to the user's content,
// the other whether it is a sample that is no longer an unsaved recording.
TEST_F(CoreDataTest, UserContentQuestions)
{
    addLibrary(kFactory);
    addLibrary(kUser);
    addRoots();
    const std::string factorySample =
        addAsset<CDSample>("factorylibrary", "Drumvale 2 Library/Samples/F.wav");
    const std::string userNoNode = addAsset<CDSample>("userlibrary", "User Library/My Samples/N.wav");
    const std::string userKit = addAsset<CDKit>("userlibrary", "User Library/Kits/K.dvlgrp");
    // One object, given by its URI, with the expected answer to each of the two questions.
    struct Case
    {
        std::string uri;
        bool user;
        bool savedSample;
    };
    // The kit is user content but not a sample, so the second answer is false. The empty URI names
    // no object and gets false twice.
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
    // Atomic, so that the count stays correct if the notification is delivered on another thread.
    std::atomic<int> updates{0};
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        CoreDataManager::kLegacyBrowserDataUpdated, [&](const foundation::Notification&) { ++updates; });

    // The four paths give three rows: K and S share the folder Drums, R goes to the unsaved
    // recordings, and the third path has no extension.
    const std::vector<std::string> paths = {
        "User Library/My Samples/Drums/K.wav", "User Library/Samples/Drums/S.wav",
        "User Library/My Samples/Drums", "User Library/Unsaved Recordings/R.wav"};
    manager().addUserSamplesWithRelPath(paths);
    // Read straight after the call: one notification covers the whole batch and has arrived by the
    // time the call returns.
    EXPECT_EQ(updates.load(), 1);
    manager().addUserSamplesWithRelPath(paths);
    manager().addUserSamplesWithRelPath({});
    EXPECT_EQ(updates.load(), 1) << "nothing new, nothing posted";
    // The observer holds a reference to the local counter, so it is removed before the test ends.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);

    CDUserPathNode* samples = manager().userSamplesRoot();
    ASSERT_NE(samples, nullptr);
    const auto children = samples->children();
    ASSERT_EQ(children.size(), 1u) << "\"Samples\" content lands under \"My Samples\"";
    EXPECT_EQ(children.front()->name(), "Drums");
    // K.wav from "My Samples/Drums" and S.wav from "Samples/Drums" end up in the same Drums
    // folder.
    EXPECT_EQ(children.front()->children().size(), 2u);
    EXPECT_TRUE(children.front()->cdexpansionfilterContains(library("userlibrary")));

    CDSample* k = CDSample::sampleForRelativePath("User Library/My Samples/Drums/K.wav");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->name(), "K");
    // The node path drops the library folder at the front and the extension at the end.
    EXPECT_EQ(k->cduserpathnode()->getRelativePath(), "My Samples/Drums/K");
    EXPECT_EQ(CDSample::sampleForRelativePath("User Library/My Samples/Drums"), nullptr)
        << "no extension, no row";
    EXPECT_EQ(manager().userUnsavedRecordingsNode()->children().size(), 1u);
}

// "Loose.wav" has no library folder in front of it. It is passed over without a row and does not
// stop the paths after it.
TEST_F(CoreDataTest, PathsOutsideALibraryFolderAreSkipped)
{
    addLibrary(kUser);
    addRoots();
    manager().addUserSamplesWithRelPath({"Loose.wav", "User Library/My Samples/Kept.wav"});
    EXPECT_EQ(CDSample::sampleForRelativePath("Loose.wav", *main), nullptr);
    CDSample* kept = CDSample::sampleForRelativePath("User Library/My Samples/Kept.wav", *main);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->cduserpathnode(), nullptr);
    // Kept.wav has no folder of its own below My Samples, so its node hangs directly on the root.
    EXPECT_EQ(kept->cduserpathnode()->parent(), manager().userSamplesRootInContext(*main));
}

} // namespace
