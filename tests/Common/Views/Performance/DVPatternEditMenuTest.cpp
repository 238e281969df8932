// The pattern edit menu on the headless host with the application's session: the table of each group
// mode, what is enabled when, the mode switches, the command rows, the pattern slots, and the way back
// through the history, end to end on the tablet.
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Controls/DVPatternEditCell.h"
#include "Common/Views/Controls/DVPatternSelectButton.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVPatternEditScrollView.h"
#include "tests/Common/Views/Performance/PerformanceSession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using Menu = DVPatternEditMenuViewController;

namespace {

// Drives the pattern edit menu by taps and compares what three places then say: the menu's table
// and labels, the mode flags in DVPatternEditState::shared(), and the session's pattern and undo
// data. The fixture's open() mounts a menu for group 0 on the screen, a test taps rows or titled
// buttons, and close() takes the menu down again. The mode flags are reached without the menu, so
// they have to be reset apart from it. Tablet tests work on table rows; phone tests pass a phone
// layout name and tap buttons by their titles.
struct PatternEdit : perftest::PerformanceSession
{
    std::shared_ptr<Menu> menu;

    // The defaults give the tablet menu. Phone tests pass phoneLayoutName(mode) together with the
    // same mode. The group index is set before viewRef() is first asked for, and the idle run lets
    // layout finish, so that callers can read cells and frames at once.
    void open(const std::string& layout = Menu::kLayoutName, int mode = -1)
    {
        menu = std::make_shared<Menu>(*appShell, layout, mode);
        menu->setGroupIndex(0);
        screen->addChild(menu);
        screen->view().addSubview(menu->viewRef());
        host->runUntilIdle();
    }
    // Undoes open() from the outside in: view, then controller, then the fixture's own reference.
    // After it `menu` is null, so a test must call open() before it uses the menu again.
    void close()
    {
        menu->view().removeFromSuperview();
        menu->removeFromParent();
        menu.reset();
        host->runUntilIdle();
    }
    void setMode(eGroupDataMode mode)
    {
        // When the group already has the mode the session is left alone, so a case that asks for
        // the current mode makes no change.
        if (session->GetGroupMode(0) != mode) session->SetGroupMode(0, mode);
    }
    // The item value itself is the index into tableData(), unlike the table, where pathForItem()
    // has to translate it to a section and row. It therefore also answers for items that have no
    // row in the current mode.
    bool enabled(int item) const { return menu->tableData()[static_cast<std::size_t>(item)].enabled; }
    // The row is scrolled to the middle without animation first, because the cell is dereferenced
    // straight away and has to exist. The short advance after the tap lets the tap's effects run
    // before the caller checks them.
    void tapRow(int item)
    {
        TableView& t = *menu->tableView();
        t.scrollToRow(menu->pathForItem(item), ScrollPosition::Middle, false);
        host->runUntilIdle();
        host->tap(*t.cellForRow(menu->pathForItem(item)));
        host->advance(0.05);
    }
    // Maps selected index paths back to items by trying pathForItem() on each of the nine item
    // values, Length to History. The bound of 9 has to grow with the enum, or a selected new item
    // would be missing from the result.
    std::vector<Menu::Item> selectedItems() const
    {
        std::vector<Menu::Item> items;
        for (const IndexPath& p : menu->tableView()->indexPathsForSelectedRows())
            for (int i = 0; i < 9; ++i)
                if (menu->pathForItem(i) == p) items.push_back(static_cast<Menu::Item>(i));
        return items;
    }
};

TEST_F(PatternEdit, TheTableFollowsTheGroupMode)
{
    struct Case
    {
        eGroupDataMode mode;
        // The outer list is the table sections from top to bottom, the inner one the items of that
        // section in row order. `heights` has the same shape.
        std::vector<std::vector<int>> sections;
        std::vector<std::vector<double>> heights;
    };
    // In each section of several rows the last row is 50 high and the others 48 or 49; a section
    // with a single row, Erase in the Keys mode, is 51. These heights hold for both profiles,
    // which differ in the header height alone: 13 on the tablet, 6 on the phone.
    const std::vector<Case> cases{
        {eGroupDataModePads,
         {{Menu::kLength, Menu::kClear, Menu::kDouble},
          {Menu::kStepMode, Menu::kErase, Menu::kMute},
          {Menu::kUndo, Menu::kRedo, Menu::kHistory}},
         {{48, 48, 50}, {49, 48, 50}, {48, 48, 50}}},
        {eGroupDataModeKeys,
         {{Menu::kLength, Menu::kClear, Menu::kDouble},
          {Menu::kErase},
          {Menu::kUndo, Menu::kRedo, Menu::kHistory}},
         {{48, 48, 50}, {51}, {49, 48, 50}}},
        {eGroupDataModeRecorder,
         {{Menu::kLength, Menu::kClear, Menu::kDouble}, {Menu::kUndo, Menu::kRedo, Menu::kHistory}},
         {{48, 48, 50}, {49, 48, 50}}},
    };
    for (const char* profile : {"ipad", "iphone6"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << profile << " mode " << c.mode);
            restart(profile);
            // The mode is set before the menu is made, so this checks the table a menu starts
            // with, not a switch under an open one.
            setMode(c.mode);
            open();
            TableView& t = *menu->tableView();
            // An assertion that stops the test, since the loop below uses the section number as an
            // index into the expected heights.
            ASSERT_EQ(t.numberOfSections(), static_cast<int>(c.sections.size()));
            EXPECT_EQ(menu->sections(), c.sections);
            for (int s = 0; s < t.numberOfSections(); ++s) {
                std::vector<double> heights;
                for (int r = 0; r < t.numberOfRows(s); ++r) heights.push_back(t.rectForRow({s, r}).height());
                EXPECT_EQ(heights, c.heights[static_cast<std::size_t>(s)]);
                EXPECT_EQ(t.rectForHeader(s).height(), std::string(profile) == "ipad" ? 13 : 6);
            }
            // The rounded rows draw their own edges: no table line across them.
            for (const TableViewCell* cell : t.visibleCells())
                EXPECT_TRUE(!cell->separatorView() || cell->separatorView()->isHidden());
            // In the Keys and Recorder modes these two items have no row, yet their tableData()
            // entries remain and must read as disabled.
            EXPECT_EQ(enabled(Menu::kMute), c.mode == eGroupDataModePads);
            EXPECT_EQ(enabled(Menu::kStepMode), c.mode == eGroupDataModePads);
        }
    }
}

TEST_F(PatternEdit, EnablingFollowsThePattern)
{
    struct Case
    {
        const char* name;
        int bars;
        bool notes;
        bool length, clear, doubled, erase;
    };
    // Clear needs a length but no notes, Erase needs notes, and Double needs a length that can
    // still grow: 16 bars can become 32, but at 32 it is off. The cases share one session, so
    // those without notes have to come first.
    for (const Case& c : std::to_array<Case>({{"empty", 0, false, true, false, false, false},
                                              {"1 bar", 1, false, true, true, true, false},
                                              {"16 bars with notes", 16, true, true, true, true, true},
                                              {"32 bars", 32, true, true, true, false, true}})) {
        SCOPED_TRACE(c.name);
        // Writes the project data directly instead of going through the session's
        // SetPatternLength, which would also record an undo point.
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), c.bars);
        if (c.notes) addNote(0, 0);
        open();
        EXPECT_EQ(enabled(Menu::kLength), c.length);
        EXPECT_EQ(enabled(Menu::kClear), c.clear);
        EXPECT_EQ(enabled(Menu::kDouble), c.doubled);
        EXPECT_EQ(enabled(Menu::kErase), c.erase);
        // No bars gives an empty text rather than "0 Bars", and one bar takes the singular.
        EXPECT_EQ(menu->patternLengthText(), c.bars == 0   ? ""
                                             : c.bars == 1 ? "1 Bar"
                                                           : std::to_string(c.bars) + " Bars");
        close();
    }
}

TEST_F(PatternEdit, ClearKeepsABarInStepMode)
{
    for (bool step : {false, true}) {
        SCOPED_TRACE(step);
        // Set on each pass, because the Clear of the first pass leaves the pattern with no bars.
        session->SetPatternLength(session->m_selectedPattern, 4);
        addNote(0, 0);
        open();
        if (step) tapRow(Menu::kStepMode);
        EXPECT_EQ(DVPatternEditState::shared().stepMode(), step);
        tapRow(Menu::kClear);
        // The same 4 bars with one note end as 0 bars with step mode off and as 1 bar with it on.
        // The notes are gone either way.
        EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), step ? 1 : 0);
        EXPECT_TRUE(session->IsPatternEmpty(session->m_selectedPattern));
        close();
        // The flags live in the shared state, not in the menu just closed, so step mode would
        // otherwise stay on for whatever runs next.
        DVPatternEditState::shared().reset();
    }
}

TEST_F(PatternEdit, ModesExcludeEachOtherAndCommandRowsDeselect)
{
    session->SetPatternLength(session->m_selectedPattern, 2);
    addNote(0, 0);
    open();
    auto& m = DVPatternEditState::shared();
    struct Step
    {
        int row;
        bool erase, mute, step;
        std::vector<Menu::Item> selected;
    };
    // The steps build on each other: each row is tapped in the state the previous one left. Erase,
    // Mute and Step Mode replace one another, and a second tap on Erase switches it off. Mute is
    // then switched on again so that Double, a command row, has a mode to end and a selection to
    // clear.
    for (const Step& s : std::to_array<Step>({
             {Menu::kErase, true, false, false, {Menu::kErase}},
             {Menu::kMute, false, true, false, {Menu::kMute}},
             {Menu::kStepMode, false, false, true, {Menu::kStepMode}},
             {Menu::kErase, true, false, false, {Menu::kErase}},
             {Menu::kErase, false, false, false, {}},
             {Menu::kMute, false, true, false, {Menu::kMute}},
             {Menu::kDouble, false, false, false, {}},
             {Menu::kUndo, false, false, false, {}},
         })) {
        SCOPED_TRACE(s.row);
        tapRow(s.row);
        EXPECT_EQ(m.eraseMode(), s.erase);
        EXPECT_EQ(m.muteMode(), s.mute);
        EXPECT_EQ(m.stepMode(), s.step);
        EXPECT_EQ(selectedItems(), s.selected);
    }
    // The undo took the note with it: Erase is disabled and its row takes no tap.
    ASSERT_TRUE(session->IsPatternEmpty(session->m_selectedPattern));
    ASSERT_FALSE(menu->tableData()[Menu::kErase].enabled);
    tapRow(Menu::kErase);
    EXPECT_FALSE(m.eraseMode());
    EXPECT_EQ(selectedItems(), std::vector<Menu::Item>{});
    // With a note again, erase on, the row reads as a prompt.
    addNote(0, 0);
    // The menu has to read the pattern again before the tap, because the Erase row was disabled
    // and would ignore it.
    menu->updateButtonStates();
    tapRow(Menu::kErase);
    EXPECT_TRUE(m.eraseMode());
    EXPECT_EQ(menu->tableData()[Menu::kErase].cell->titleLabel().text(), "Press Pad to Erase Sequence");
}

TEST_F(PatternEdit, OnlyTheTabletsEraseRowLoopsTheScene)
{
    struct Case
    {
        const char* profile;
        bool wantLoop;
    };
    for (const Case& c : std::to_array<Case>({{"ipad", true}, {"iphone6", false}})) {
        SCOPED_TRACE(c.profile);
        restart(c.profile);
        session->SetPatternLength(session->m_selectedPattern, 1);
        // Erase is enabled only for a pattern with events, so without this note the tap would do
        // nothing on either device.
        addNote(0, 0);
        // Loop mode starts off, so that finding it on afterwards can be put down to the Erase tap.
        session->SetLoopMode(false);
        if (std::string(c.profile) == "ipad") {
            open();
            tapRow(Menu::kErase);
        } else {
            open(Menu::phoneLayoutName(0), 0);
            host->tap("Erase");
        }
        EXPECT_TRUE(DVPatternEditState::shared().eraseMode());
        EXPECT_EQ(session->GetLoopMode(), c.wantLoop);
        close();
    }
}

TEST_F(PatternEdit, ErasingTheLastEventSwitchesEraseOff)
{
    session->SetPatternLength(session->m_selectedPattern, 1);
    addNote(3, 0);
    open();
    tapRow(Menu::kErase);
    ASSERT_TRUE(DVPatternEditState::shared().eraseMode());
    // The notes go through the session, behind the menu's back. The update that follows must
    // notice the empty pattern, leave erase mode, and disable and deselect the row.
    session->EraseAllNotesOnChannel(3);
    menu->updateButtonStates();
    EXPECT_FALSE(DVPatternEditState::shared().eraseMode());
    EXPECT_FALSE(enabled(Menu::kErase));
    EXPECT_TRUE(selectedItems().empty());
}

TEST_F(PatternEdit, PatternSlotsSelectDeleteAndTheNoPatternSwitch)
{
    open();
    EXPECT_FALSE(menu->patternDeleteBtn()->isEnabled()); // one pattern
    EXPECT_EQ(menu->selectedPatternLabel()->text(), "Pattern 1");
    // Titles count from 1 and m_nPattern from 0, so "Pattern 3" is index 2. The slot was empty,
    // and choosing it fills it with a copy.
    host->tap("Pattern 3");
    EXPECT_EQ(session->m_selectedPattern.m_nPattern, 2);
    // Comparing find() with 0 asks for a text that begins with these words; what follows them is
    // left open.
    EXPECT_EQ(lastUndo().find("Duplicate Pattern"), 0u) << lastUndo();
    EXPECT_TRUE(menu->patternDeleteBtn()->isEnabled());
    host->tap("Delete");
    // Deleting the selected pattern does not fall back to another one: the index becomes -1, which
    // the label and the switch show as no pattern, and Length is disabled with it.
    EXPECT_EQ(session->m_selectedPattern.m_nPattern, -1);
    EXPECT_FALSE(session->DoesPatternExist(SelectedPattern(0, 2)));
    EXPECT_EQ(menu->selectedPatternLabel()->text(), "No Pattern in Scene");
    EXPECT_TRUE(menu->noPatternSwitch()->isOn());
    EXPECT_FALSE(enabled(Menu::kLength));
    // Switching "no pattern" off needs a pattern to select. Slot 1 was not deleted, so the index
    // goes from -1 to 0.
    host->tap(*menu->noPatternSwitch());
    host->flushAnimations();
    EXPECT_EQ(session->m_selectedPattern.m_nPattern, 0); // the first one that exists
    EXPECT_FALSE(menu->noPatternSwitch()->isOn());
}

TEST_F(PatternEdit, DoubleThenHistoryBackToTheFirstState)
{
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 2);
    addNote(0, 0);
    // The history starts with this 2-bar pattern.
    ASSERT_EQ(session->GetUndoCount(), 1u);
    // Saves the present state over the single undo point. Without this the first history row would
    // hold the project before the 2 bars and the note, and the jump below would bring that back.
    session->OverwriteUndoPoint(session->GetUndoText(0), -1);
    open();
    const int undoRowsBefore = static_cast<int>(session->GetUndoCount());
    tapRow(Menu::kDouble);
    EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 4);
    tapRow(Menu::kHistory);
    host->flushAnimations();
    ASSERT_NE(menu->historyView(), nullptr);
    // This reference is good only while the history view exists; after Back, historyView() is
    // null.
    TableView& list = *menu->historyView()->tableView();
    // One undo point before plus the one from Double gives two rows, with the oldest in row 0.
    EXPECT_EQ(list.numberOfRows(0), undoRowsBefore + 1);
    host->tap(*list.cellForRow({0, 0}));
    host->runUntilIdle();
    // The jump goes from position 1 to 0, so the length returns from 4 to 2 bars and the note is
    // still there.
    EXPECT_EQ(session->GetCurrentUndoPos(), 0);
    EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 2);
    EXPECT_FALSE(session->IsPatternEmpty(session->m_selectedPattern));
    // The cell is fetched again after the jump, so that the check mark read is the current one.
    auto* first = dynamic_cast<DVPlainCheckedCell*>(list.cellForRow({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    const auto page = host->render(menu->view());
    EXPECT_FALSE(uiprobe::writeFixturePage("pattern_edit_history_ipad.png",
                                           "Pattern edit: Double, History, first row (ipad)",
                                           {{"history after the jump", page}}, 1)
                     .empty());
    host->tap("Back");
    host->flushAnimations();
    EXPECT_EQ(menu->historyView(), nullptr);
    EXPECT_TRUE(selectedItems().empty());
}

TEST_F(PatternEdit, TheLengthPickerSlidesInAndOut)
{
    session->SetPatternLength(session->m_selectedPattern, 3);
    addNote(0, 0);
    open();
    tapRow(Menu::kLength);
    host->flushAnimations();
    ASSERT_NE(menu->patternLengthView(), nullptr);
    // The frame is read after the animations are flushed; 0 means the picker has slid in all the
    // way.
    EXPECT_EQ(menu->patternLengthView()->view().frame().minX(), 0);
    // The picker has no row for 3 bars, so nothing is selected until "4 Bars" is tapped.
    EXPECT_EQ(menu->patternLengthView()->currentSelection(), -1);
    host->tap("4 Bars");
    EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 4);
    host->tap("Back");
    host->flushAnimations();
    EXPECT_EQ(menu->patternLengthView(), nullptr);
    EXPECT_EQ(menu->patternLengthText(), "4 Bars");
}

TEST_F(PatternEdit, PhoneButtonsRunTheCommands)
{
    for (const char* profile : {"iphone5", "iphone6", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        restart(profile);
        session->SetPatternLength(session->m_selectedPattern, 2);
        addNote(0, 0);
        open(Menu::phoneLayoutName(0), 0);
        host->tap("Double");
        EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 4);
        host->tap("Erase");
        EXPECT_TRUE(DVPatternEditState::shared().eraseMode());
        host->tap("Step Mode");
        EXPECT_TRUE(DVPatternEditState::shared().stepMode());
        EXPECT_FALSE(DVPatternEditState::shared().eraseMode());
        EXPECT_TRUE(menu->itemButton(Menu::kStepMode)->selected());
        host->tap("Undo");
        // Undo takes back the doubling, 4 bars to 2, although two mode taps came in between:
        // switching modes leaves no undo point.
        EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 2);
        // The scrolled content must reach below the History button, or that button could not be
        // scrolled fully into view.
        EXPECT_GT(menu->containerScrollView()->contentSize().height,
                  menu->itemButton(Menu::kHistory)->frame().maxY());
        close();
    }
}

TEST_F(PatternEdit, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        std::vector<uiprobe::PageCell> cells;
        for (eGroupDataMode mode : {eGroupDataModePads, eGroupDataModeKeys, eGroupDataModeRecorder}) {
            restart(profile);
            setMode(mode);
            session->SetPatternLength(session->m_selectedPattern, 2);
            addNote(0, 0);
            // On the tablet the group mode set above decides the table. On the phone the mode also
            // picks the layout, so it is passed twice: in the layout name and as a number.
            if (std::string(profile) == "ipad")
                open();
            else
                open(Menu::phoneLayoutName(mode), mode);
            cells.push_back({std::string("mode ") + std::to_string(mode), host->render(menu->view())});
            close();
        }
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("pattern_edit_") + profile + ".png",
                                               std::string("Pattern edit menu, ") + profile, cells, 3)
                         .empty());
    }
}

} // namespace
