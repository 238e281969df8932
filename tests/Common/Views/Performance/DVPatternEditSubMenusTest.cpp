// The pattern length picker and the undo history list on the headless host with the application's session:
// which row is checked, the lengths and undo texts a row makes, jumps in the history and an undo made
// elsewhere; and the menu's scroll view taking a drag from its buttons.
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Performance/DVHistoryViewController.h"
#include "Common/Views/Performance/DVPatternEditScrollView.h"
#include "Common/Views/Performance/DVPatternLengthViewController.h"
#include "tests/Common/Views/Performance/PerformanceSession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Shows the length picker and the undo history directly on the screen, without the edit menu
// around them, and checks their rows against the session's pattern length and undo position.
// Closer is the delegate of both lists and counts how often each asks to be closed. The tests read
// the check marks from the cells, tap rows by title, and also change the session from outside to
// see whether a list follows. The last behaviour test gives a scroll view a button and drags from
// it.
struct Closer : DVPatternLengthDelegate, DVHistoryDelegate
{
    int lengthCloses = 0, historyCloses = 0;
    void patternLengthShouldClose() override { ++lengthCloses; }
    void historyShouldClose() override { ++historyCloses; }
};

// Which rows of the list show a check mark.
std::vector<int> checkedRows(TableView& table)
{
    std::vector<int> rows;
    // Looks at section 0 only and skips a row that has no cell or a cell of another type. An empty
    // result therefore means that no check mark was found, not that the table has no rows.
    for (int r = 0; r < table.numberOfRows(0); ++r)
        if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(table.cellForRow({0, r}));
            cell && cell->isChecked())
            rows.push_back(r);
    return rows;
}

struct SubMenus : perftest::PerformanceSession
{
    // The lists are given its address, so it belongs to the fixture rather than to a single show()
    // call. Its counts add up over several lists in one test.
    Closer closer;
    // Serves both controllers, since Closer implements both delegate interfaces. The delegate is
    // set before the view is asked for and added.
    template <class C> std::shared_ptr<C> show(std::shared_ptr<C> menu)
    {
        menu->setDelegate(&closer);
        screen->addChild(menu);
        screen->view().addSubview(menu->viewRef());
        host->runUntilIdle();
        return menu;
    }
};

TEST_F(SubMenus, TheLengthPickerChecksTheLengthAndSetsIt)
{
    struct Case
    {
        const char* profile;
        int start;             // bars
        std::vector<int> taps; // rows tapped in turn
        int wantBars;
        std::vector<int> wantChecked; // before the taps
        std::size_t undoAdded;
        std::string lastText;
    };
    // Row r stands for 2 to the power r bars: row 0 is 1 bar, row 2 is 4, row 5 is 32. A start of
    // 3 bars matches no row, so nothing is checked at first. Choosing the length the pattern
    // already has adds no undo point, whether by a second tap on row 2 or by row 5 at 32 bars. The
    // phone case expects the shorter "Inc." wording.
    for (const Case& c : std::to_array<Case>({
             {"ipad", 3, {2}, 4, {}, 1, "Increased Pattern to 4 bars"},
             {"ipad", 3, {2, 2}, 4, {}, 1, "Increased Pattern to 4 bars"},
             {"ipad", 8, {0}, 1, {3}, 1, "Decreased Pattern to 1 bar"},
             {"ipad", 32, {5}, 32, {5}, 0, ""},
             {"iphone5", 2, {4}, 16, {1}, 1, "Inc. Pattern to 16 bars"},
         })) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.start);
        restart(c.profile);
        session->SetPatternLength(session->m_selectedPattern, c.start);
        auto picker = show(std::make_shared<DVPatternLengthViewController>(c.start));
        EXPECT_EQ(checkedRows(*picker->tableView()), c.wantChecked);
        // Counted after the start length is set, because that call records an undo point of its
        // own.
        const std::size_t undo = session->GetUndoCount();
        for (int row : c.taps)
            host->tap(DVPatternLengthViewController::tableData()[static_cast<std::size_t>(row)]);
        EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), c.wantBars);
        // The check mark moves to the row tapped last and leaves the previous one.
        EXPECT_EQ(checkedRows(*picker->tableView()), std::vector<int>{c.taps.back()});
        EXPECT_EQ(session->GetUndoCount(), undo + c.undoAdded);
        if (c.undoAdded) {
            EXPECT_NE(lastUndo().find(c.lastText), std::string::npos) << lastUndo();
        }
        host->tap("Back");
        EXPECT_EQ(closer.lengthCloses, 1);
        // The delegate outlives the case, so its count is cleared for the next one.
        closer.lengthCloses = 0;
    }
}

TEST_F(SubMenus, TheLengthPickerFollowsOnlyAPatternWithEvents)
{
    session->SetPatternLength(session->m_selectedPattern, 2);
    auto picker = show(std::make_shared<DVPatternLengthViewController>(2));
    // Changes the length without telling the picker, which still stands on row 1 for 2 bars.
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 8);
    picker->refresh(); // empty: the menu closes the picker instead
    EXPECT_EQ(picker->currentSelection(), 1);
    // With an event in the pattern the same refresh() now takes over the 8 bars, which is row 3.
    addNote(0, 0);
    picker->refresh();
    EXPECT_EQ(picker->currentSelection(), 3);
    EXPECT_EQ(checkedRows(*picker->tableView()), std::vector<int>{3});
}

TEST_F(SubMenus, TheHistoryListsTheUndoPointsAndJumps)
{
    auto history = show(std::make_shared<DVHistoryViewController>());
    EXPECT_EQ(history->tableView()->numberOfRows(0), 1); // a fresh project
    EXPECT_EQ(checkedRows(*history->tableView()), std::vector<int>{0});
    // The first list is taken down so that the second is built from the undo points made below.
    history->view().removeFromSuperview();
    history->removeFromParent();

    // Each of these three calls adds an undo point to the one of the fresh project, giving rows 0
    // to 3 with the newest last. The lengths along them are 2, 4 and, after doubling, 8 bars.
    session->SetPatternLength(session->m_selectedPattern, 2);
    session->SetPatternLength(session->m_selectedPattern, 4);
    session->DoublePattern(session->m_selectedPattern);
    history = show(std::make_shared<DVHistoryViewController>());
    std::vector<std::string> titles;
    for (int r = 0; r < history->tableView()->numberOfRows(0); ++r)
        titles.push_back(
            static_cast<DVPlainCheckedCell*>(history->tableView()->cellForRow({0, r}))->titleLabel().text());
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_NE(titles[1].find("Increased Pattern to 2 bars"), std::string::npos);
    EXPECT_NE(titles[3].find("Doubled Pattern"), std::string::npos);
    EXPECT_EQ(checkedRows(*history->tableView()), std::vector<int>{3});

    // An undo made elsewhere moves the check one row up.
    session->Undo();
    host->runUntilIdle();
    EXPECT_EQ(checkedRows(*history->tableView()), std::vector<int>{2});

    // A row jumps there.
    host->tap(titles[1]);
    host->runUntilIdle();
    EXPECT_EQ(session->GetCurrentUndoPos(), 1);
    EXPECT_EQ(session->GetPatternLength(session->m_selectedPattern), 2);
    EXPECT_EQ(checkedRows(*history->tableView()), std::vector<int>{1});
    host->tap("Back");
    EXPECT_EQ(closer.historyCloses, 1);
}

TEST_F(SubMenus, TheScrollViewTakesADragThatStartsOnAButton)
{
    auto scroll = make<DVPatternEditScrollView>(Rect(0, 100, 300, 200));
    // Content 600 high in a view of 200 leaves 400 to scroll, far more than the drag needs.
    scroll->setContentSize({300, 600});
    int taps = 0;
    auto button = make<Button>(Rect(10, 10, 280, 44));
    button->accessibilityLabel = "Row";
    button->addTarget([&](Control&, const Event*) { ++taps; }, kTouchUpInside);
    scroll->addSubview(button);
    screen->view().addSubview(scroll);
    host->runUntilIdle();
    EXPECT_TRUE(scroll->touchesShouldCancelInContentView(*button));
    // The plain tap proves that the button works. Only then does an unchanged count after the drag
    // show that the scroll view took the touch from it.
    host->tap("Row");
    EXPECT_EQ(taps, 1);
    const Point start = host->center(*button);
    host->drag(start, {start.x, start.y - 120}, 0.3);
    host->flushAnimations();
    EXPECT_EQ(taps, 1);
    // The finger moves 120 up, but the check asks just for more than 50, so it does not depend on
    // how far exactly the content follows.
    EXPECT_GT(scroll->contentOffset().y, 50);
}

TEST_F(SubMenus, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        restart(profile);
        // 4 bars doubled are 8, the length handed to the picker below, so the picture agrees with
        // the session.
        session->SetPatternLength(session->m_selectedPattern, 4);
        session->DoublePattern(session->m_selectedPattern);
        auto picker = show(std::make_shared<DVPatternLengthViewController>(8));
        std::vector<uiprobe::PageCell> cells{{"length picker, 8 bars", host->render(picker->view())}};
        // The picker's view goes once it has been rendered, before the history is put on the same
        // screen.
        picker->view().removeFromSuperview();
        auto history = show(std::make_shared<DVHistoryViewController>());
        cells.push_back({"history", host->render(history->view())});
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("pattern_submenus_") + profile + ".png",
                                               std::string("Pattern length and history, ") + profile, cells,
                                               2)
                         .empty());
    }
}

} // namespace
