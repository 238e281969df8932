// The tablet root with the real session, the tablet dispatcher and a content root of the test's own: the
// menu button slides the menu in, Open shows the project browser in the content panel, a factory project
// tapped there loads, and the performance screen returns with the menu gone.
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "ipad/Screens/DVRootViewController.h"
#include "tests/Common/Views/Projects/ProjectsStage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

namespace dvmenuendtoendtest {

using projectstest::ProjectsStage;

TEST(DVMenuEndToEnd, TheMenuOpensAFactoryProjectAndThePerformanceScreenReturns)
{
    ProjectsStage stage("ipad");
    // A factory project of three bars, and a user project of one bar loaded.
    const std::string seed = stage.saveUserProject("Seed", 3);
    const std::string factory = "Drumvale 2 Library/Projects/Factory Groove.dvlprj";
    std::filesystem::create_directories(ProjectsStage::userFile(factory).parent_path());
    std::filesystem::copy_file(ProjectsStage::userFile(seed), ProjectsStage::userFile(factory));
    ProjectParser().updateFactoryData();
    stage.saveUserProject("Current", 1);
    DVMenuPagesState::shared().reset();

    dvtest::TestAppShell& shell = *stage.shell;
    auto root = ui::make<DVRootViewController>(*stage.session, shell, nullptr);
    shell.root = root.get();
    root->view().setFrame(stage.host.window().bounds());
    stage.show(root);

    stage.host.tap(root->leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
    stage.host.flushAnimations();
    ASSERT_EQ(root->currentScreen(), DVScreenMenu);
    DVMenuViewController* menu = root->menuView();
    ASSERT_NE(menu, nullptr);

    stage.host.tap("MenuMainOpenText");
    stage.host.flushAnimations();
    DVProjectBrowserViewController* browser = menu->leftView().projectBrowser();
    ASSERT_NE(browser, nullptr);
    // It opens on the loaded project's side, the user's: the factory's is a tap away.
    DVPlainCheckedCell* row = stage.factoryRow(*browser, "Factory Groove");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(stage.host.renderPNG(uiprobe::fixturePath("ipad-main-menu-open.png")));
    stage.loadRow(*row);

    EXPECT_EQ(stage.loadedBars(), 3) << "the factory project loaded";
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
    EXPECT_EQ(root->menuView(), nullptr) << "the menu slid away and was released";
    stage.host.setRoot(nullptr);
    stage.root = ui::make<ui::ViewController>();
}

} // namespace dvmenuendtoendtest
