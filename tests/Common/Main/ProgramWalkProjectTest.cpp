// Walks through the program's projects and kits from its own start-up on the tablet and the 375-point
// phone: Save As a new name from the menu, open another project and reopen the saved one from the project
// browser. Each step checks the session and what the top toolbar shows, and is drawn into a PNG.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "iphone/Views/MenuView.h"
#include "tests/Common/Main/Walk.h"

#include <gtest/gtest.h>

#include <string>

namespace programwalkprojecttest {

using dvtest::Program;
using dvtest::Walk;
using dvtest::WalkDevice;

namespace {

class ProgramProjectWalk : public testing::TestWithParam<WalkDevice>
{};

void openMenu(Walk& w)
{
    if (w.tablet()) {
        w.tap(w.p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        ASSERT_EQ(w.p.padRoot().currentScreen(), DVScreenMenu);
    } else {
        w.tap(w.p.phoneRoot().topToolbar().view(), "Menu");
        ASSERT_NE(w.p.phoneRoot().menuView(), nullptr);
    }
}

DVProjectBrowserViewController* projectBrowser(Walk& w)
{
    if (w.tablet()) return w.p.padRoot().menuView()->leftView().projectBrowser();
    return w.p.phoneRoot().menuView()->projectBrowser();
}

// The name the device's toolbar shows for the open project (the phone's toolbar shows none: the shell's).
std::string shownProjectName(Walk& w)
{
    if (w.tablet()) return w.p.padRoot().topToolbarView().projectName().text();
    return w.p.delegate->shell().projectName();
}

bool patternAIsEmpty(Walk& w)
{
    return w.p.session.IsPatternEmpty(w.p.session.m_selectedPattern);
}

// Opens the project browser from the menu, picks the folder and taps the project's row; waits for the
// load, during which the root is locked.
void openProject(Walk& w, bool user, const std::string& name)
{
    openMenu(w);
    w.tap("MenuMainOpenText");
    DVProjectBrowserViewController* browser = projectBrowser(w);
    ASSERT_NE(browser, nullptr);
    w.tap(user ? browser->userButton() : browser->factoryButton());
    DVPlainCheckedCell* row = nullptr;
    for (ui::TableViewCell* c : browser->tableView().visibleCells())
        if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(c); cell && cell->titleLabel().text() == name)
            row = cell;
    ASSERT_NE(row, nullptr) << "no row " << name;
    w.shot(std::string(user ? "user" : "factory") + " projects");
    w.p.host.tap(*row);
    for (int i = 0; i < 200 && w.p.delegate->shell().projectName() != name; ++i) w.p.settle();
    w.p.host.flushAnimations();
    w.p.settle();
    EXPECT_EQ(w.p.delegate->shell().projectName(), name);
    if (w.tablet()) EXPECT_FALSE(w.p.padRoot().isAppLocked()) << "unlocked after the load";
}

// Back to the pads from wherever the menu left the device.
void closeMenu(Walk& w)
{
    if (w.tablet()) {
        if (w.p.padRoot().currentScreen() == DVScreenMenu)
            w.tap(w.p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        EXPECT_EQ(w.p.padRoot().currentScreen(), DVScreenPerformance);
    } else {
        if (w.p.phoneRoot().menuView() != nullptr && w.p.phoneRoot().currentlyPresentedOverlayViewController())
            w.tap(w.p.phoneRoot().topToolbar().view(), "Menu");
        EXPECT_EQ(w.p.phoneRoot().currentlyPresentedOverlayViewController(), nullptr);
    }
}

ui::View& patternMenu(Walk& w)
{
    if (w.tablet()) return w.p.padRoot().performanceView().leftPanel().patternEditView()->view();
    MainView& main = w.p.phoneRoot().mainViewController();
    return main.patternEditViews().at(static_cast<std::size_t>(w.p.session.GetSelectedGroup()))->view();
}

} // namespace

TEST_P(ProgramProjectWalk, SaveAsANewNameAndReopenIt)
{
    Walk w("save-as-reopen", GetParam());
    Program& p = w.p;
    const std::string started = shownProjectName(w);
    ASSERT_FALSE(started.empty()) << "the program starts on the demo";
    w.expectTransport(false, false);
    w.shot("started");

    // The edit to keep: group A's pattern cleared from pattern edit.
    w.tap("A");
    if (!w.tablet()) w.tap(p.phoneRoot().bottomToolbar().view(), "Edit");
    w.tap(patternMenu(w), "Clear");
    ASSERT_TRUE(patternAIsEmpty(w));
    if (!w.tablet()) w.tap(p.phoneRoot().bottomToolbar().view(), "Edit");

    // Save As from the menu: a new name, typed over the old one.
    w.tap(w.play());
    w.expectTransport(true, false);
    openMenu(w);
    w.tap("MenuMainSaveText");
    w.expectTransport(false, false);
    ASSERT_TRUE(p.delegate->dialogManager().isSomeDialogVisible()) << "the save dialog";
    p.host.key(ui::Key::SelectAll);
    p.host.type("Walk Saved");
    w.shot("Save As: the new name");
    w.tap("Save");
    p.settle();
    p.host.flushAnimations();
    EXPECT_FALSE(p.delegate->dialogManager().isSomeDialogVisible());
    EXPECT_EQ(p.delegate->shell().projectName(), "Walk Saved");
    EXPECT_EQ(shownProjectName(w), "Walk Saved");
    EXPECT_FALSE(p.session.HasCurrentProjectChanged());
    w.shot("saved as Walk Saved");
    closeMenu(w);

    // Another project: the factory's demo, whose group A plays a pattern.
    openProject(w, false, started);
    EXPECT_EQ(shownProjectName(w), started);
    closeMenu(w);
    w.tap("A");
    EXPECT_FALSE(patternAIsEmpty(w));
    w.expectTransport(false, false);
    w.shot("the demo again");

    // The saved one from the user's projects, with its edit.
    openProject(w, true, "Walk Saved");
    EXPECT_EQ(shownProjectName(w), "Walk Saved");
    closeMenu(w);
    w.tap("A");
    EXPECT_TRUE(patternAIsEmpty(w)) << "the saved edit came back";
    w.expectTransport(false, false);
    w.shot("Walk Saved reopened");
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramProjectWalk, dvtest::walkDevices(), dvtest::walkDeviceName);

} // namespace programwalkprojecttest
