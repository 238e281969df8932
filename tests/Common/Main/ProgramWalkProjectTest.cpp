// Walks through the program's projects and kits from its own start-up on the tablet and the 375-point
// phone: Save As a new name from the menu, open another project and reopen the saved one from the project
// browser. Each step checks the session and what the top toolbar shows, and is drawn into a PNG.
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "iphone/Views/MenuView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/Common/Main/Walk.h"
#include "tests/support/GlobalQueueWait.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        if (w.p.phoneRoot().menuView() != nullptr &&
            w.p.phoneRoot().currentlyPresentedOverlayViewController())
            w.tap(w.p.phoneRoot().topToolbar().view(), "Menu");
        EXPECT_EQ(w.p.phoneRoot().currentlyPresentedOverlayViewController(), nullptr);
    }
}

// The first visible label showing `text` under `root`.
ui::Label* findText(ui::View& root, const std::string& text)
{
    if (root.isHidden()) return nullptr;
    if (auto* label = dynamic_cast<ui::Label*>(&root); label && label->text() == text) return label;
    for (const auto& sub : root.subviews())
        if (ui::Label* hit = findText(*sub, text)) return hit;
    return nullptr;
}

// The table row showing `text` under `root` (the browser's rows take the tap, not their labels).
ui::View* findRow(ui::View& root, const std::string& text)
{
    ui::View* v = findText(root, text);
    while (v != nullptr && dynamic_cast<ui::TableViewCell*>(v) == nullptr) v = v->superview();
    return v;
}

// Taps a row of the browser's list where the user sees it: its cells run wider than the list shows them.
void tapRow(Walk& w, ui::View& row)
{
    ui::View& list = w.find("Sound List");
    const ui::Rect shown = list.superview()->convert(list.frame(), nullptr);
    const ui::Point at{shown.minX() + std::min(60.0, shown.width() / 2), w.p.host.center(row).y};
    w.p.host.up(w.p.host.touchDown(at));
    w.p.host.flushAnimations();
}

// Drains the loaders' work on the global queue and the main queue's answers, twice (an answer may start
// more work).
void finishLoading(Walk& w)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "a loader never finished";
        w.p.host.runUntilIdle();
    }
    // The tablet's root stays locked while the browser's lists load.
    for (int i = 0; i < 200 && w.tablet() && w.p.padRoot().isAppLocked(); ++i) w.p.settle();
    w.p.host.flushAnimations();
    if (w.tablet()) EXPECT_FALSE(w.p.padRoot().isAppLocked());
}

// The top dialog's controller, when it is one of type T.
template <class T> T* shownDialog(Walk& w)
{
    ui::View* view = w.p.delegate->dialogManager().currentView();
    return view != nullptr ? dynamic_cast<T*>(view->nextResponder()) : nullptr;
}

void openTool(Walk& w, DVLeftToolView tool, const char* phoneButton)
{
    if (w.tablet()) {
        if (w.p.padRoot().leftControlPanelView().currentView() != tool)
            w.tap(w.p.padRoot().leftControlPanelView().button(tool));
    } else {
        w.tap(w.p.phoneRoot().bottomToolbar().view(), phoneButton);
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

TEST_P(ProgramProjectWalk, LoadAKitFromTheBrowserSavingTheEditedOne)
{
    Walk w("kit", GetParam());
    Program& p = w.p;
    w.tap("A");
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    const std::string kitURI = group.getKitURI();
    ASSERT_FALSE(kitURI.empty()) << "the demo's group A plays a kit";
    ASSERT_EQ(p.session.HasCurrentGroupChanged(), 0);
    w.shot("started");

    // The edit: another sound on pad 0 from the browser's factory samples.
    w.tapPad("Pad 0");
    openTool(w, DVLeftToolViewSoundBrowser, "Browse");
    w.tap("BrowserSelect Samples");
    w.tap("BrowserSelect Factory");
    finishLoading(w);
    w.shot("factory samples");
    MidiChannel& pad0 = *group.getMidiChannel(0);
    const std::string factorySound = pad0.getSampleURI();
    ui::View* dusty = findRow(w.find("Sound List"), "Dusty Kick");
    ASSERT_NE(dusty, nullptr) << "a factory kick for pad 0";
    tapRow(w, *dusty);
    finishLoading(w);
    const std::string editedSound = pad0.getSampleURI();
    EXPECT_NE(editedSound, factorySound) << "Dusty Kick on pad 0";
    EXPECT_NE(p.session.HasCurrentGroupChanged(), 0);
    w.shot("Dusty Kick on pad 0");

    // The factory's kits in the sound browser; the kit's row asks about the edited kit first.
    w.tap("BrowserSelect Kits");
    w.tap("BrowserSelect Factory");
    finishLoading(w);
    ui::View* row = findRow(w.find("Sound List"), "Breathless");
    ASSERT_NE(row, nullptr) << "the factory kit's row";
    w.shot("factory kits");
    tapRow(w, *row);
    auto* question = shownDialog<DVUnsavedWorkViewController>(w);
    ASSERT_NE(question, nullptr) << "the program's own question about the edited kit";
    EXPECT_EQ(question->title(), DVUnsavedWorkViewController::kKitTitle);
    w.shot("Unsaved Kit?");

    // Save: the kit save's folder, then the name.
    w.tap(question->saveButton());
    auto* chooser = shownDialog<DVSelectFolderViewController>(w);
    ASSERT_NE(chooser, nullptr) << "the kit save's folder chooser";
    w.shot("save kit: folder");
    w.tap(*chooser->okButton());
    p.host.key(ui::Key::SelectAll);
    p.host.type("Walk Kit");
    w.shot("save kit: name");
    p.host.key(ui::Key::Return);
    p.host.flushAnimations();
    finishLoading(w);
    finishLoading(w);
    EXPECT_EQ(p.delegate->dialogManager().dialogCount(), 0u);
    CDKit* saved = CDKit::kitForRelativePath("User Library/Kits/Walk Kit.dvlgrp");
    EXPECT_NE(saved, nullptr) << "the edited kit in the user library";
    EXPECT_EQ(group.getKitURI(), kitURI) << "the factory kit is loaded";
    EXPECT_EQ(pad0.getSampleURI(), factorySound) << "as the factory made it";
    EXPECT_EQ(p.session.HasCurrentGroupChanged(), 0);
    w.expectTransport(false, false);
    w.shot("factory kit loaded");

    // The saved kit holds the edit.
    w.tap("BrowserSelect User");
    finishLoading(w);
    w.shot("user kits");
    if (ui::View* mine = findRow(w.find("Sound List"), "Walk Kit")) {
        tapRow(w, *mine);
        finishLoading(w);
        EXPECT_EQ(shownDialog<DVUnsavedWorkViewController>(w), nullptr) << "nothing edited: no question";
        EXPECT_EQ(pad0.getSampleURI(), editedSound);
        w.shot("Walk Kit loaded");
    } else {
        ADD_FAILURE() << "the saved kit is not listed under the user's kits";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramProjectWalk, dvtest::walkDevices(), dvtest::walkDeviceName);

} // namespace programwalkprojecttest
