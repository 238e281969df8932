// The main menus in the program as it starts, on the tablet and a phone: what their rows do reaches the
// program through its own application shell. An export stops the song through the toolbar (Play goes off)
// and turns input monitoring off, the export screens lie over the root, which also presents the share
// sheet; SoundCloud chosen there without a configured login ends the share with an alert saying why; the
// tablet's save dialog puts the project's name back in the toolbar; the phone's store row slides the
// application delegate's store in, and closing the menu takes it away again.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Export/DVExportActivities.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "ipad/Screens/DVRootViewController.h"
#include "iphone/Views/MenuView.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/ActivityViewController.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/UiProbe.h"

#include <chrono>
#include <thread>

namespace {

using dvtest::Program;

DVMainMenuController& openMenu(Program& p)
{
    if (AppDelegatePad* pad = p.pad()) {
        DVRootViewController& root = *pad->rootViewController();
        p.host.tap(root.leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        p.host.flushAnimations();
        EXPECT_EQ(root.currentScreen(), DVScreenMenu);
        return root.menuView()->leftView();
    }
    RootViewController& root = *p.phone()->rootViewController();
    p.host.tap(root.topToolbar().menuButton());
    p.host.flushAnimations();
    MenuView* menu = root.menuView();
    EXPECT_NE(menu, nullptr);
    return *menu;
}

bool playShown(Program& p)
{
    if (AppDelegatePad* pad = p.pad())
        return pad->rootViewController()->topToolbarView().playButton()->isSelected();
    return p.phone()->rootViewController()->topToolbar().playButton().isSelected();
}

void expectExportStopsTheSongAndLiesOverTheRoot(const char* profile)
{
    Program p(profile);
    ASSERT_TRUE(p.ready);
    DVMainMenuController& menu = openMenu(p);
    p.delegate->shell().startPlaying();
    p.settle();
    ASSERT_TRUE(p.session.IsPlaying());
    ASSERT_TRUE(playShown(p));
    p.delegate->isMonitorOn = true;

    p.host.tap(menu.list().rows()[DVMainMenuItemExportAudio].title);
    p.host.flushAnimations();
    p.settle();
    ASSERT_NE(menu.exportAudio(), nullptr);
    EXPECT_FALSE(p.session.IsPlaying());
    EXPECT_FALSE(playShown(p)) << "stopped through the toolbar";
    EXPECT_FALSE(p.delegate->isMonitorOn);

    ui::ViewController& root = p.delegate->shell().rootController();
    EXPECT_EQ(menu.getExportWorkflowSuperView(), &root.view());
    auto sheet = ui::make<ui::ActivityViewController>(std::vector<std::string>{"take.wav"},
                                                      std::vector<ui::Ref<ui::Activity>>{});
    menu.exportWorkflowShowShareSheet(sheet, {});
    EXPECT_EQ(root.presentedViewController(), sheet.get()) << "the root presents the share sheet";
    root.dismiss(false);
    p.host.flushAnimations();
}

// Export Audio, Share, then SoundCloud in the share sheet, as the user goes, with the program online and no
// SoundCloud login configured (as it is built). The SoundCloud screen cannot start a login and closes while
// it loads: the menu neither shows it nor holds it, the share ends as cancelled (its sheet would cover the
// alert), an alert says why, and the program runs on.
void expectSoundCloudWithoutALoginSaysWhy(const char* profile)
{
    Program p(profile);
    ASSERT_TRUE(p.ready);
    foundation::UserDefaults::standard().removeObjectForKey(SoundCloudWebManager::kClientIDDefaultsKey);
    ASSERT_FALSE(SoundCloudWebManager::sharedSC().isLoggedIn());
    DVMainMenuController& menu = openMenu(p);
    menu.setNetworkStatusSource([] { return net::NetworkStatus::ReachableViaWiFi; });
    ASSERT_TRUE(menu.isOnline());

    p.host.tap(menu.list().rows()[DVMainMenuItemExportAudio].title);
    p.host.flushAnimations();
    ASSERT_NE(menu.exportAudio(), nullptr);
    p.host.tap(dvtest::requireLabel(menu.exportAudio()->view(), "Share"));
    // The mixdown renders on a thread of its own; the share sheet follows it.
    ui::ViewController& root = p.delegate->shell().rootController();
    const auto sheetShown = [&] {
        return dynamic_cast<ui::ActivityViewController*>(root.presentedViewController());
    };
    ASSERT_TRUE(dvtest::spinUntil([&] { return sheetShown() != nullptr; },
                                  [&] {
                                      p.host.advance(0.02);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  }))
        << "no share sheet after the mixdown";
    p.host.flushAnimations();
    const auto sheet = std::static_pointer_cast<ui::ActivityViewController>(sheetShown()->shared_from_this());
    std::size_t soundCloud = sheet->shownActivities().size();
    for (std::size_t i = 0; i < sheet->shownActivities().size(); ++i)
        if (sheet->shownActivities()[i]->type() == DVSoundCloudAppActivity::kType) soundCloud = i;
    ASSERT_LT(soundCloud, sheet->shownActivities().size()) << "the sheet offers SoundCloud";

    p.host.tap(*sheet->buttonForActivity(soundCloud));
    p.host.flushAnimations();
    p.settle();
    EXPECT_EQ(menu.soundCloud(), nullptr) << "the screen that could not start is let go";
    EXPECT_EQ(root.presentedViewController(), nullptr) << "the share sheet has gone";
    DVDialogManager& dialogs = p.delegate->shell().dialogManager();
    const DVAlertView* alert = DVAlertView::alertShowing(dialogs.currentView());
    ASSERT_NE(alert, nullptr) << "an alert says why";
    EXPECT_EQ(alert->title(), mainmenu::kSoundCloudOfflineTitle);
    EXPECT_EQ(alert->message(), mainmenu::kSoundCloudNotConfiguredMessage);
    p.host.frame();
    EXPECT_TRUE(p.host.render()->writePng(
        uiprobe::fixturePath(std::string("program-soundcloud-not-configured-") + profile + ".png")));

    p.tap(*dialogs.currentView(), "Dismiss");
    p.settle();
    EXPECT_EQ(DVAlertView::alertShowing(dialogs.currentView()), nullptr);
    // The program runs on: the menu exports again.
    if (menu.exportAudio() == nullptr) {
        p.host.tap(menu.list().rows()[DVMainMenuItemExportAudio].title);
        p.host.flushAnimations();
    }
    EXPECT_NE(menu.exportAudio(), nullptr);
}

} // namespace

TEST(ProgramMenus, TabletSoundCloudWithoutALoginSaysWhyAndRunsOn)
{
    expectSoundCloudWithoutALoginSaysWhy("ipad");
}

TEST(ProgramMenus, PhoneSoundCloudWithoutALoginSaysWhyAndRunsOn)
{
    expectSoundCloudWithoutALoginSaysWhy("iphone6");
}

TEST(ProgramMenus, TabletExportStopsTheSongAndLiesOverTheRoot)
{
    expectExportStopsTheSongAndLiesOverTheRoot("ipad");
}

TEST(ProgramMenus, PhoneExportStopsTheSongAndLiesOverTheRoot)
{
    expectExportStopsTheSongAndLiesOverTheRoot("iphone6");
}

// The tablet's save dialog, cancelled or done, leaves the toolbar showing the project's name as it is now,
// and the menu answers the project browser's first-generation question with the root's own answer.
TEST(ProgramMenus, TabletSaveDialogRefreshesTheTitle)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready);
    DVRootViewController& root = *p.pad()->rootViewController();
    auto& list = static_cast<DVMenuLeftViewController&>(openMenu(p));
    p.host.tap(list.list().rows()[DVMainMenuItemSave].title);
    p.host.flushAnimations();
    ProjectInfo::get().setProjectName("Renamed Elsewhere");
    list.saveProjectDidCancel();
    EXPECT_EQ(root.topToolbarView().projectName().text(), "Renamed Elsewhere");
    EXPECT_EQ(list.isDrumvale1InTheAppStore(), root.isDrumvale1InTheAppStore());
}

// The phone's store row slides the application delegate's store in over the root; closing the menu takes
// it out again.
TEST(ProgramMenus, PhoneStoreRowOpensTheDelegatesStoreAndClosingTheMenuClosesIt)
{
    Program p("iphone6");
    ASSERT_TRUE(p.ready);
    AppDelegatePhone& phone = *p.phone();
    // A catalogue from the server, so the store opens.
    DVStoreServices::shared().expansionManager().storeKit().updateStoreKitDataWithArray(
        foundation::Array{foundation::Value(foundation::Dictionary{})});
    DVMainMenuController& menu = openMenu(p);
    p.host.tap(menu.list().rows()[DVMainMenuItemStore].title);
    p.host.flushAnimations();
    EXPECT_TRUE(phone.isInAppStore());
    ASSERT_NE(phone.storeController(), nullptr);
    EXPECT_EQ(phone.storeController()->view().superview(), &phone.rootViewController()->rootView());

    phone.rootViewController()->closeMenu();
    p.host.flushAnimations();
    EXPECT_FALSE(phone.isInAppStore());
    DVStoreServices::shared().expansionManager().storeKit().removeCache();
}
