/*
 * Checks the stored download queue, installed flags and sizes on disk by writing them through one
 * DVStoreKitState and reading them back through a second one on the same library folder. The first
 * object lives in an inner block, so the second can know only what reached storekitstate.plist.
 * Each test works in its own emptied folder, and the last one starts from a file that cannot be
 * parsed.
 */
#include "Common/Services/SoundPacks/DVStoreKitState.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Empties the folder before creating it, so a state file left by an earlier run cannot leak into
// the test. The names must differ between tests, since equal names give the same folder.
std::string freshLibrary(const std::string& name)
{
    const fs::path p = fs::path(foundation::tmpPath()) / ("storekit-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

using Ids = std::vector<std::string>;

TEST(DVStoreKitState, QueueOfSinglePacksAndBundlesPersists)
{
    const std::string library = freshLibrary("queue");
    {
        DVStoreKitState state(library);
        EXPECT_TRUE(state.addToDownloadQueue("p1", std::nullopt));
        EXPECT_TRUE(state.addToDownloadQueue("m1", std::string("b")));
        EXPECT_TRUE(state.addToDownloadQueue("m2", std::string("b")));
        EXPECT_TRUE(state.addToDownloadQueue("p2", std::nullopt));
        EXPECT_FALSE(state.addToDownloadQueue("m1", std::nullopt)) << "queued under another bundle already";
        EXPECT_FALSE(state.addToDownloadQueue("p1", std::string("b")));

        state.markDownloadComplete("p1"); // a single pack leaves the queue
        state.markDownloadComplete("m1"); // a member stays, done
        EXPECT_EQ(state.getDownloadQueue(), (Ids{"m1", "m2", "p2"}));
        EXPECT_EQ(state.getDownloadQueueForBundle(std::string("b")), (Ids{"m2"}));
        EXPECT_EQ(state.getDownloadQueueForBundle(std::nullopt), (Ids{"p2"}));
        // The size counts done and waiting members alike: m1 is done and m2 waits, so the count is
        // 1, the size is 2, and the bundle is complete only after m2.
        EXPECT_EQ(state.getCompletedCountForBundle(std::string("b")), 1);
        EXPECT_EQ(state.getDownloadQueueSizeForBundle(std::string("b")), 2);
        EXPECT_FALSE(state.isQueueCompleteForBundle(std::string("b")));
        EXPECT_TRUE(state.isQueueCompleteForBundle(std::string("nothing queued")));
    }
    DVStoreKitState reloaded(library);
    EXPECT_EQ(reloaded.getDownloadQueue(), (Ids{"m1", "m2", "p2"}));
    reloaded.markDownloadComplete("m2");
    EXPECT_TRUE(reloaded.isQueueCompleteForBundle(std::string("b")));
    // Both members are done by now and leave together. p2 belongs to no bundle, so it is taken out
    // by its own ID, which brings the size to 0.
    reloaded.removeCompletedFromDownloadQueueForBundle(std::string("b"));
    reloaded.removeFromDownloadQueue("p2");
    EXPECT_EQ(reloaded.getDownloadQueueSize(), 0);

    foundation::Value root;
    foundation::PlistFormat format{};
    ASSERT_TRUE(foundation::readPropertyListFile(reloaded.getBackingFileName(), root, nullptr, &format));
    EXPECT_EQ(format, foundation::PlistFormat::Binary);
    EXPECT_EQ(fs::path(reloaded.getBackingFileName()).filename(), "storekitstate.plist");
}

TEST(DVStoreKitState, InstalledFlagsAndSizes)
{
    const std::string library = freshLibrary("installed");
    {
        DVStoreKitState state(library);
        EXPECT_FALSE(state.hasInstalledProductWithID("p"));
        state.setSizeOnDisk(4096, "p");
        state.setIsInstalled(true, "p");  // saves the size too
        state.setSizeOnDisk(123, "lost"); // never saved
        EXPECT_EQ(state.getSizeOnDiskOfProductID("lost"), 123u);
    }
    DVStoreKitState state(library);
    EXPECT_TRUE(state.hasInstalledProductWithID("p"));
    EXPECT_EQ(state.getSizeOnDiskOfProductID("p"), 4096u);
    // Zero is the answer for an unknown product as well as for a stored zero, so the number alone
    // does not tell the two apart.
    EXPECT_EQ(state.getSizeOnDiskOfProductID("lost"), 0u);
    state.setSizeOnDisk(0, "p");
    EXPECT_EQ(state.getSizeOnDiskOfProductID("p"), 0u);
}

TEST(DVStoreKitState, DamagedFileGivesAnEmptyStateAndIsReplacedAtTheNextSave)
{
    const std::string library = freshLibrary("damaged");
    const std::string file = library + "/storekitstate.plist";
    ASSERT_TRUE(foundation::writeFileAtomically(file, std::string("this is not a property list")));
    {
        DVStoreKitState state(library);
        EXPECT_EQ(state.getDownloadQueueSize(), 0);
        EXPECT_FALSE(state.hasInstalledProductWithID("p"));
        state.setIsInstalled(true, "p");
    }
    // The flag can only come back from a readable file, so the save above must have replaced the
    // damaged text.
    DVStoreKitState state(library);
    EXPECT_TRUE(state.hasInstalledProductWithID("p"));
}

} // namespace
