// The details screen on the real pack manager: the state it shows for packs and bundles, its one action
// button driving downloads, cancels and removals, and the demo player it hands on and off.
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "StoreScreensFixture.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/media/NetworkStreamPlayer.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace storetest {
namespace {

// Records what the screen reports to its owner, so a test can compare counts and items afterwards.
// The bool passed with an opened item is ignored.
class DetailsOwner : public DVExpansionStoreDetailsDelegate
{
public:
    void expansionStoreDetailsShouldClose() override { ++closes; }
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool) override
    {
        opened.push_back(item);
    }
    int closes = 0;
    std::vector<DVExpansionStoreItemPtr> opened;
};

// The owner is a fixture member, so it outlives the details screens that the test bodies hold as
// locals and that point to it as their delegate.
class DetailsTest : public StoreScreensTest
{
protected:
    // Sets the delegate before the item and then forces a layout pass, because the tests read
    // label texts and frames right after this returns.
    ui::Ref<DVExpansionStoreDetails> open(const DVExpansionStoreItemPtr& entry,
                                          std::unique_ptr<DVPrehearItemsPlayer> player = nullptr)
    {
        auto details = DVExpansionStoreDetails::create(std::move(player));
        details->setDelegate(&owner);
        details->setExpansionStoreItem(entry);
        details->view().layoutIfNeeded();
        return details;
    }
    // The title of the normal state serves the tests as the visible sign of the screen's state:
    // DOWNLOAD, CANCEL or REMOVE for a pack, DOWNLOAD ALL for a bundle.
    static std::string buttonTitle(const DVExpansionStoreDetails& d)
    {
        return d.detailsView()->actionButton->titleForState(ui::kStateNormal);
    }
    static std::string stateLabel(const DVExpansionStoreDetails& d)
    {
        return d.detailsView()->downloadProgressLabel->text();
    }
    // Runs the main loop while it waits, since the title changes in reply to work delivered there.
    // The result tells whether the title came up, so callers wrap it in ASSERT_TRUE.
    bool waitForTitle(const DVExpansionStoreDetails& d, const std::string& title)
    {
        return soundpacks::runMainLoopUntil([&] { return buttonTitle(d) == title; });
    }
    // The system alert the screen presents, answered with the action of that title.
    static bool answer(DVExpansionStoreDetails& d, const std::string& action)
    {
        auto* alert = dynamic_cast<ui::AlertController*>(d.presentedViewController());
        // False means either that no alert is up or, further down, that the alert has no action of
        // that title. ASSERT_TRUE(answer(...)) therefore also checks that the question was asked.
        if (!alert) return false;
        for (const auto& a : alert->actions())
            if (a.title == action) {
                // The handler is copied before the dismissal, because dismissing may release the
                // alert and with it the action that the loop variable refers to. It runs after the
                // dismissal, when the alert has been told to go.
                const auto handler = a.handler;
                d.dismiss(false);
                if (handler) handler();
                return true;
            }
        return false;
    }

    DetailsOwner owner;
};

TEST_F(DetailsTest, DownloadsInstallsAndRemovesASinglePack)
{
    serveCatalogAndStart(false);
    soundpacks::Recorder recorder;
    const auto details = open(item(kDrums));
    auto& screen = *details->detailsView();
    EXPECT_EQ(screen.titleLabel->text(), "DRUM SET");
    EXPECT_EQ(screen.titleAlbumLabel->text(), "Drum Set");
    EXPECT_EQ(screen.shortDetails->text(), "A pack");
    EXPECT_TRUE(screen.bundleListView->isHidden());
    EXPECT_EQ(details->calculateEffectiveState(), DVStoreDetailsStateDownload);
    EXPECT_EQ(buttonTitle(*details), "DOWNLOAD");
    // Before a download the label shows twice the archive size: an archive of 3 << 20 bytes
    // appears as the display size of 6 << 20. The space check for bundles uses the same factor.
    EXPECT_EQ(stateLabel(*details),
              "(" + DVExpansionStoreItem::getDisplaySize(item(kDrums)->sizeOfDownload * 2) + ")");
    EXPECT_TRUE(screen.downloadProgress->isHidden());
    // The page arrives through the main loop, so its view is not expected to be visible straight
    // after open(). The link checks below start once it is shown.
    ASSERT_TRUE(soundpacks::runMainLoopUntil([&] { return !screen.descriptionView->isHidden(); }))
        << "a pack shows its cached details page";

    // Links of the page leave the program, and only web and mail links; the page's own loads stay.
    std::vector<std::string> opened;
    // Replaces the application's way of opening links, so that a click is recorded here and no
    // browser is started.
    DVStoreServices::shared().openURL = [&](const std::string& url) { opened.push_back(url); };
    auto* web = screen.descriptionView->webDelegate;
    ASSERT_NE(web, nullptr);
    // False keeps the link from loading inside the page. All three clicks get false, so only the
    // recorded list tells them apart: the https address is passed on, while the custom scheme and
    // the file address are dropped.
    EXPECT_FALSE(web->shouldStartLoad(*screen.descriptionView, "https://example.com/pack",
                                      ui::NavigationType::LinkClicked));
    EXPECT_FALSE(web->shouldStartLoad(*screen.descriptionView, "drumvale://import?x",
                                      ui::NavigationType::LinkClicked));
    EXPECT_FALSE(
        web->shouldStartLoad(*screen.descriptionView, "file:///etc/passwd", ui::NavigationType::LinkClicked));
    // Again a file address, but accepted, because the navigation type is not a click. The type is
    // what separates the page's own loads from links.
    EXPECT_TRUE(
        web->shouldStartLoad(*screen.descriptionView, "file:///cache/page.html", ui::NavigationType::Other));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/pack"});

    // The download is held after its first piece: the screen shows the running download.
    server.holdArchive(kDrums);
    // The hold has to be in place before this tap. Otherwise the small download could finish
    // before the loop sees the CANCEL title.
    screen.actionButton->sendActions(ui::kTouchUpInside);
    ASSERT_TRUE(waitForTitle(*details, "CANCEL"));
    EXPECT_NE(item(kDrums)->loadingState(), DVExpansionLoadingStateIdle);
    EXPECT_FALSE(screen.downloadProgress->isHidden());
    EXPECT_EQ(stateLabel(*details), "Loading");
    // The button stays enabled during a download because the same button now cancels it.
    EXPECT_TRUE(screen.actionButton->isEnabled());
    ASSERT_TRUE(soundpacks::runMainLoopUntil([&] { return screen.downloadProgress->progress() > 0; }))
        << "the bar follows the progress notifications";
    EXPECT_EQ(stateLabel(*details), "Loading");

    // Lets the rest of the archive through. The title turns to REMOVE only after the pack is
    // installed, so waiting for it covers both the download and the installation.
    server.releaseArchives();
    ASSERT_TRUE(waitForTitle(*details, "REMOVE"));
    EXPECT_TRUE(item(kDrums)->isInstalled);
    EXPECT_FALSE(screen.finishedCheckMark->isHidden());
    EXPECT_TRUE(screen.downloadProgress->isHidden());
    // After installation the label switches to the size on disk, without the doubling used for the
    // download.
    EXPECT_EQ(stateLabel(*details),
              "Installed (" + DVExpansionStoreItem::getDisplaySize(item(kDrums)->sizeOnDisk) + ")");
    // The row is laid out from measured widths: label, gap of 5, check mark, gap of 10, button.
    // With a label 80 wide and a mark 16 wide, the mark starts at 85 and the button at 16 + 5 + 80
    // + 10 = 111.
    EXPECT_EQ(screen.finishedCheckMark->frame().x(), screen.downloadProgressLabel->bounds().width() + 5);
    EXPECT_EQ(screen.actionButton->frame().x(), screen.finishedCheckMark->bounds().width() + 5 +
                                                    screen.downloadProgressLabel->bounds().width() + 10);
    EXPECT_TRUE(alerts.raised.empty());

    // Removing asks first; a pack in use says so and has its samples unloaded.
    const std::string folder = *manager->getRootFolderForExpansion(*item(kDrums));
    // The folder is looked up while the pack is still installed, then used twice: to mark the pack
    // as in use here, and to compare with the unloaded folders after the removal.
    foldersInUse = {folder};
    screen.actionButton->sendActions(ui::kTouchUpInside);
    auto* question = dynamic_cast<ui::AlertController*>(details->presentedViewController());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Remove Drum Set?");
    EXPECT_EQ(
        question->message(),
        "Are you sure you want to remove Drum Set from your device?\n\nThis expansion is currently in use!");
    // Cancelling the question must leave the pack and the title as they were, so that the next tap
    // asks again.
    ASSERT_TRUE(answer(*details, "Cancel"));
    EXPECT_TRUE(item(kDrums)->isInstalled);
    EXPECT_EQ(buttonTitle(*details), "REMOVE");

    screen.actionButton->sendActions(ui::kTouchUpInside);
    ASSERT_TRUE(answer(*details, "Yes"));
    ASSERT_TRUE(waitForTitle(*details, "DOWNLOAD"));
    EXPECT_FALSE(item(kDrums)->isInstalled);
    // Exactly one entry is expected, which also shows that the question answered with Cancel
    // unloaded nothing.
    EXPECT_EQ(unloaded, std::vector<std::string>{folder});
    EXPECT_TRUE(screen.finishedCheckMark->isHidden());
}

TEST_F(DetailsTest, CancellingShowsItsStateAndRaisesNoError)
{
    serveCatalogAndStart(false);
    soundpacks::Recorder recorder;
    server.holdArchive(kBass);
    const auto details = open(item(kBass));
    details->handleActionButton();
    ASSERT_TRUE(waitForTitle(*details, "CANCEL"));
    // Waits for a progress notification of this pack, so that the cancel below hits a transfer
    // that is under way and not one that is merely queued.
    ASSERT_TRUE(soundpacks::runMainLoopUntil(
        [&] { return recorder.count(kDVExpansionLoadingProgressUpdated, kBass) > 0; }));

    // The action depends on the current state, so this second call cancels. The button is disabled
    // at once, which prevents another tap until the manager has ended the download.
    details->handleActionButton();
    EXPECT_FALSE(details->detailsView()->actionButton->isEnabled());
    // A cancelled download ends with the same notification as a failed one. The screen has to tell
    // the two apart, hence the check that no alert was raised.
    ASSERT_TRUE(soundpacks::runMainLoopUntil(
        [&] { return recorder.count(kDVExpansionLoadingFinishedWithError, kBass) > 0; }));
    ASSERT_TRUE(waitForTitle(*details, "DOWNLOAD"));
    EXPECT_TRUE(details->detailsView()->actionButton->isEnabled());
    EXPECT_TRUE(alerts.raised.empty()) << "a cancel is no error";

    // While the manager reports the pack as cancelling, the screen says so with animated dots until the
    // failure notification that ends it.
    const auto bass = item(kBass);
    // The state is set by hand so that the test can hold it for as long as it needs. The
    // notification after it makes the screen show the new state.
    bass->setLoadingState(DVExpansionLoadingStateCancelled);
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionLoadingStarted, bass.get());
    EXPECT_EQ(details->calculateEffectiveState(), DVStoreDetailsStateCancelling);
    EXPECT_EQ(stateLabel(*details), "Cancelling...");
    EXPECT_TRUE(details->detailsView()->downloadProgressLabel->isUpdating());
    EXPECT_TRUE(details->detailsView()->actionButton->isHidden());
    // Two dots are put in place of the three that the label starts with. If the layout pass set
    // the text again, the third dot would return and the comparison below would fail.
    details->detailsView()->downloadProgressLabel->setText(
        "Cancelling.."); // as the dots stand a second later
    details->view().setNeedsLayout();
    details->view().layoutIfNeeded();
    EXPECT_EQ(stateLabel(*details), "Cancelling..") << "a layout pass does not restart the dots";
    EXPECT_TRUE(details->detailsView()->downloadProgressLabel->isUpdating());
    // While cancelling, the action must do nothing, even if called directly and not through the
    // hidden button.
    details->handleActionButton();
    EXPECT_TRUE(alerts.raised.empty());
    // The state goes back to idle before the notification is posted, because the screen works out
    // its title from the item when the notification arrives.
    bass->setLoadingState(DVExpansionLoadingStateIdle);
    foundation::NotificationCenter::defaultCenter().post(
        kDVExpansionLoadingFinishedWithError, bass.get(), {},
        foundation::Dictionary{{"ErrorMessage", "Please try again later."}, {"Cancelled", true}});
    // The notification carries an error message as well, so it is the Cancelled entry that keeps
    // the alert away.
    EXPECT_EQ(buttonTitle(*details), "DOWNLOAD");
    EXPECT_FALSE(details->detailsView()->downloadProgressLabel->isUpdating());
    EXPECT_TRUE(alerts.raised.empty()) << "a cancel is no error";
    server.releaseArchives();

    // A real failure with a message is shown.
    foundation::NotificationCenter::defaultCenter().post(
        kDVExpansionLoadingFinishedWithError, item(kBass).get(), {},
        foundation::Dictionary{{"ErrorMessage", "Network connection was lost."}, {"Cancelled", false}});
    // The count covers the whole test, so one alert here means that neither of the cancels before
    // it added one.
    ASSERT_EQ(alerts.raised.size(), 1u);
    EXPECT_EQ(alerts.raised[0].title, "Error");
    EXPECT_EQ(alerts.raised[0].message, "Network connection was lost.");
    EXPECT_EQ(alerts.raised[0].button, "OK");
}

TEST_F(DetailsTest, OfflineDownloadAlertsAndChangesNothing)
{
    serveCatalogAndStart(false);
    soundpacks::Recorder recorder;
    // The network goes away only after the catalog was served, so the item exists while the
    // manager is offline.
    setNetwork(net::NetworkStatus::NotReachable);
    // One turn of the main loop lets the manager take in the network change. The assertion after
    // it makes sure that the test really runs offline.
    foundation::RunLoop::main().runFor(0.0);
    ASSERT_EQ(manager->onlineStatus(), DVOnlineStatusOffline);
    const auto details = open(item(kDrums));
    details->handleActionButton();
    ASSERT_EQ(alerts.raised.size(), 1u);
    EXPECT_EQ(alerts.raised[0].title, "No Internet Connection");
    EXPECT_EQ(alerts.raised[0].button, "OK");
    // The refused tap leaves the button usable, so the user can try again once the connection is
    // back.
    EXPECT_TRUE(details->detailsView()->actionButton->isEnabled());
    EXPECT_EQ(item(kDrums)->loadingState(), DVExpansionLoadingStateIdle);
    // Gives a download that was started by mistake 50 ms to announce itself. Without this the zero
    // count below could pass simply because nothing had been delivered yet.
    foundation::RunLoop::main().runFor(0.05);
    EXPECT_EQ(recorder.count(kDVExpansionLoadingStarted), 0u);
}

TEST_F(DetailsTest, ABundleListsItsPacksAndNeedsRoomForAllOfThem)
{
    serveCatalogAndStart(true, {kDrums, kBass});
    soundpacks::Recorder recorder;
    const auto bundle = item(kBundle);
    const auto details = open(bundle);
    auto& screen = *details->detailsView();
    // A bundle shows the list of its packs in the place where a single pack shows its details
    // page.
    EXPECT_FALSE(screen.bundleListView->isHidden());
    EXPECT_TRUE(screen.descriptionView->isHidden());
    ASSERT_EQ(screen.bundleListView->viewModel().sectionsData().size(), 1u);
    EXPECT_EQ(screen.bundleListView->viewModel().sectionsData()[0]->sectionName, "Includes");
    EXPECT_EQ(screen.bundleListView->viewModel().sectionsData()[0]->sectionData.size(), 2u);
    EXPECT_EQ(buttonTitle(*details), "DOWNLOAD ALL");

    // Too little room: the question says how much is needed and nothing downloads.
    freeSpace = 1000;
    details->handleActionButton();
    auto* alert = dynamic_cast<ui::AlertController*>(details->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Not enough space");
    // The room needed is twice the download size plus 209715200 bytes, which is 200 MiB. A bundle
    // of 50 MiB would need 300 MiB, so the 1000 bytes set above are too few for any bundle.
    EXPECT_EQ(alert->message(),
              "You need " + DVExpansionStoreItem::getDisplaySize(bundle->sizeOfDownload * 2 + 209715200) +
                  " of free storage space to download the entire ALL SETS.\nPlease download the "
                  "Expansion Packs you want individually.");
    ASSERT_TRUE(answer(*details, "OK"));
    EXPECT_TRUE(screen.actionButton->isEnabled());
    foundation::RunLoop::main().runFor(0.05);
    EXPECT_EQ(recorder.count(kDVExpansionLoadingStarted), 0u);

    // A member opened from the list goes to the owner.
    screen.bundleListView->tableView().tableDelegate()->didSelectRow(screen.bundleListView->tableView(),
                                                                     {0, 1});
    // The row selected was {0, 1}, the second row of the only section, which is the bass pack
    // because the members were given as drums, then bass.
    ASSERT_EQ(owner.opened.size(), 1u);
    // Compares shared pointers, so the owner must receive the very same item object and not an
    // equal copy.
    EXPECT_EQ(owner.opened[0], item(kBass));

    // With room, every member downloads; once all are in, the bundle shows "Installed" and no button.
    freeSpace = std::uint64_t{1} << 40;
    details->handleActionButton();
    ASSERT_TRUE(
        soundpacks::runMainLoopUntil([&] { return item(kDrums)->isInstalled && item(kBass)->isInstalled; }));
    // The bundle's state is computed from the screen's item on each call, so it can be polled
    // without waiting for a refresh of the views.
    ASSERT_TRUE(soundpacks::runMainLoopUntil(
        [&] { return details->calculateEffectiveState() == DVStoreDetailsStateInstalled; }));
    // Posted by hand for the bundle itself, so that the labels and the button checked next are
    // refreshed from the installed state at a known moment.
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionInstallationStateChanged, bundle.get());
    EXPECT_TRUE(screen.actionButton->isHidden());
    // Unlike a single pack, an installed bundle shows no size after the word.
    EXPECT_EQ(stateLabel(*details), "Installed");
    EXPECT_FALSE(screen.finishedCheckMark->isHidden());

    details->goBack();
    EXPECT_EQ(owner.closes, 1);
}

// Uses a pack built by hand, with no catalog or manager started, since just the label's text is
// checked.
TEST_F(DetailsTest, AnInstalledPackOnANarrowPhoneShowsNoSize)
{
    auto pack = std::make_shared<DVExpansionStoreItem>();
    pack->productID = "p";
    pack->productTitle = "Pack";
    pack->isInstalled = true;
    // 5 << 20 is 5242880 bytes, which the display size gives as "5 MB".
    pack->sizeOnDisk = 5 << 20;
    for (const double width : {375.0, 320.0}) {
        useDevice(width == 320 ? "iphone5" : "iphone6");
        // A new screen is opened after each change of device, because a screen keeps the measures
        // of the device it was built for.
        const auto details = open(pack);
        EXPECT_EQ(stateLabel(*details), width == 320 ? "Installed" : "Installed (5 MB)");
    }
}

// The store screen and the details screen take their header, fonts, cover and info lines from the device:
// the tablets share one set, every phone another, and each screen fills the device's screen. They keep the
// numbers of the device they were built for when another is made current later, as the layout check makes
// each in turn in one process.
TEST_F(DetailsTest, TheScreensFollowTheDevice)
{
    struct StoreOwner : DVExpansionStoreDelegate
    {
        void didSelectExpansionItem(const DVExpansionStoreItemPtr&, bool) override {}
        void closeAppStore() override { ++closes; }
        int closes = 0;
    };
    // The expected values for one device. closeShown is true for the phones and false for the
    // tablets, and the test also uses it below to pick a device of the other kind.
    struct Case
    {
        const char* profile;
        double header, headerFont, cover, albumTitleFont;
        int infoLines;
        bool closeShown;
    };
    const Case cases[] = {
        {"ipad", 50, 17, 150, 20, 5, false},      {"ipadpro", 50, 17, 150, 20, 5, false},
        {"iphone4s", 44, 15, 96, 16, 3, true},    {"iphone6", 44, 15, 96, 16, 3, true},
        {"iphone6plus", 44, 15, 96, 16, 3, true},
    };
    auto pack = std::make_shared<DVExpansionStoreItem>();
    pack->productID = "p";
    pack->productTitle = "Pack";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        useDevice(c.profile);
        const ui::Size screenSize = ui::DeviceProfile::named(c.profile).screen;
        const auto store = DVExpansionStoreViewController::create();
        store->view().layoutIfNeeded();
        EXPECT_EQ(store->view().bounds().size, screenSize);
        ASSERT_NE(store->headerContainer, nullptr);
        EXPECT_EQ(store->headerContainer->frame().height(), c.header);
        EXPECT_EQ(store->expansionStoreLabel()->font().size, c.headerFont);
        EXPECT_EQ(!store->closeButton()->isHidden(), c.closeShown);
        EXPECT_EQ(store->listView()->frame().y(), c.header);

        const auto details = open(pack);
        const auto& screen = *details->detailsView();
        EXPECT_EQ(details->view().bounds().size, screenSize);
        EXPECT_EQ(screen.headerContainer->frame().height(), c.header);
        EXPECT_EQ(screen.titleLabel->font().size, c.headerFont);
        EXPECT_EQ(screen.albumImageView->frame().size, (ui::Size{c.cover, c.cover}));
        EXPECT_EQ(screen.titleAlbumLabel->font().size, c.albumTitleFont);
        EXPECT_EQ(screen.shortDetails->numberOfLines(), c.infoLines);

        // Switches to the other kind of device: a phone case goes to the iPad, a tablet case to
        // the iPhone 6. A screen that read the current device again would change visibly, for
        // example its header from 44 to 50.
        useDevice(c.closeShown ? "ipad" : "iphone6");
        // The layout is marked as needed first. Without that, layoutIfNeeded could find nothing to
        // do and the checks below would only see the old frames.
        for (ui::View* root : {&store->view(), &details->view()}) {
            root->setNeedsLayout();
            root->layoutIfNeeded();
        }
        EXPECT_EQ(store->headerContainer->frame().height(), c.header);
        EXPECT_EQ(store->listView()->frame().y(), c.header);
        EXPECT_EQ(screen.headerContainer->frame().height(), c.header);
        EXPECT_EQ(screen.albumImageView->frame().size, (ui::Size{c.cover, c.cover}));
        // The list data is built again while the other device is current, so the section height
        // shows that this data, too, follows the device of the screen's creation.
        store->listView()->rebuildData();
        const auto& sections = store->listView()->viewModel().sectionsData();
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections[0]->headerHeight,
                  DVStoreMetrics::forProfile(ui::DeviceProfile::named(c.profile)).featured.headerHeight);
        StoreOwner storeOwner;
        store->setDelegate(&storeOwner);
        store->closeAppstore();
        // Closing reaches the owner only on the devices that show the close button; on the tablets
        // the call has no effect on it.
        EXPECT_EQ(storeOwner.closes, c.closeShown ? 1 : 0);
        // storeOwner is declared after the store and so is destroyed before it. Clearing the
        // delegate keeps the store from holding a pointer to a dead object.
        store->setDelegate(nullptr);
    }
}

// Adds a controllable network status and a player to the details fixture. Tests set the status and
// pass the player to open().
class PlaybackTest : public DetailsTest
{
protected:
    // A player whose tracks stream from the loopback server onto a null sound device.
    std::unique_ptr<DVPrehearItemsPlayer> makePlayer()
    {
        // The monitor gets a function and not a value, so it sees the member as it is when asked.
        // A test can therefore change the network at any point before playing.
        monitor = std::make_shared<DVNetworkMonitor>([this] { return network; });
        // The player receives a factory and calls it with an address and an observer when it needs
        // a stream. This one combines the real network stream with a device that needs no sound
        // hardware.
        return std::make_unique<DVPrehearItemsPlayer>(
            monitor, [](const std::string& url, media::StreamPlayer::Observer observer) {
                return std::make_unique<media::NetworkStreamPlayer>(
                    url, std::move(observer),
                    std::make_unique<audio::NullAudioDevice>(
                        audio::NullDeviceOptions{audio::NullDeviceOptions::Mode::Stepped}));
            });
    }
    // All tracks share one server address, so holding that one archive stalls any of them.
    // Numbering starts at 0, and the first track gets a prefixed name to test how names are
    // cleaned for display.
    DVExpansionStoreItemPtr packWithDemos(int count)
    {
        auto pack = std::make_shared<DVExpansionStoreItem>();
        pack->productID = "demo.pack";
        pack->productTitle = "Demo Pack";
        for (int i = 0; i < count; ++i)
            pack->prehearItems.push_back(DVExpansionPrehearItem::prehearItemWithName(
                i == 0 ? "v2_Deep_House_Loop" : "Track_" + std::to_string(i), server.packAddress("demo")));
        return pack;
    }

    net::NetworkStatus network = net::NetworkStatus::ReachableViaWiFi;
    std::shared_ptr<DVNetworkMonitor> monitor;
};

TEST_F(PlaybackTest, TheOwnerHandsThePlayerOnAndOff)
{
    server.holdArchive("demo"); // the stream stalls: the demo stays buffering
    server.setArchive("demo", std::string(200000, 'a'));
    int willPrehear = 0;
    // The observer captures a local counter by reference, so it has to be removed before this test
    // body ends.
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVExpansionStoreWillPreheareItem, [&](const foundation::Notification&) { ++willPrehear; });
    const auto details = open(packWithDemos(5), makePlayer());
    auto& screen = *details->detailsView();
    // The displayed name loses the "v2_" prefix and has spaces for underscores. The position next
    // to it counts from 1 and is padded to two digits, so index 0 of 5 reads 01/05.
    EXPECT_EQ(screen.prehearTrackLabel->text(), "Deep House Loop");
    EXPECT_EQ(screen.trackNumberLabel->text(), "01/05");
    EXPECT_FALSE(screen.previousButton->isEnabled());
    EXPECT_TRUE(screen.nextButton->isEnabled());

    // Without the player the play button does nothing.
    EXPECT_FALSE(details->player()->enabled());
    details->togglePlayPause();
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusStopped);

    details->enablePlayback(true);
    EXPECT_TRUE(details->playbackEnabled());
    // Reset so that the count below belongs to the tap alone, whatever the steps before it posted.
    willPrehear = 0;
    screen.playPauseButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(willPrehear, 1) << "the sequencer stops before a demo starts";
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusBuffering);
    EXPECT_EQ(screen.playPauseButton->status(), DVPrehearPlayerStatusBuffering);
    // For the button, buffering already counts as playing, so the user can stop a demo that has
    // not yet made a sound.
    EXPECT_TRUE(screen.playPauseButton->isPlaying());

    // Another screen takes the audio: the demo pauses, and comes back with the application.
    foundation::NotificationCenter::defaultCenter().post(kDVScreenWillChange);
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusStopped);
    foundation::NotificationCenter::defaultCenter().post(
        std::string(ui::kApplicationWillEnterForegroundNotification));
    // The status from before the interruption is restored, so a demo that was buffering buffers
    // again without a tap.
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusBuffering);
    // The first toggle stops the resumed demo and the second starts it. The count goes from 1 to
    // 2, so neither the resume nor the stop posted anything.
    details->togglePlayPause();
    details->togglePlayPause();
    EXPECT_EQ(willPrehear, 2) << "only a start from stopped posts";

    details->enablePlayback(false);
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusStopped);
    EXPECT_FALSE(screen.playPauseButton->isPlaying());

    // Changing tracks works while playback is disabled. Index 1 gives the name "Track 1" but the
    // position 02/05, since names count from 0 and positions from 1.
    details->nextTrack();
    EXPECT_EQ(screen.trackNumberLabel->text(), "02/05");
    EXPECT_EQ(screen.prehearTrackLabel->text(), "Track 1");
    EXPECT_TRUE(screen.previousButton->isEnabled());
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    server.releaseArchives();
}

namespace {

// A stream that plays at once and ends when the test says so.
class EndingStream : public media::StreamPlayer
{
public:
    // The observer is kept in a public member so that the test can fire the callbacks a real
    // stream would send, at the moment it chooses.
    explicit EndingStream(Observer observer) : observer(std::move(observer)) {}
    void play() override { m_rate = 1; }
    void pause() override { m_rate = 0; }
    void seekToZero() override {}
    float rate() const override { return m_rate; }
    double currentTime() const override { return 0; }
    double duration() const override { return 10; }
    bool hasError() const override { return false; }
    // These fixed answers describe a stream that is always ready, so no network or timing takes
    // part in the test.
    bool isPlaybackBufferEmpty() const override { return false; }
    bool isPlaybackLikelyToKeepUp() const override { return true; }

    Observer observer;

private:
    float m_rate = 0;
};

} // namespace

// The end of a demo track counts as the screen going away: the demo's status is saved (playing) and the
// player paused; the player then goes on with the next track.
TEST_F(PlaybackTest, TheEndOfATrackSavesTheStatusAndTheNextTrackPlays)
{
    // These pointers do not own the streams; the player does. They are used while the player keeps
    // the stream alive, and back() is the one made last.
    std::vector<EndingStream*> streams;
    auto player = std::make_unique<DVPrehearItemsPlayer>(
        std::make_shared<DVNetworkMonitor>([] { return net::NetworkStatus::ReachableViaWiFi; }),
        [&streams](const std::string&, media::StreamPlayer::Observer observer) {
            auto stream = std::make_unique<EndingStream>(std::move(observer));
            streams.push_back(stream.get());
            return stream;
        });
    const auto details = open(packWithDemos(3), std::move(player));
    details->enablePlayback(true);
    details->togglePlayPause();
    ASSERT_EQ(streams.size(), 1u);
    // Reports that enough is buffered, which moves the player from buffering to playing without a
    // real stream.
    streams.back()->observer.likelyToKeepUpChanged();
    ASSERT_EQ(details->player()->status(), DVPrehearPlayerStatusPlaying);
    // Nothing has been saved so far. This makes the later check meaningful, because the saved
    // status must change from stopped to playing.
    EXPECT_EQ(details->savedStatus(), DVPrehearPlayerStatusStopped);

    int ends = 0;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVPrehearItemsPlayer::kItemDidPlayToEndNotification,
        [&](const foundation::Notification&) { ++ends; });
    // The checks follow without a turn of the main loop, so the notification, the saving and the
    // move to the next track must all happen within this call.
    streams.back()->observer.didPlayToEnd();
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(details->savedStatus(), DVPrehearPlayerStatusPlaying) << "saved as the screen going away";
    EXPECT_EQ(details->player()->currentItemIndex(), 1u);
    EXPECT_EQ(details->detailsView()->trackNumberLabel->text(), "02/03");
    // Checks only that the player is not stopped, as the next track may still be buffering. The
    // rate of 1 on the newest stream shows that it was told to play.
    EXPECT_NE(details->player()->status(), DVPrehearPlayerStatusStopped) << "the player goes on";
    EXPECT_EQ(streams.back()->rate(), 1.0f);
}

TEST_F(PlaybackTest, ADemoThatCannotStreamSaysSo)
{
    // Set before the demo starts, since the monitor reads this member when it is asked. The player
    // then refuses to start, raises a single alert and stays stopped.
    network = net::NetworkStatus::NotReachable;
    const auto details = open(packWithDemos(1), makePlayer());
    details->enablePlayback(true);
    details->togglePlayPause();
    ASSERT_EQ(alerts.raised.size(), 1u);
    EXPECT_EQ(alerts.raised[0].title, "Internet Connection");
    EXPECT_EQ(alerts.raised[0].message,
              "Cannot stream this demo at this time. Please check your Internet connection.");
    EXPECT_EQ(alerts.raised[0].button, "Dismiss");
    EXPECT_EQ(details->player()->status(), DVPrehearPlayerStatusStopped);
}

} // namespace
} // namespace storetest
