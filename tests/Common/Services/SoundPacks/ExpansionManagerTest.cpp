/*
 * Runs ExpansionManager from catalogue to installed pack against the fixture's content server, and
 * checks notifications, files, stored state and request counts. A typical test publishes archives
 * with servePack() and a catalogue with setCatalog(), creates a Recorder before the manager so
 * that no notification is missed, waits for the catalogue, acquires packs and then runs the main
 * loop until the expected event is recorded. Destroying and recreating the manager over the same
 * folders stands for a program restart. The last two tests use CacheHelper and StoreKitInterface
 * without a manager.
 */
#include "Common/Services/SoundPacks/ExpansionManager.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Services/SoundPacks/AppStoreCacheManager.h"
#include "Common/Services/SoundPacks/CacheHelper.h"
#include "SoundPackFixture.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Md5.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

namespace soundpacks {
namespace {

constexpr const char* kDrums = "com.drumvale.drums.one";
constexpr const char* kBass = "com.drumvale.bass.two";

class ExpansionManagerTest : public SoundPackTest
{
protected:
    // A free pack served by the content server; its catalogue entry.
    foundation::Dictionary servePack(const std::string& id, const std::string& folder, std::string md5 = {})
    {
        // These bytes do not compress, so the archive stays about as long as its content and the
        // size checks have a realistic length to work on.
        const std::string noise = incompressibleBytes(300000);
        const std::string bytes = makeZip({{folder + "/Kits/Kit/k.dvlgrp", "kit of " + id},
                                           {folder + "/Samples/Loops/s.wav", noise},
                                           {folder + "/Projects/p.dvlprj", "project"}});
        server.setArchive(id, bytes);
        // Kept for the disk space test, which needs the exact byte length; the catalogue entry
        // states whole KB only.
        archiveSizes[id] = bytes.size();
        // A checksum given by the caller is published as it stands, which is how a test gets a
        // mismatch. An empty one is replaced by the archive's real checksum.
        if (md5.empty()) md5 = foundation::md5Hex(bytes);
        // Rounds up to whole KB: 300500 bytes give (300500 + 1023) / 1024 = 294, where plain
        // division would give 293 and state less than the archive holds.
        return packEntry(server.packAddress(id), folder, md5, (bytes.size() + 1023) / 1024);
    }
    // n is a total over everything recorded so far, not a number of further events. Waiting for a
    // second event of the same name and product therefore takes n = 2, even when the first was
    // already waited for.
    bool waitFor(Recorder& r, const char* name, const std::string& id, std::size_t n = 1)
    {
        return runMainLoopUntil([&] { return r.count(name, id) >= n; });
    }
    static fs::path user() { return folders().userContentPath; }

    std::map<std::string, std::uint64_t> archiveSizes;
};

TEST_F(ExpansionManagerTest, CatalogueAdoptionCacheAssetsBadgeAndUnchangedETag)
{
    const auto drums = servePack(kDrums, "Drum Set");
    const auto bass = servePack(kBass, "Bass Set");
    // The drum pack stands in both the latest and the full list, the bass pack in the full list
    // only. The counts below depend on this overlap.
    server.setCatalog(catalogOf(server.baseAddress(), {drums}, {drums, bass}));
    Recorder recorder;

    ExpansionManager& m = createManager();
    EXPECT_EQ(m.storeKit().productSource(), DVProductListSourceNone);
    EXPECT_TRUE(m.expansionList()->latestItems.empty());
    startAndWaitForCatalog();

    EXPECT_EQ(m.storeKit().productSource(), DVProductListSourceServer);
    ASSERT_EQ(m.expansionList()->freeItems.size(), 2u);
    const auto item = m.expansionList()->findItemWithProductID(kDrums);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->productTitle, "Drum Set");
    EXPECT_TRUE(fs::exists(m.storeKit().cacheFilePath()));
    for (const char* name : {"Drum_small.png", "Drum_large.png", "Drum_details.html"}) {
        std::string text;
        EXPECT_TRUE(foundation::readFileText(folders().appStoreCache + "/" + kDrums + "/" + name, text))
            << name;
        EXPECT_EQ(text, std::string("asset ") + name) << "every asset is written although all share one ETag";
    }
    // Two packs with three files each make 6 requests; the drum pack is listed twice but its files
    // are fetched once.
    EXPECT_EQ(server.assetRequests(), 6);
    EXPECT_EQ(m.newExpansionPacks(), 3) << "the latest and the full list both count";
    EXPECT_EQ(m.getFeaturedImagePath(), folders().appStoreCache + "/" + kDrums + "/Drum_large.png");
    // The notification is waited for because it may arrive through the main loop after the
    // catalogue is already in place.
    EXPECT_TRUE(runMainLoopUntil([&] { return recorder.count(kDVNewContentChanged) >= 1; }));
    EXPECT_GE(recorder.count(kDVExpansionsListUpdated), 1u);
    // Clearing here lets the later check see only the packs that are new after the restart.
    m.clearNewExpansionPacks();
    EXPECT_EQ(m.newExpansionPacks(), 0);

    // A restart adopts the cache, and the unchanged catalogue (same ETag) is not downloaded again.
    destroyManager();
    ExpansionManager& again = createManager();
    EXPECT_EQ(again.storeKit().productSource(), DVProductListSourceCache);
    EXPECT_EQ(again.expansionList()->freeItems.size(), 2u);
    startAndWaitForCatalog();
    // Still 1 from the first run: the second request was answered without a body. The source
    // nevertheless moves from cache to server, because the server confirmed the cached list.
    EXPECT_EQ(server.catalogBodiesServed(), 1);
    EXPECT_EQ(again.storeKit().productSource(), DVProductListSourceServer);
    EXPECT_EQ(server.assetRequests(), 6) << "cached assets are not fetched again";

    // A new pack appears: downloaded, counted for the badge.
    const auto third = servePack("com.drumvale.third", "Third Set");
    server.setCatalog(catalogOf(server.baseAddress(), {drums}, {drums, bass, third}));
    again.storeKit().getProductListAndStartRequest();
    // Both conditions are needed: the new list shows that the catalogue was taken over, and the
    // idle helper shows that its downloads have ended.
    ASSERT_TRUE(runMainLoopUntil([&] {
        return again.expansionList()->freeItems.size() == 3 && !again.storeKit().cacheHelper().isRunning();
    }));
    EXPECT_EQ(server.catalogBodiesServed(), 2);
    // The badge was cleared to 0 before the restart, and of the listed packs only the third is
    // new, so it stands at 1 and not at 4.
    EXPECT_EQ(again.newExpansionPacks(), 1);

    // A server error is no catalogue: the cached copy stays in force and the cache file is kept.
    std::string cacheBefore;
    foundation::readFileText(again.storeKit().cacheFilePath(), cacheBefore);
    server.setCatalogStatus(500);
    destroyManager();
    ExpansionManager& third3 = createManager();
    // Started directly and waited for through the helper, as a status of 500 brings no catalogue
    // to wait for.
    third3.start();
    ASSERT_TRUE(runMainLoopUntil([&] { return !third3.storeKit().cacheHelper().isRunning(); }));
    EXPECT_EQ(third3.storeKit().productSource(), DVProductListSourceCache);
    EXPECT_EQ(third3.expansionList()->freeItems.size(), 3u);
    std::string cacheAfter;
    foundation::readFileText(third3.storeKit().cacheFilePath(), cacheAfter);
    // Comparing the whole text shows that the error response was not written over the cached
    // catalogue.
    EXPECT_EQ(cacheAfter, cacheBefore);
}

TEST_F(ExpansionManagerTest, ForegroundCacheResetDeletesTheCacheAndFetchesAgain)
{
    server.setCatalog(catalogOf(server.baseAddress(), {}, {servePack(kDrums, "Drum Set")}));
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();
    EXPECT_EQ(server.assetRequests(), 3);
    EXPECT_EQ(m.newExpansionPacks(), 1);
    // A file that no catalogue entry names. It tells a reset, which clears the folder, from an
    // ordinary update, which leaves it alone.
    const fs::path stray = fs::path(folders().appStoreCache) / "stray.bin";
    ASSERT_TRUE(foundation::writeFileAtomically(stray.string(), std::string("old")));

    AppStoreCacheManager& cache = m.storeKit().cacheManager();
    cache.updateAppStoreCache(); // no reset asked: only a new request (unchanged, so nothing is fetched)
    ASSERT_TRUE(runMainLoopUntil([&] { return !m.storeKit().cacheHelper().isRunning(); }));
    EXPECT_TRUE(fs::exists(stray));
    EXPECT_EQ(server.assetRequests(), 3);

    cache.setCacheNeedsReset(true);
    cache.updateAppStoreCache();
    // The request for a reset is used up by the call itself, before the main loop runs, so a
    // second update would not clear the cache again.
    EXPECT_FALSE(cache.doesCacheNeedReset());
    // The three files are fetched a second time, 3 + 3 = 6. The idle helper alone would not prove
    // this, since it can also be idle before the new downloads begin.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return server.assetRequests() == 6 && !m.storeKit().cacheHelper().isRunning(); }));
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::exists(m.storeKit().cacheFilePath()));
    EXPECT_EQ(m.newExpansionPacks(), 1) << "the reset count grows by the packs of the fetched catalogue";
}

TEST_F(ExpansionManagerTest, GetPackDownloadsVerifiesInstallsRegistersAndUninstalls)
{
    server.setCatalog(catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set")}));
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();

    m.acquireExpansionPack(kDrums);
    // The state changes within the call, before the main loop has had a chance to start the
    // transfer.
    EXPECT_EQ(m.loadingStateForProductID(kDrums), DVExpansionLoadingStateQueued);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums));

    // Downloading (3) with rising progress, downloaded and verified (4), then installed (0).
    const auto progress = recorder.named(kDVExpansionLoadingProgressUpdated, kDrums);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(*progress.back().userInfo.getDouble("Progress")), 1.0f);
    const auto finished = recorder.named(kDVExpansionLoadingFinishedSuccessfuly, kDrums);
    ASSERT_EQ(finished.size(), 1u);
    const auto installed = recorder.named(kDVExpansionInstallationStateChanged, kDrums);
    EXPECT_EQ(installed[0].userInfo.getBool("Installed"), true);
    const auto all = recorder.all();
    // Gives the position of the first matching record, or all.size() if there is none. A missing
    // later event would thus still pass the comparisons below, so they rely on the earlier checks
    // that each of the three events was recorded.
    auto indexOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name && all[i].productID == kDrums) return i;
        return all.size();
    };
    EXPECT_LT(indexOf(kDVExpansionLoadingProgressUpdated), indexOf(kDVExpansionLoadingFinishedSuccessfuly));
    EXPECT_LT(indexOf(kDVExpansionLoadingFinishedSuccessfuly), indexOf(kDVExpansionInstallationStateChanged));

    const auto item = m.expansionList()->findItemWithProductID(kDrums);
    EXPECT_TRUE(item->isInstalled);
    EXPECT_EQ(item->loadingState(), DVExpansionLoadingStateIdle);
    // The sample alone is 300000 bytes, so a lower figure would mean that it was not counted.
    EXPECT_GT(item->sizeOnDisk, 200000u);
    EXPECT_TRUE(m.itemState().hasInstalledProductWithID(kDrums));
    EXPECT_EQ(m.itemState().getDownloadQueueSize(), 0);
    EXPECT_TRUE(fs::exists(user() / "Drum Set/Samples/Loops/s.wav"));
    EXPECT_EQ(registrar->rootPathOfExpansion(kDrums), "Drum Set") << "registered with the content database";
    {
        // The block keeps the context alive for as long as the raw library pointer is in use, and
        // ends both before the uninstall below.
        const auto context = CoreDataManager::sharedInstance().getManagedContext();
        CDExpansion* library = CDExpansion::expansionByProductId(kDrums, *context);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->name(), "Drum Set");
        EXPECT_EQ(library->cdkit().size(), 1u);
        EXPECT_EQ(library->cdsample().size(), 1u);
    }
    // The archive has passed through the transfer, download and staging folders by now; a sum of 0
    // means that none of them kept a copy.
    EXPECT_EQ(entriesIn(folders().downloadFolder) + entriesIn(folders().transferFolder) +
                  entriesIn(folders().stagingFolder),
              0u);

    // A project's missing packs: installed or unknown ones are not requested again.
    const int requestsBefore = server.archiveRequests(kDrums);
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionDownloadMissing, nullptr,
                                                         foundation::Array{kDrums, "com.drumvale.unknown"});
    // Gives work already waiting on the main loop one turn, so that a wrongly queued pack would
    // show up in the two checks below.
    foundation::RunLoop::main().runFor(0.0);
    EXPECT_EQ(m.downloaderInstaller().queuedCount(), 0u);
    EXPECT_EQ(server.archiveRequests(kDrums), requestsBefore);

    // Uninstalling deletes only the registered root; hostile folder names are refused.
    fs::create_directories(user() / "Other Folder");
    // These folders must exist before the loop, or the later checks that they survived would prove
    // nothing.
    fs::create_directories(user() / "User Library/Kits");
    // Each name is refused although the product ID is a valid, installed one. "Drum Set/.." leads
    // back to the user content folder itself, and "Other Folder" exists but is not the root
    // registered for this pack.
    for (const char* folder : {"", ".", "..", "User Library", "Drum Set/..", "Other Folder", "/"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(m.downloaderInstaller().uninstallExpansion(folder, kDrums));
    }
    EXPECT_TRUE(fs::exists(user() / "Drum Set"));
    EXPECT_TRUE(fs::exists(user() / "Other Folder"));
    EXPECT_TRUE(fs::exists(user() / "User Library/Kits"));
    DVExpansionStoreItem untitled;
    EXPECT_EQ(m.getRootFolderForExpansion(untitled), std::nullopt) << "an empty title names no folder";
    // The shared user folder is not accepted as a pack's root even when a catalogue title names
    // it.
    untitled.productTitle = "User Library";
    EXPECT_EQ(m.getRootFolderForExpansion(untitled), std::nullopt);

    const auto folder = m.getRootFolderForExpansion(*item);
    // Stops the test unless the folder is both present and right, since the next line dereferences
    // it and deletes what it names.
    ASSERT_EQ(folder, "Drum Set");
    m.uninstallExpansion(*folder, kDrums);
    // The installation already recorded one event of this name, so the uninstall is the second, at
    // index 1.
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums, 2));
    EXPECT_EQ(recorder.named(kDVExpansionInstallationStateChanged, kDrums)[1].userInfo.getBool("Installed"),
              false);
    EXPECT_FALSE(fs::exists(user() / "Drum Set"));
    // The item was looked up before the uninstall; the manager updates that same object, so no new
    // lookup is needed.
    EXPECT_FALSE(item->isInstalled);
    EXPECT_FALSE(m.itemState().hasInstalledProductWithID(kDrums));
    // The database entry may go after the notification, so this is waited for and not checked at
    // once.
    EXPECT_TRUE(runMainLoopUntil([&] { return !registrar->rootPathOfExpansion(kDrums); }));
}

TEST_F(ExpansionManagerTest, WrongChecksumDeletesTheArchiveAndTheQueueMovesOn)
{
    // The archive itself is intact; only the published checksum differs, so the refusal can come
    // from nothing but the comparison.
    const auto bad = servePack(kDrums, "Drum Set", "0123456789abcdef0123456789ABCDEF");
    auto good = servePack(kBass, "Bass Set");
    good.set("ProductID",
             *good.getString("ProductID") + " \r\n"); // trailing blanks are not part of the address
    server.setCatalog(catalogOf(std::nullopt, {}, {bad, good}));
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();

    // The pack with the wrong checksum is acquired first. The second one can then be installed
    // only if the failure did not hold up the queue.
    m.acquireExpansionPack(kDrums);
    m.acquireExpansionPack(kBass);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kBass));
    const auto errors = recorder.named(kDVExpansionLoadingFinishedWithError, kDrums);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].userInfo.getString("ErrorMessage") ? *errors[0].userInfo.getString("ErrorMessage")
                                                           : "",
              "Please try again later.");
    // A rejected pack counts as an error and not as a cancellation, which listeners can tell by
    // this flag.
    EXPECT_EQ(errors[0].userInfo.getBool("Cancelled"), false);
    EXPECT_FALSE(fs::exists(user() / "Drum Set"));
    EXPECT_EQ(server.archiveRequests(kDrums), 1) << "a rejected pack is not fetched again";
    EXPECT_EQ(m.loadingStateForProductID(kDrums), DVExpansionLoadingStateIdle);
    EXPECT_EQ(entriesIn(folders().downloadFolder) + entriesIn(folders().transferFolder), 0u);
}

TEST_F(ExpansionManagerTest, DiskSpaceRuleAtExactlyThreeTimesTheDownload)
{
    struct Case
    {
        const char* label;
        std::int64_t margin; // free space minus three times the archive's length
        bool installs;
    };
    for (const Case& c : std::vector<Case>{{"exactly three times", 0, true}, {"one byte less", -1, false}}) {
        SCOPED_TRACE(c.label);
        server.setCatalog(catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set")}));
        // Read after servePack(), which fills the map, and read again in each round because the
        // archive is built anew.
        const std::uint64_t length = archiveSizes.at(kDrums);
        Recorder recorder;
        // The margin is signed and the product unsigned, so -1 wraps round and still yields 3 *
        // length - 1: for 300500 bytes the free space is 901500 in the first round and 901499 in
        // the second. The lambda holds length and c by reference, so the manager has to be
        // destroyed before the round ends.
        ExpansionManager& m = createManager([&] { return 3 * length + c.margin; });
        startAndWaitForCatalog();
        m.acquireExpansionPack(kDrums);
        if (c.installs) {
            ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums));
            EXPECT_EQ(recorder.count(kDVExpansionLoadingFinishedWithError, kDrums), 0u);
        } else {
            // Two errors are expected: the first names the cause, the second carries the Cancelled
            // flag as the pack is dropped from the queue.
            ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, kDrums, 2));
            const auto errors = recorder.named(kDVExpansionLoadingFinishedWithError, kDrums);
            EXPECT_EQ(*errors[0].userInfo.getString("ErrorMessage"),
                      "There is not enough disk space available to install the expansion");
            EXPECT_EQ(errors[0].userInfo.getBool("Cancelled"), false);
            EXPECT_EQ(errors[1].userInfo.getBool("Cancelled"), true);
            EXPECT_FALSE(fs::exists(user() / "Drum Set"));
            EXPECT_EQ(m.itemState().getDownloadQueueSize(), 0) << "the stopped pack leaves the queue";
            EXPECT_EQ(m.loadingStateForProductID(kDrums), DVExpansionLoadingStateIdle);
        }
        // The manager goes first, so that it cannot write to the files deleted next. Without the
        // stored state, the cached catalogue and the pack folder, the second round starts as fresh
        // as the first.
        destroyManager();
        fs::remove_all(user() / "Drum Set");
        fs::remove(fs::path(folders().libraryPath) / "storekitstate.plist");
        fs::remove_all(folders().appStoreCache);
    }
}

// A pack that the disk has no room to unpack (the disk filled while it came in) is refused with that cause,
// not with the general "Please try again later.".
TEST_F(ExpansionManagerTest, APackWithNoRoomToUnpackSaysSo)
{
    server.setCatalog(catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set")}));
    Recorder recorder;
    // Room for the download (asked on the main thread), none once the installer unpacks.
    ExpansionManager& m = createManager(
        [] { return foundation::isMainThread() ? std::uint64_t{1} << 40 : std::uint64_t{1024}; });
    startAndWaitForCatalog();
    m.acquireExpansionPack(kDrums);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, kDrums));
    const auto errors = recorder.named(kDVExpansionLoadingFinishedWithError, kDrums);
    EXPECT_EQ(*errors[0].userInfo.getString("ErrorMessage"), ExpansionPackInstaller::kNoRoomText);
    EXPECT_FALSE(m.itemState().hasInstalledProductWithID(kDrums));
    // The refusal comes before anything reaches the user content folder.
    EXPECT_FALSE(fs::exists(user() / "Drum Set"));
}

TEST_F(ExpansionManagerTest, CancellingAWaitingAndTheRunningDownload)
{
    server.setCatalog(
        catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set"), servePack(kBass, "Bass Set")}));
    // Holding the first archive keeps its transfer open, so the second pack is certain to be still
    // waiting when it is cancelled.
    server.holdArchive(kDrums);
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();
    m.acquireExpansionPack(kDrums);
    m.acquireExpansionPack(kBass);
    // Progress proves that the drum transfer has really begun; without this wait both packs might
    // be cancelled while still queued.
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingProgressUpdated, kDrums));

    m.cancelAcquisition(kBass); // waiting behind the running one
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, kBass));
    auto bass = recorder.named(kDVExpansionLoadingFinishedWithError, kBass);
    EXPECT_EQ(*bass[0].userInfo.getString("ErrorMessage"), "Please try again later.");
    EXPECT_EQ(bass[0].userInfo.getBool("Cancelled"), true);

    m.cancelAcquisition(kDrums); // the running one
    // The running download reports twice, first with the text "Cancelled" and then as it leaves
    // the queue. For the waiting one the test reads a single event, which has the general text and
    // the same flag.
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, kDrums, 2));
    auto drums = recorder.named(kDVExpansionLoadingFinishedWithError, kDrums);
    EXPECT_EQ(*drums[0].userInfo.getString("ErrorMessage"), "Cancelled");
    EXPECT_EQ(drums[0].userInfo.getBool("Cancelled"), true);
    EXPECT_EQ(drums[1].userInfo.getBool("Cancelled"), true);
    server.releaseArchives();
    EXPECT_EQ(m.itemState().getDownloadQueueSize(), 0);
    EXPECT_EQ(m.loadingStateForProductID(kDrums), DVExpansionLoadingStateIdle);
    EXPECT_EQ(m.loadingStateForProductID(kBass), DVExpansionLoadingStateIdle);
    // The bass pack was cancelled before its turn, so the server never saw a request for it.
    EXPECT_EQ(server.archiveRequests(kBass), 0);
}

TEST_F(ExpansionManagerTest, BundleOfThreeWithOneInstalledRunsTwoMembers)
{
    const std::string bundleID = "com.drumvale.expansion.bundle";
    const std::string m1 = "com.drumvale.member.one", m2 = "com.drumvale.member.two",
                      m3 = "com.drumvale.member.three";
    {
        // Marks the first member as installed through the state file. The block ends before the
        // manager is created, so the manager finds the flag when it reads the same folder.
        DVStoreKitState state(folders().libraryPath);
        state.setIsInstalled(true, m1);
    }
    server.setCatalog(catalogOf(std::nullopt, {},
                                {bundleEntry(bundleID, "Everything", {m1, m2, m3}), servePack(m1, "One Set"),
                                 servePack(m2, "Two Set"), servePack(m3, "Three Set")}));
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();
    const auto bundle = m.expansionList()->findItemWithProductID(bundleID);
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->isInstalled);
    // Only the members still to be fetched count towards the bundle's size; the installed one adds
    // nothing.
    EXPECT_EQ(bundle->sizeOfDownload, m.expansionList()->findItemWithProductID(m2)->sizeOfDownload +
                                          m.expansionList()->findItemWithProductID(m3)->sizeOfDownload);

    m.acquireExpansionPack(bundleID);
    EXPECT_EQ(bundle->loadingState(), DVExpansionLoadingStateDownloading);
    // The counts cover this run and not the whole bundle: 0 of 2 done, with the installed member
    // left out of both the count and the queue.
    EXPECT_EQ(bundle->bundleMembersDownloadCompleteCount, 0);
    EXPECT_EQ(bundle->bundleMembersDownloadingCount, 2);
    EXPECT_DOUBLE_EQ(bundle->downloadProgress, 0.0);
    EXPECT_EQ(m.itemState().getDownloadQueueForBundle(bundleID), (std::vector<std::string>{m2, m3}));

    // The first member's installation reports progress of the run; the second ends it.
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedSuccessfuly, bundleID, 2));
    // Once the first member is installed, the run's progress is 0.5 plus half the second member's.
    const auto all = recorder.all();
    bool firstInstalled = false;
    int checked = 0;
    // Pairs each progress report of the third member with the record right after it, if that is
    // the bundle's. Writing the bound as i + 1 < size keeps all[i + 1] in range and, unlike size -
    // 1, does not wrap on an empty list.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].name == kDVExpansionInstallationStateChanged && all[i].productID == m2)
            firstInstalled = true;
        if (!firstInstalled || all[i].name != kDVExpansionLoadingProgressUpdated || all[i].productID != m3)
            continue;
        const auto& next = all[i + 1];
        if (next.name != kDVExpansionLoadingProgressUpdated || next.productID != bundleID) continue;
        const double p = *all[i].userInfo.getDouble("Progress");
        // One of two members is done, so the run stands at (1 + p) / 2: a member at 0.4 puts the
        // bundle at 0.7.
        EXPECT_NEAR(*next.userInfo.getDouble("Progress"), 0.5 + p / 2, 1e-6);
        ++checked;
    }
    // Without this the test would pass even if the loop had found no pair to compare.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(bundle->loadingState(), DVExpansionLoadingStateIdle);
    EXPECT_TRUE(bundle->isInstalled);
    EXPECT_TRUE(m.areAllMembersInstalledForBundle(bundle));
    EXPECT_EQ(m.itemState().getDownloadQueueSize(), 0) << "a finished run leaves the queue";
    // The member installed beforehand is not downloaded again as part of the bundle.
    EXPECT_EQ(server.archiveRequests(m1), 0);
}

TEST_F(ExpansionManagerTest, QueueSurvivesARestartAndResumesOnlyOnWiFi)
{
    server.setCatalog(catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set")}));
    // The held archive keeps the transfer unfinished, so the manager can be destroyed in the
    // middle of it.
    server.holdArchive(kDrums);
    {
        Recorder recorder;
        ExpansionManager& m = createManager();
        startAndWaitForCatalog();
        m.acquireExpansionPack(kDrums);
        ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingProgressUpdated, kDrums));
        destroyManager(); // the program ends mid-download
    }
    server.releaseArchives();
    // The partial transfer is gone after the shutdown. What survives is the queue entry in the
    // state file, so the pack is later fetched from the start.
    EXPECT_EQ(entriesIn(folders().downloadFolder) + entriesIn(folders().transferFolder), 0u);

    // Set before the manager is created, so that it already starts out on cellular.
    setNetwork(net::NetworkStatus::ReachableViaWWAN);
    Recorder recorder;
    ExpansionManager& m = createManager();
    EXPECT_EQ(m.onlineStatus(), DVOnlineStatusCellular);
    // Read from the state file as the manager was created; the catalogue has not been requested
    // yet.
    EXPECT_EQ(m.itemState().getDownloadQueue(), (std::vector<std::string>{kDrums}));
    startAndWaitForCatalog();
    foundation::RunLoop::main().runFor(0.0);
    // The single request is the one from the interrupted run.
    EXPECT_EQ(server.archiveRequests(kDrums), 1) << "no restart on cellular";
    EXPECT_EQ(m.downloaderInstaller().queuedCount(), 0u);

    // The change of network alone restarts the queue; the test does not acquire the pack again.
    setNetwork(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(m.onlineStatus(), DVOnlineStatusWiFi);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums));
    // One request from the interrupted run and one from the resumed one.
    EXPECT_EQ(server.archiveRequests(kDrums), 2);
    EXPECT_TRUE(fs::exists(user() / "Drum Set/Projects/p.dvlprj"));
    EXPECT_EQ(m.itemState().getDownloadQueueSize(), 0);
}

TEST_F(ExpansionManagerTest, GoingOfflineWarnsAboutTheRunningDownload)
{
    server.setCatalog(catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set")}));
    server.holdArchive(kDrums);
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();
    // Going offline with an empty queue comes first, to show that the warning depends on a waiting
    // pack and not on the network change alone.
    setNetwork(net::NetworkStatus::NotReachable);
    foundation::RunLoop::main().runFor(0.0);
    EXPECT_EQ(recorder.count(kDVExpansionLoadingFinishedWithError), 0u) << "nothing queued: nothing to say";
    setNetwork(net::NetworkStatus::ReachableViaWiFi);

    m.acquireExpansionPack(kDrums);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingProgressUpdated, kDrums));
    // The archive is still held, so the pack cannot finish before the connection is reported lost.
    setNetwork(net::NetworkStatus::NotReachable);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, kDrums));
    const auto error = recorder.named(kDVExpansionLoadingFinishedWithError, kDrums)[0];
    EXPECT_EQ(*error.userInfo.getString("ErrorMessage"), "Network connection was lost.");
    // The loss of the network is a warning and not a cancellation, hence false.
    EXPECT_EQ(error.userInfo.getBool("Cancelled"), false);
    server.releaseArchives();
}

TEST_F(ExpansionManagerTest, ArchivesLeftByAnEarlierRunInstallBeforeNewTransfers)
{
    server.setCatalog(
        catalogOf(std::nullopt, {}, {servePack(kDrums, "Drum Set"), servePack(kBass, "Bass Set")}));
    // The file name without .zip has to be the product ID, because that is how the installer knows
    // which pack it has. The content differs from the served archive, but no catalogue checksum
    // stops it.
    ASSERT_TRUE(foundation::writeFileAtomically(folders().downloadFolder + "/" + kBass + ".zip",
                                                makeZip({{"Bass Set/Projects/p.dvlprj", "left over"}})));
    Recorder recorder;
    ExpansionManager& m = createManager();
    m.acquireExpansionPack(kDrums); // the cached catalogue is empty: nothing to get yet
    startAndWaitForCatalog();
    m.acquireExpansionPack(kDrums);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums));
    // Asked for without a product ID, so the records of both packs come back in the order they
    // happened; the leftover must be first.
    const auto installs = recorder.named(kDVExpansionInstallationStateChanged);
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_EQ(installs[0].productID, kBass);
    EXPECT_TRUE(m.itemState().hasInstalledProductWithID(kBass));
    // The bass pack came from the file on disk alone and was never downloaded.
    EXPECT_EQ(server.archiveRequests(kBass), 0);
}

TEST_F(ExpansionManagerTest, HostilePacksAreRefusedWithNothingLeftAndNoOtherPackTouched)
{
    // A zip bomb: a small archive whose one sample unpacks to 40 MiB of zeros, beyond what its catalogue
    // size allows by far.
    const std::string bomb = makeZip({{"Bomb Set/Samples/zeros.wav", std::string(40u << 20, '\0')}});
    ASSERT_LT(bomb.size(), 200000u);
    server.setArchive("com.drumvale.bomb", bomb);
    // The same archive under a catalogue that claims 2 GB: the claim does not widen what it may unpack.
    server.setArchive("com.drumvale.liar", bomb);
    // A pack that brings the installed drum pack's folder along with its own.
    const std::string intruder = makeZip({{"Bass Set/Projects/p.dvlprj", "bass"},
                                          {"Drum Set/Samples/Loops/s.wav", "replaced"},
                                          {"Drum Set/Samples/planted.wav", "planted"}});
    server.setArchive("com.drumvale.intruder", intruder);
    // Takes the checksum from the bytes given but the size from the caller, so an entry can state
    // a size that does not match its archive.
    const auto entry = [&](const std::string& address, const char* title, const std::string& bytes,
                           std::uint64_t sizeInKB) {
        return packEntry(address, title, foundation::md5Hex(bytes), sizeInKB);
    };
    server.setCatalog(catalogOf(
        std::nullopt, {},
        {servePack(kDrums, "Drum Set"),
         entry(server.packAddress("com.drumvale.bomb"), "Bomb Set", bomb, (bomb.size() + 1023) / 1024),
         entry(server.packAddress("com.drumvale.liar"), "Bomb Set", bomb, (std::uint64_t{2} << 30) / 1024),
         entry(server.packAddress("com.drumvale.intruder"), "Bass Set", intruder, 1),
         // No Content-Length and no end: stopped at its stated 64 KB with the margin.
         entry(server.endlessAddress("com.drumvale.endless.zip"), "Endless Set", "", 64)}));
    Recorder recorder;
    ExpansionManager& m = createManager();
    startAndWaitForCatalog();
    // The drum pack has to be installed first, or the pack that brings its folder along would have
    // nothing to collide with.
    m.acquireExpansionPack(kDrums);
    ASSERT_TRUE(waitFor(recorder, kDVExpansionInstallationStateChanged, kDrums));
    const std::string drumSample = user() / "Drum Set/Samples/Loops/s.wav";
    // The size is enough to notice a swap: the genuine sample has 300000 bytes, the one in the
    // other archive only 8.
    const std::uint64_t drumSampleSize = fs::file_size(drumSample);

    for (const char* id :
         {"com.drumvale.bomb", "com.drumvale.liar", "com.drumvale.intruder", "com.drumvale.endless"}) {
        SCOPED_TRACE(id);
        m.acquireExpansionPack(id);
        ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, id));
        // The error is posted before the clean-up has to be over, so the idle state and the empty
        // folders are each waited for.
        EXPECT_TRUE(
            runMainLoopUntil([&] { return m.loadingStateForProductID(id) == DVExpansionLoadingStateIdle; }));
        EXPECT_FALSE(m.itemState().hasInstalledProductWithID(id));
        // Neither the flag nor the content database may know a refused pack, or it would appear
        // installed with no files behind it.
        EXPECT_EQ(registrar->rootPathOfExpansion(id), std::nullopt);
        EXPECT_TRUE(runMainLoopUntil([&] {
            return entriesIn(folders().downloadFolder) + entriesIn(folders().transferFolder) +
                       entriesIn(folders().stagingFolder) ==
                   0;
        })) << "a refused transfer or archive leaves nothing on disk";
    }
    EXPECT_FALSE(fs::exists(user() / "Bomb Set"));
    EXPECT_FALSE(fs::exists(user() / "Bass Set"));
    EXPECT_FALSE(fs::exists(user() / "Endless Set"));
    // The stated size is 64 KB and the limit here 8 MiB, which leaves ample room for bytes sent
    // before the connection closes while still proving that it was closed.
    EXPECT_LT(server.endlessBytesServed(), 8u << 20) << "the endless body was cut off near its stated size";
    // The installed pack is untouched, and still the drum pack's in the content database.
    EXPECT_EQ(fs::file_size(drumSample), drumSampleSize);
    EXPECT_FALSE(fs::exists(user() / "Drum Set/Samples/planted.wav"));
    EXPECT_EQ(registrar->rootPathOfExpansion(kDrums), "Drum Set");
    // Looks the folder up in the opposite direction too, as the refused pack could otherwise have
    // taken over the folder's entry.
    EXPECT_EQ(registrar->expansionOfRootPath("Drum Set"), kDrums);
}

TEST_F(ExpansionManagerTest, ABodyWithoutLengthIsStoppedWhenTheFreeSpaceRuleFailsAsBytesArrive)
{
    // The catalogue allows 1 GB; the disk has room for three times 2 MiB only.
    server.setCatalog(catalogOf(std::nullopt, {},
                                {packEntry(server.endlessAddress("com.drumvale.endless.zip"), "Endless Set",
                                           "0123456789abcdef0123456789abcdef", 1024u * 1024u)}));
    Recorder recorder;
    // 6 << 20 is 6291456 bytes, or three times 2097152. The rule therefore holds for the first 2
    // MiB and fails beyond them, although the reported free space never changes.
    ExpansionManager& m = createManager([] { return std::uint64_t{6} << 20; });
    startAndWaitForCatalog();
    m.acquireExpansionPack("com.drumvale.endless");
    ASSERT_TRUE(waitFor(recorder, kDVExpansionLoadingFinishedWithError, "com.drumvale.endless"));
    const auto errors = recorder.named(kDVExpansionLoadingFinishedWithError, "com.drumvale.endless");
    // Checks the cause and not just the failure, since a stop at the catalogue's size or a wrong
    // checksum would also end in an error.
    EXPECT_EQ(*errors[0].userInfo.getString("ErrorMessage"),
              "There is not enough disk space available to install the expansion");
    EXPECT_TRUE(runMainLoopUntil([&] {
        return m.loadingStateForProductID("com.drumvale.endless") == DVExpansionLoadingStateIdle &&
               entriesIn(folders().downloadFolder) + entriesIn(folders().transferFolder) == 0;
    })) << "the stopped transfer leaves nothing on disk";
    // 32 MiB is far below the 1 GB that the catalogue allows, so the transfer must have been ended
    // by the free space rule.
    EXPECT_LT(server.endlessBytesServed(), 32u << 20);
}

TEST_F(ExpansionManagerTest, AnEndlessAssetIsCutOffAndLeavesNoFile)
{
    // Used directly and without a manager, so the only download in progress is the one added
    // below.
    CacheHelper helper(*defaults);
    const fs::path icon = fs::path(folders().appStoreCache) / "endless_small.png";
    fs::create_directories(icon.parent_path());
    helper.addDownload(server.endlessAddress("endless_small.png"), icon.string(), false);
    ASSERT_TRUE(runMainLoopUntil([&] { return !helper.isRunning(); }));
    EXPECT_FALSE(fs::exists(icon));
    // Looks for the name anywhere in the folder, so that a partial file under a longer temporary
    // name is found as well.
    for (const auto& e : fs::directory_iterator(icon.parent_path()))
        EXPECT_EQ(e.path().filename().string().find("endless"), std::string::npos) << e.path();
    // The 4 MiB on top of the limit allow for bytes that were sent before the cut-off took effect.
    EXPECT_LE(server.endlessBytesServed(), CacheHelper::kMaxAssetBytes + (4u << 20));
}

// Needs neither the fixture nor its server, because it only counts the entries of a catalogue
// passed in by hand.
TEST(StoreKitInterface, LegacyExclusionsAreUsedUpByTheirFirstMatch)
{
    SoundPackFolders f;
    const fs::path root = fs::path(foundation::tmpPath()) / "legacy";
    fs::remove_all(root);
    // Both paths lead to the same folder, so the list of legacy products written below is found
    // whichever of them is used.
    f.libraryPath = f.resourcesPath = root.string();
    f.appStoreCache = (root / "cache").string();
    fs::create_directories(root);
    // Written before the interface is constructed, so the list is in place however early it is
    // read.
    ASSERT_TRUE(foundation::writePropertyListFile(
        (root / "legacyproducts.plist").string(),
        foundation::Value(
            foundation::Array{"COM.DRUMVALE.EXPANSION.OLD.v1", "com.drumvale.expansion.old.v2"}),
        foundation::PlistFormat::Xml));
    foundation::UserDefaults defaults((root / "defaults.plist").string());
    StoreKitInterface store(f, defaults, "http://127.0.0.1:1/none");
    const auto entry = [](const char* id) { return packEntry(id, "T", "", 1); };
    const foundation::Array catalog =
        catalogOf(std::nullopt, {entry("com.drumvale.expansion.old")},
                  {entry("com.drumvale.expansion.old"), entry("com.drumvale.expansion.new")});
    // Both exclusions contain the id (case ignored) and are used up by its first listing; the second
    // listing counts, as does the new pack.
    EXPECT_EQ(store.getNumberOfProducts(&catalog), 2);
    // A null catalogue counts as empty, so callers need not check for it first.
    EXPECT_EQ(store.getNumberOfProducts(nullptr), 0);
}

} // namespace
} // namespace soundpacks
