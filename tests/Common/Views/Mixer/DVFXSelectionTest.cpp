// The effect list and the grid view on the offscreen host: the checked row follows the user's pick and
// every pick is reported, an index outside the list checks nothing, the grid spreads its lines evenly with
// whole-point rounding; and a fixture page of the list and the grid on the tablet and a phone.
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Mixer/DVGridView.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

const char* const kProfiles[] = {"ipad", "iphone6"};

// A delegate with nine names, of which row 3 (Chorus) is checked at first. A pick is only noted
// down and does not change selected, so when the check moves in a test, the list has moved it by
// itself.
struct EffectUnit : DVFXSelectionDelegate
{
    std::vector<std::string> names{"No Effect", "Delay",  "Reverb",     "Chorus",    "Flanger",
                                   "Phaser",    "Filter", "Bitcrusher", "Distortion"};
    std::int64_t selected = 3;
    std::vector<std::int64_t> picks;
    int closes = 0;
    void shouldCloseFXSelection(DVFXSelection&) override { ++closes; }
    void didSelectFxAtIndex(std::int64_t index) override { picks.push_back(index); }
    std::vector<std::string> fxListForSelection(DVFXSelection&) override { return names; }
    std::int64_t selectedFxIndex() override { return selected; }
};

// Collects every checked row instead of stopping at the first, so a check left behind on the old
// row shows up in the comparison, as does a missing one. A row whose cell is absent or of another
// type fails the test and is skipped, not dereferenced.
std::vector<int> checkedRows(DVFXSelection& list)
{
    std::vector<int> rows;
    for (int r = 0; r < list.tableView()->numberOfRows(0); ++r) {
        auto* cell = dynamic_cast<DVPlainCheckedCell*>(list.tableView()->cellForRow(IndexPath{0, r}));
        EXPECT_TRUE(cell) << "row " << r;
        if (cell && cell->isChecked()) rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(DVFXSelection, ChecksThePickedEffectAndReportsEveryPick)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        auto list = make<DVFXSelection>();
        list->setFxTitle("FX 1");
        root->view().addSubview(list->viewRef());
        EffectUnit unit;
        list->setDelegate(&unit);
        host.runUntilIdle();
        EXPECT_EQ(list->titleLabel()->text(), "FX 1");
        ASSERT_EQ(list->tableView()->numberOfRows(0), 9);
        EXPECT_EQ(checkedRows(*list), std::vector<int>{3});

        host.tap(*list->tableView()->cellForRow(IndexPath{0, 5}));
        EXPECT_EQ(unit.picks, std::vector<std::int64_t>{5});
        EXPECT_EQ(checkedRows(*list), std::vector<int>{5});
        // Tapping the row that is already checked must neither uncheck it nor be swallowed: the
        // pick is reported a second time.
        host.tap(*list->tableView()->cellForRow(IndexPath{0, 5}));
        EXPECT_EQ(unit.picks, (std::vector<std::int64_t>{5, 5}));
        EXPECT_EQ(checkedRows(*list), std::vector<int>{5});
        EXPECT_EQ(list->selectedItemIndex(), 5);

        host.tap("Back");
        EXPECT_EQ(unit.closes, 1);
    }
}

TEST(DVFXSelection, ASelectedIndexOutsideTheListChecksNothing)
{
    test::HeadlessHost host;
    auto root = make<ViewController>();
    host.setRoot(root);
    // One index before the list, one just past its last row (nine names make rows 0 to 8) and one
    // far off. A pick has to work as usual afterwards.
    for (std::int64_t selected : {std::int64_t{-1}, std::int64_t{9}, std::int64_t{40}}) {
        SCOPED_TRACE(selected);
        auto list = make<DVFXSelection>();
        root->view().addSubview(list->viewRef());
        EffectUnit unit;
        unit.selected = selected;
        list->setDelegate(&unit);
        host.runUntilIdle();
        EXPECT_TRUE(checkedRows(*list).empty());
        host.tap(*list->tableView()->cellForRow(IndexPath{0, 2}));
        EXPECT_EQ(unit.picks, std::vector<std::int64_t>{2});
        EXPECT_EQ(checkedRows(*list), std::vector<int>{2});
        // Takes this round's list away so that the next one is not laid over it.
        list->viewRef()->removeFromSuperview();
    }
}

TEST(DVGridView, SpreadsItsLinesEvenlyWithWholePointRounding)
{
    test::HeadlessHost host;
    const struct
    {
        double height;
        std::vector<double> ys; // the horizontal lines' tops
    } cases[] = {
        {160, {23, 51, 80, 108, 136}}, // avail 113, four spacings of 28.25
        {70, {23, 46}},                // avail 23: one spacing exactly, two lines
        {60, {23}},                    // avail 13: less than one spacing, only the first line
        {46, {}},                      // avail -1: no lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto grid = make<DVGridView>(Rect(0, 0, 100, c.height));
        grid->turnOnHorizontalLines();
        std::vector<double> ys;
        for (const auto& line : grid->lines()) {
            ys.push_back(line.rect.minY());
            // Horizontal lines leave 2 points free at either end: 100 - 2 * 2 = 96.
            EXPECT_EQ(line.rect.origin.x, 2);
            EXPECT_EQ(line.rect.size, Size(96, 1));
        }
        EXPECT_EQ(ys, c.ys);
    }

    // Vertical lines run from the margin through the bottom edge; the outer ones are marked.
    auto grid = make<DVGridView>(Rect(0, 0, 160, 100));
    grid->turnOnVerticalLines();
    std::vector<double> xs;
    std::vector<bool> edges;
    for (const auto& line : grid->lines()) {
        xs.push_back(line.rect.minX());
        edges.push_back(line.firstOrLast);
        // From 2 to 106 in a grid 100 high, so the line's lower end lies 6 points past the edge.
        EXPECT_EQ(line.rect, Rect(line.rect.minX(), 2, 1, 104));
    }
    EXPECT_EQ(xs, (std::vector<double>{23, 51, 80, 108, 136}));
    EXPECT_EQ(edges, (std::vector<bool>{true, false, false, false, true}));
    grid->turnOnGrid();
    // Five vertical lines for the width of 160 and three horizontal ones for the height. The
    // vertical lines turned on earlier must be replaced, not added to, or the count would be 13.
    EXPECT_EQ(grid->lines().size(), 5u + 3u); // 100 high: avail 53, two spacings
}

TEST(DVFXSelection, FixturePage)
{
    for (const char* profile : kProfiles) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        auto list = make<DVFXSelection>();
        list->setFxTitle("FX 1");
        root->view().addSubview(list->viewRef());
        EffectUnit unit;
        list->setDelegate(&unit);
        host.runUntilIdle();
        std::vector<uiprobe::PageCell> cells{{"effect list", host.render(list->view())}};
        auto grid = make<DVGridView>(Rect(0, 0, 200, 200));
        grid->setBgColor(Color::from255(40, 40, 42));
        grid->setGridColor(Color::from255(64, 64, 66));
        grid->setFirstLastGridColor(Color::from255(90, 90, 92));
        // The list has been rendered by now, so the grid may lie over it in the window. By the
        // spacing rule, 200 points give 153 / 23, so six spacings of 25.5 and seven lines each
        // way.
        host.window().addSubview(grid);
        host.runUntilIdle();
        cells.push_back({"grid 200 x 200", host.render(*grid)});
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("fx_selection_") + profile + ".png",
                                               std::string("Effect list and grid, ") + profile, cells, 2)
                         .empty());
    }
}
