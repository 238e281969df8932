// The main menus in the program as it starts, on the tablet and a phone: what their rows do reaches the
// program through its own application shell. An export stops the song through the toolbar (Play goes off)
// and turns input monitoring off, the export screens lie over the root, which also presents the share
// sheet; the tablet's save dialog puts the project's name back in the toolbar; the phone's store row
// slides the application delegate's store in, and closing the menu takes it away again.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "ipad/Screens/DVRootViewController.h"
#include "iphone/Views/MenuView.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/ActivityViewController.h"
#include "tests/Common/Main/Program.h"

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

} // namespace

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
