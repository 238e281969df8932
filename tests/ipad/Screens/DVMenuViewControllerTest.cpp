// The tablet's main menu on the headless host, made and shown by the tablet root that owns it over a test
// application shell: it plans the sequencer ahead before its heavy pages, opens the last page, page rows stay
// selected and refuse a second tap while dialog rows let go at once, a tap while the root shows another
// screen does nothing, the store without a catalogue says why by the online status, a project's missing packs
// are asked about once (the project open then keeps the menu), "Download" opens the store and requests the
// packs, "Dismiss" closes the menu, and the share sheet's anchor is the export row moved left by 100 points.
#include "ipad/Screens/DVMenuViewController.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMainMenuTableData.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

namespace dvmenuviewcontrollertest {

class DVMenuViewControllerTest : public testing::Test
{
protected:
    explicit DVMenuViewControllerTest(net::NetworkStatus network = net::NetworkStatus::NotReachable)
    {
        foundation::markMainThread();
        DVMenuPagesState::shared().reset();
        ExpansionManager::Services services;
        services.networkStatus = [network] { return network; };
        manager = std::make_unique<ExpansionManager>(std::move(services));
        DVStoreServices::shared().manager = manager.get();
        root = ui::make<DVRootViewController>(session, shell, nullptr);
        shell.root = root.get();
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        DVDialogManager::Environment env;
        env.rootView = [this] { return &root->view(); };
        env.overlay = &overlay;
        dialogs = std::make_unique<DVDialogManager>(env);
        host.runUntilIdle();
        root->moveToScreen(DVScreenMenu);
        host.flushAnimations();
        menu = root->menuView();
    }
    ~DVMenuViewControllerTest() override
    {
        dialogs->hideAllDialogs();
        host.flushAnimations();
        dialogs.reset();
        host.setRoot(nullptr);
        menu = nullptr;
        shell.root = nullptr;
        root.reset();
        DVStoreServices::shared().manager = nullptr;
        // The catalogue a test gave is cached: the next test starts without one.
        manager->storeKit().removeCache();
        manager.reset();
        DVMenuPagesState::shared().reset();
        destroySessionMgr();
    }

    DVMenuLeftViewController& list() { return menu->leftView(); }
    ui::TableView& table() { return list().tableView(); }
    bool selected(int item) const
    {
        const auto rows = menu->leftView().tableView().indexPathsForSelectedRows();
        return std::find(rows.begin(), rows.end(), mainmenu::indexPathForMenuItem(item)) != rows.end();
    }
    void tapItem(int item) { host.tap(list().list().rows()[std::size_t(item)].title); }
    DVAlertView* alert() { return DVAlertView::alertShowing(dialogs->currentView()); }
    void postMissing(std::vector<std::string> titles, std::vector<std::string> ids)
    {
        foundation::Array t, i;
        for (auto& s : titles) t.push_back(foundation::Value(s));
        for (auto& s : ids) i.push_back(foundation::Value(s));
        foundation::Dictionary info;
        info.set(std::string(DVMissingExpansionRecorder::kMissingIDsKey), foundation::Value(std::move(i)));
        foundation::NotificationCenter::defaultCenter().post(
            std::string(DVMissingExpansionRecorder::kNotification), nullptr, foundation::Value(std::move(t)),
            info);
    }
    // A catalogue from the server, so the store opens.
    void giveCatalogue()
    {
        manager->storeKit().updateStoreKitDataWithArray(
            foundation::Array{foundation::Value(foundation::Dictionary{})});
    }

    ui::test::HeadlessHost host{ui::DeviceProfile::named("ipad")};
    SessionMgr& session = createSessionMgr();
    dvtest::TestAppShell shell{session};
    std::unique_ptr<ExpansionManager> manager;
    ui::Ref<DVRootViewController> root;
    DVMenuViewController* menu = nullptr;
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    std::unique_ptr<DVDialogManager> dialogs;
};

TEST_F(DVMenuViewControllerTest, PageRowsStaySelectedDialogRowsLetGoAndTapsWhileHiddenDoNothing)
{
    // At start-up the new-features page opens, after the sequencer was planned ahead, and its row is
    // selected and refuses touches.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(shell.midiStuffs, std::vector<kMIDIBufferStuffEvent>{kMIDIBufferStuffEventHeavy});
    ASSERT_NE(list().newFeatures(), nullptr);
    EXPECT_EQ(menu->rightView().view().subviews().back().get(), &list().newFeatures()->view());
    EXPECT_TRUE(selected(DVMainMenuItemFeatures));
    EXPECT_FALSE(table()
                     .cellForRow(mainmenu::indexPathForMenuItem(DVMainMenuItemFeatures))
                     ->isUserInteractionEnabled());
    EXPECT_EQ(menu->leftView().view().frame().width() + DVMenuRightViewController::kWidth, 944);
    EXPECT_EQ(menu->rightView().view().frame().x(), DVMenuLeftViewController::kWidth);

    tapItem(DVMainMenuItemHelp);
    ASSERT_NE(list().help(), nullptr);
    EXPECT_EQ(menu->rightView().view().subviews().back().get(), &list().help()->view());
    EXPECT_TRUE(selected(DVMainMenuItemHelp));
    EXPECT_FALSE(selected(DVMainMenuItemFeatures));
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageHelp);
    EXPECT_TRUE(table()
                    .cellForRow(mainmenu::indexPathForMenuItem(DVMainMenuItemFeatures))
                    ->isUserInteractionEnabled());

    // A dialog row: the save dialog opens, the transport stops, the row lets go; once the dialog is
    // cancelled the page's row is selected again.
    tapItem(DVMainMenuItemSave);
    host.flushAnimations();
    EXPECT_EQ(shell.stops, 1);
    EXPECT_EQ(dialogs->dialogCount(), 1u);
    EXPECT_FALSE(selected(DVMainMenuItemSave));
    dialogs->hideAllDialogs();
    host.flushAnimations();
    list().saveProjectDidCancel();
    EXPECT_EQ(shell.titleRefreshes, 1) << "the toolbar shows the name the project has now";
    EXPECT_TRUE(selected(DVMainMenuItemHelp));
    EXPECT_EQ(table().indexPathsForSelectedRows().size(), 1u);

    // While the root shows the performance screen, a tap does nothing.
    shell.screen = DVScreenPerformance;
    const DVHelpViewController* help = list().help();
    tapItem(DVMainMenuItemAbout);
    EXPECT_EQ(list().about(), nullptr);
    EXPECT_EQ(list().help(), help);
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageHelp);
    EXPECT_TRUE(selected(DVMainMenuItemHelp));
    EXPECT_FALSE(selected(DVMainMenuItemAbout));

    // The next menu opens the last page again, with its row selected.
    shell.screen = DVScreenMenu;
    auto again = ui::make<DVMenuViewController>(root.get());
    again->view();
    EXPECT_NE(again->leftView().help(), nullptr);
    EXPECT_EQ(again->leftView().tableView().indexPathForSelectedRow(),
              mainmenu::indexPathForMenuItem(DVMainMenuItemHelp));

    host.renderPNG(uiprobe::fixturePath("ipad-main-menu.png"));
}

class DVMenuStoreTest : public DVMenuViewControllerTest,
                        public testing::WithParamInterface<net::NetworkStatus>
{
protected:
    DVMenuStoreTest() : DVMenuViewControllerTest(GetParam()) {}
};

TEST_P(DVMenuStoreTest, StoreWithoutACatalogueSaysWhyByTheOnlineStatus)
{
    tapItem(DVMainMenuItemStore);
    host.flushAnimations();
    DVAlertView* a = alert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title(), "Store Info");
    EXPECT_EQ(a->message(), GetParam() == net::NetworkStatus::NotReachable
                                ? "Could not load products. You need an internet connection to load data."
                                : "No products available at the moment. Please try again later.");
    EXPECT_FALSE(selected(DVMainMenuItemStore));
    EXPECT_TRUE(selected(DVMainMenuItemFeatures));
    EXPECT_EQ(list().expansionStoreView(), nullptr);
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageNewFeatures);
    a->alertView()->clickOk();
    host.flushAnimations();
}

INSTANTIATE_TEST_SUITE_P(OnlineStatus, DVMenuStoreTest,
                         testing::Values(net::NetworkStatus::NotReachable,
                                         net::NetworkStatus::ReachableViaWiFi,
                                         net::NetworkStatus::ReachableViaWWAN));

TEST_F(DVMenuViewControllerTest, MissingPacksAreAskedOnceDownloadOpensTheStoreAndRequestsThem)
{
    std::vector<std::string> requested;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVExpansionDownloadMissing, [&](const foundation::Notification& n) {
            for (const auto& v : *n.object.getArray()) requested.push_back(*v.getString());
        });
    giveCatalogue();
    postMissing({"Drums Library", "Bass"}, {"com.a", "com.b"});
    host.flushAnimations();
    DVAlertView* a = alert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title(), "Missing Expansion Packs");
    EXPECT_EQ(a->tag(), 200);
    EXPECT_NE(a->message().find("Drums , and Bass"), std::string::npos) << a->message();
    EXPECT_TRUE(list().needsShowExpansion());

    // A second notice while the question is pending asks nothing more.
    postMissing({"Keys"}, {"com.c"});
    host.flushAnimations();
    EXPECT_EQ(dialogs->dialogCount(), 1u);
    EXPECT_EQ(list().missingProductIDs(), (std::vector<std::string>{"com.a", "com.b"}));

    // The project open that raised it keeps the menu.
    list().projectBrowserDidOpenProject();
    EXPECT_EQ(root->currentScreen(), DVScreenMenu);
    EXPECT_FALSE(list().needsShowExpansion());

    a->alertView()->clickOk();
    host.flushAnimations();
    EXPECT_EQ(requested, (std::vector<std::string>{"com.a", "com.b"}));
    ASSERT_NE(list().expansionStoreView(), nullptr);
    EXPECT_EQ(menu->rightView().view().subviews().back().get(), &list().expansionStoreView()->view());
    EXPECT_TRUE(selected(DVMainMenuItemStore));
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageStore);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

// A list of packs longer than the screen holds is not put in the question: the box would grow past the
// screen. The packs are named as "missing Expansion Packs" instead, in a box that fits.
TEST_F(DVMenuViewControllerTest, AListOfPacksTooLongForTheBoxIsNamedShortly)
{
    giveCatalogue();
    std::vector<std::string> titles, ids;
    for (int i = 0; i < 120; ++i) {
        titles.push_back("Expansion Pack Number " + std::to_string(i));
        ids.push_back("com.p" + std::to_string(i));
    }
    postMissing(titles, ids);
    host.flushAnimations();
    DVAlertView* a = alert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->message(), mainmenu::missingPacksMessage(mainmenu::kMissingPacksStandIn));
    const ui::View& box = a->alertView()->view();
    EXPECT_LE(box.frame().height(), host.window().bounds().height());
    EXPECT_FALSE(a->alertView()->box()->messageLabel().textWillTruncate()) << "the short text fits whole";
    EXPECT_EQ(list().missingProductIDs(), ids) << "the download still asks for every pack";
    a->alertView()->clickCancel();
    host.flushAnimations();
}

TEST_F(DVMenuViewControllerTest, DismissClosesTheMenuAndAnArrayOfNoTitlesAsksNothing)
{
    // No titles: the ids are kept, nothing is asked.
    foundation::Dictionary info;
    info.set(std::string(DVMissingExpansionRecorder::kMissingIDsKey),
             foundation::Value(foundation::Array{"com.x"}));
    foundation::NotificationCenter::defaultCenter().post(
        std::string(DVMissingExpansionRecorder::kNotification), nullptr, foundation::Value("not a list"),
        info);
    EXPECT_EQ(dialogs->dialogCount(), 0u);
    EXPECT_EQ(list().missingProductIDs(), (std::vector<std::string>{"com.x"}));
    EXPECT_FALSE(list().needsShowExpansion());

    postMissing({"Drums"}, {"com.a"});
    host.flushAnimations();
    ASSERT_NE(alert(), nullptr);
    alert()->alertView()->clickCancel();
    host.flushAnimations();
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
}

TEST_F(DVMenuViewControllerTest, TheShareSheetPointsLeftAtTheExportRowMovedBy100)
{
    const ui::Rect t = table().frame();
    for (int item : {DVMainMenuItemExportAudio, DVMainMenuItemExportProject}) {
        const ui::Rect row = table().rectForRow(mainmenu::indexPathForMenuItem(item));
        const auto r = item == DVMainMenuItemExportAudio ? list().getExportWorkflowShareSheetRectAudio()
                                                         : list().getExportWorkflowShareSheetRectProject();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, (ui::Rect{row.x() + t.x() - 100, row.y() + t.y(), row.width(), row.height()}));
    }
}

// The new-features row counts the undiscovered features and follows their changes.
TEST_F(DVMenuViewControllerTest, TheNewFeaturesBadgeFollowsDiscovery)
{
    DVMainMenuCell* cell = list().list().cellForItem(DVMainMenuItemFeatures);
    ASSERT_NE(cell, nullptr);
    const auto undiscovered = std::int32_t(DVFeatureManager::instance().undiscoveredFeatures().size());
    EXPECT_EQ(cell->notificonView().numberOfItems(), undiscovered);
    cell->setNotificationCount(undiscovered + 5);
    foundation::NotificationCenter::defaultCenter().post(kDVNewFeatureDiscoveryChanged);
    EXPECT_EQ(cell->notificonView().numberOfItems(), undiscovered);
}

} // namespace dvmenuviewcontrollertest
