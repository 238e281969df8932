// The phone root with the real session, the dispatcher and a content root of the test's own: the menu
// button shows the menu panel, Open slides the project browser in over the root, a factory project tapped
// there loads, and the browser and the menu close over the performance screen.
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/Application.h"
#include "tests/Common/Views/Projects/ProjectsStage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

namespace menuendtoendtest {

using projectstest::ProjectsStage;

// The application's root view, through which the toolbar's buttons check that they are not covered.
struct App : ui::ApplicationDelegate
{
    RootViewController* root = nullptr;
    ui::Window* window() const override { return nullptr; }
    ui::View* phoneRootView() const override { return root ? &root->rootView() : nullptr; }
};

TEST(MenuEndToEnd, TheMenuOpensAFactoryProjectAndClosesOverThePerformanceScreen)
{
    ProjectsStage stage("iphone6");
    const std::string seed = stage.saveUserProject("Seed", 3);
    const std::string factory = "Drumvale 2 Library/Projects/Factory Groove.dvlprj";
    std::filesystem::create_directories(ProjectsStage::userFile(factory).parent_path());
    std::filesystem::copy_file(ProjectsStage::userFile(seed), ProjectsStage::userFile(factory));
    ProjectParser().updateFactoryData();
    stage.saveUserProject("Current", 1);
    DVMenuPagesState::shared().reset();

    dvtest::TestAppShell& shell = *stage.shell;
    auto root = ui::make<RootViewController>(*stage.session, shell, nullptr, [] { return false; });
    shell.root = root.get();
    root->view().setFrame(stage.host.window().bounds());
    stage.show(root);
    App app;
    app.root = root.get();
    ui::Application::shared().setDelegate(&app);

    stage.host.tap(root->topToolbar().menuButton());
    stage.host.flushAnimations();
    MenuView* menu = root->menuView();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(root->overlayView().isHidden());

    stage.host.tap("MenuMainOpenText");
    stage.host.flushAnimations();
    DVProjectBrowserViewController* browser = menu->projectBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->view().superview(), &root->rootView());
    EXPECT_TRUE(menu->tableView().isUserInteractionEnabled()) << "the finish handler ran";
    DVPlainCheckedCell* row = stage.factoryRow(*browser, "Factory Groove");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(stage.host.renderPNG(uiprobe::fixturePath("iphone-main-menu-open.png")));
    stage.loadRow(*row);

    EXPECT_EQ(stage.loadedBars(), 3) << "the factory project loaded";
    EXPECT_EQ(root->menuView(), nullptr) << "the menu closed and was dropped";
    EXPECT_TRUE(root->overlayView().isHidden());
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
    ui::Application::shared().setDelegate(nullptr);
    stage.host.setRoot(nullptr);
    stage.root = ui::make<ui::ViewController>();
}

} // namespace menuendtoendtest
