// The phone's main menu on the headless host: every action locks the list until its finish handler has
// run (a page once it has slid in, the store alert at once), a tap while the menu is in no window does
// nothing, and the missing-pack flag goes up only with the question: a notice without titles leaves the
// project open free to close the menu, a second notice while the question is up asks nothing more, and
// "Dismiss" lets the browser and the menu close.
#include "iphone/Views/MenuView.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

namespace menuviewtest {

class MenuViewTest : public testing::Test, public MenuViewDelegate
{
protected:
    MenuViewTest()
    {
        foundation::markMainThread();
        DVMenuPagesState::shared().reset();
        ExpansionManager::Services services;
        services.networkStatus = [] { return net::NetworkStatus::NotReachable; };
        manager = std::make_unique<ExpansionManager>(std::move(services));
        DVStoreServices::shared().manager = manager.get();
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        shell.root = root.get();
        menu = ui::make<MenuView>(shell);
        menu->delegate = this;
        menu->view().setFrame({0, 44, root->view().bounds().width(), root->view().bounds().height() - 94});
        root->view().addSubview(menu->viewRef());
        DVDialogManager::Environment env;
        env.rootView = [this] { return &root->view(); };
        env.overlay = &overlay;
        env.isPad = false;
        dialogs = std::make_unique<DVDialogManager>(env);
        host.runUntilIdle();
    }
    ~MenuViewTest() override
    {
        dialogs->hideAllDialogs();
        host.flushAnimations();
        dialogs.reset();
        menu.reset();
        host.setRoot(nullptr);
        DVStoreServices::shared().manager = nullptr;
        // The catalogue a test gave is cached: the next test starts without one.
        manager->storeKit().removeCache();
        manager.reset();
        DVMenuPagesState::shared().reset();
        destroySessionMgr();
    }

    void menuViewShouldClose() override { ++closes; }
    bool isDrumvale1InTheAppStore() override { return false; }

    void tapItem(int item) { host.tap(menu->list().rows()[std::size_t(item)].title); }
    DVAlertView* alert() { return DVAlertView::alertShowing(dialogs->currentView()); }
    void postMissing(foundation::Value titles)
    {
        foundation::Dictionary info;
        info.set(std::string(DVMissingExpansionRecorder::kMissingIDsKey),
                 foundation::Value(foundation::Array{"com.a"}));
        foundation::NotificationCenter::defaultCenter().post(
            std::string(DVMissingExpansionRecorder::kNotification), nullptr, std::move(titles), info);
    }

    ui::test::HeadlessHost host{ui::DeviceProfile::named("iphone6")};
    SessionMgr& session = createSessionMgr();
    dvtest::TestAppShell shell{session};
    std::unique_ptr<ExpansionManager> manager;
    ui::Ref<ui::ViewController> root = ui::make<ui::ViewController>();
    ui::Ref<MenuView> menu;
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    std::unique_ptr<DVDialogManager> dialogs;
    int closes = 0;
};

TEST_F(MenuViewTest, EachActionLocksTheListUntilItsFinishHandlerRan)
{
    struct Case
    {
        int item;
        bool slides; // a page that unlocks once it is in place
        DVMenuPage page;
        bool plansAhead; // a heavy page: the sequencer plans further ahead first
    };
    const Case cases[] = {
        {DVMainMenuItemAbout, true, DVMenuPageAbout, false},
        {DVMainMenuItemHelp, true, DVMenuPageHelp, false},
        {DVMainMenuItemFeatures, true, DVMenuPageNewFeatures, true},
        {DVMainMenuItemOpen, true, DVMenuPageLoadProject, false},
        // No catalogue: the alert, and the list free at once.
        {DVMainMenuItemStore, false, DVMenuPageNewFeatures, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        DVMenuPagesState::shared().lastMenuState = DVMenuPageNewFeatures;
        shell.midiStuffs.clear();
        tapItem(c.item);
        EXPECT_EQ(shell.midiStuffs, c.plansAhead
                                        ? std::vector<kMIDIBufferStuffEvent>{kMIDIBufferStuffEventHeavy}
                                        : std::vector<kMIDIBufferStuffEvent>{});
        EXPECT_EQ(menu->tableView().isUserInteractionEnabled(), !c.slides);
        host.flushAnimations();
        EXPECT_TRUE(menu->tableView().isUserInteractionEnabled());
        EXPECT_FALSE(menu->tableView().indexPathForSelectedRow());
        EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, c.page);
        if (c.slides) {
            const ui::View& page = *root->view().subviews().back();
            EXPECT_EQ(page.frame().x(), 0) << "slid in over the root";
            EXPECT_EQ(page.frame().width(), root->view().bounds().width());
            if (c.item == DVMainMenuItemAbout)
                host.renderPNG(uiprobe::fixturePath("iphone-main-menu-about.png"));
            menu->closeAllSubMenus();
            host.flushAnimations();
            EXPECT_NE(root->view().subviews().back().get(), &page) << "slid out and removed";
        } else {
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->title(), "Store Info");
            alert()->alertView()->clickOk();
            host.flushAnimations();
        }
    }
    EXPECT_EQ(shell.storeLoads, 0);
    host.renderPNG(uiprobe::fixturePath("iphone-main-menu.png"));
}

TEST_F(MenuViewTest, ATapWhileTheMenuIsInNoWindowDoesNothing)
{
    menu->view().removeFromSuperview();
    menu->list().didSelectRow(menu->tableView(), mainmenu::indexPathForMenuItem(DVMainMenuItemAbout));
    EXPECT_EQ(menu->about(), nullptr);
    EXPECT_TRUE(menu->tableView().isUserInteractionEnabled());
}

TEST_F(MenuViewTest, TheMissingPackFlagGoesUpOnlyWithTheQuestion)
{
    // Without titles no question is asked, and the project open closes the menu as usual.
    postMissing(foundation::Value("not a list"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(menu->isLoadingProjectErrorOccurs());
    EXPECT_EQ(menu->missingProductIDs(), (std::vector<std::string>{"com.a"}));
    menu->projectBrowserDidOpenProject();
    EXPECT_EQ(closes, 1);

    // With titles: the question, the flag, and the open keeps browser and menu.
    tapItem(DVMainMenuItemOpen);
    host.flushAnimations();
    postMissing(foundation::Value(foundation::Array{"Drums", "Bass", "Keys Library"}));
    host.flushAnimations();
    DVAlertView* a = alert();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->message().find("Drums, Bass, and Keys "), std::string::npos) << a->message();
    EXPECT_TRUE(menu->isLoadingProjectErrorOccurs());
    menu->projectBrowserDidOpenProject();
    EXPECT_EQ(closes, 1);
    EXPECT_NE(menu->projectBrowser(), nullptr);

    // A second notice while the question is up asks nothing more.
    postMissing(foundation::Value(foundation::Array{"Other"}));
    host.flushAnimations();
    EXPECT_EQ(dialogs->dialogCount(), 1u);

    // "Dismiss": the flag goes and the browser and the menu close.
    a->alertView()->clickCancel();
    host.flushAnimations();
    EXPECT_FALSE(menu->isLoadingProjectErrorOccurs());
    EXPECT_EQ(menu->projectBrowser(), nullptr);
    EXPECT_EQ(closes, 2);
}

// An audio export: a cancelled share keeps the dialog and the menu; a finished one closes the dialog, the
// sub-screens and, once the workflow's call has returned, the menu.
TEST_F(MenuViewTest, ACancelledShareKeepsTheExportAFinishedOneClosesTheMenu)
{
    tapItem(DVMainMenuItemExportAudio);
    host.flushAnimations();
    ASSERT_NE(menu->exportAudio(), nullptr);
    EXPECT_TRUE(menu->tableView().isUserInteractionEnabled());
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageExportAudio);
    ASSERT_NE(menu->exportWorkflow(), nullptr);
    EXPECT_EQ(menu->exportWorkflow()->delegate, menu.get());

    menu->exitExportWorkflow(true);
    host.runUntilIdle();
    EXPECT_NE(menu->exportAudio(), nullptr);
    EXPECT_EQ(closes, 0);

    menu->exitExportWorkflow(false);
    EXPECT_EQ(menu->exportAudio(), nullptr);
    EXPECT_EQ(closes, 0) << "not inside the workflow's call";
    host.runUntilIdle();
    EXPECT_EQ(closes, 1);
    host.flushAnimations();
}

// "Download": the browser goes, the store opens and the missing packs are requested; the list is free.
TEST_F(MenuViewTest, DownloadOpensTheStoreAndRequestsThePacks)
{
    std::vector<std::string> requested;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVExpansionDownloadMissing, [&](const foundation::Notification& n) {
            for (const auto& v : *n.object.getArray()) requested.push_back(*v.getString());
        });
    manager->storeKit().updateStoreKitDataWithArray(
        foundation::Array{foundation::Value(foundation::Dictionary{})});
    tapItem(DVMainMenuItemOpen);
    host.flushAnimations();
    postMissing(foundation::Value(foundation::Array{"Drums"}));
    host.flushAnimations();
    ASSERT_NE(alert(), nullptr);
    alert()->alertView()->clickOk();
    host.flushAnimations();
    EXPECT_EQ(menu->projectBrowser(), nullptr);
    EXPECT_EQ(shell.storeLoads, 1);
    EXPECT_EQ(requested, (std::vector<std::string>{"com.a"}));
    EXPECT_EQ(DVMenuPagesState::shared().lastMenuState, DVMenuPageStore);
    EXPECT_TRUE(menu->tableView().isUserInteractionEnabled());
    EXPECT_EQ(closes, 0);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace menuviewtest
