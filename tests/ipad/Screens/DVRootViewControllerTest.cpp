// The tablet root: the busy overlay covers everything at once and takes every touch, its spinner comes
// only when the lock lasts half a second, unlocking removes both; the title follows loads and unloads,
// each of which tells the screens that the reload finished.
#include "ipad/Screens/DVRootViewController.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

namespace {

class DVRootViewControllerTest : public testing::Test
{
protected:
    DVRootViewControllerTest()
    {
        foundation::markMainThread();
        root = ui::make<DVRootViewController>(session, shell, content);
        shell.root = root.get();
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        host.runUntilIdle();
    }
    ~DVRootViewControllerTest() override
    {
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }

    ui::test::HeadlessHost host;
    SessionMgr& session = createSessionMgr();
    ui::Ref<ui::ViewController> content = ui::make<ui::ViewController>();
    dvtest::TestAppShell shell{session};
    ui::Ref<DVRootViewController> root;
    std::string& name = shell.name;
};

} // namespace

TEST_F(DVRootViewControllerTest, BusyOverlayAtOnceSpinnerAfterHalfASecond)
{
    int taps = 0;
    const auto button = ui::make<ui::Button>(ui::Rect{10, 10, 100, 40});
    button->addTarget([&](ui::Control&, const ui::Event*) { ++taps; }, ui::kTouchUpInside);
    content->view().addSubview(button);

    root->setIsAppLocked(true);
    ASSERT_NE(root->busyOverlay(), nullptr);
    EXPECT_EQ(root->busyOverlay()->superview(), &root->view());
    EXPECT_EQ(root->busyOverlay()->frame(), root->view().bounds());
    EXPECT_EQ(root->busySpinner(), nullptr);
    host.advance(0.4);
    EXPECT_EQ(root->busySpinner(), nullptr);
    // Locking again while locked neither adds an overlay nor restarts the spinner's delay.
    const ui::View* overlay = root->busyOverlay();
    root->setIsAppLocked(true);
    EXPECT_EQ(root->busyOverlay(), overlay);
    host.advance(0.15);
    ASSERT_NE(root->busySpinner(), nullptr);
    EXPECT_TRUE(root->busySpinner()->isAnimating());
    host.tap(*button, true);
    EXPECT_EQ(taps, 0) << "the overlay takes the touches";

    root->setIsAppLocked(false);
    EXPECT_EQ(root->busyOverlay(), nullptr);
    EXPECT_EQ(root->busySpinner(), nullptr);
    host.tap(*button);
    EXPECT_EQ(taps, 1);

    // A short lock never shows the spinner.
    root->setIsAppLocked(true);
    host.advance(0.2);
    root->setIsAppLocked(false);
    host.advance(1);
    EXPECT_EQ(root->busySpinner(), nullptr);
}

TEST_F(DVRootViewControllerTest, TitleFollowsLoadsAndUnloads)
{
    int finished = 0;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVReloadProjectDidFinish, [&](const foundation::Notification&) { ++finished; });
    EXPECT_EQ(root->projectTitle(), "Untitled");
    name = "Groove";
    root->processLoadingNewProject();
    EXPECT_EQ(root->projectTitle(), "Groove");
    EXPECT_EQ(finished, 1);
    root->processUnloadingProject();
    EXPECT_EQ(root->projectTitle(), "Untitled");
    EXPECT_EQ(finished, 2);
    name.clear();
    root->refreshProjectTitle();
    EXPECT_EQ(root->projectTitle(), "Untitled");
    // A save dialog cancelled after the project was renamed elsewhere shows the name as it is now.
    name = "Renamed Meanwhile";
    root->topToolbarView().saveProjectDidCancel();
    EXPECT_EQ(root->projectTitle(), "Renamed Meanwhile");
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}
