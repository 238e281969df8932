// Tables on the headless host: swipe to delete with the row animation and a transaction around it, cell
// reuse while scrolling a long list, selection rules, edit mode and animated updates.
#include "platform/ui/TableView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Drives a table with simulated touches and a stepped clock, then checks the cells alive or made,
// the callbacks logged in order and the geometry on screen. A stage puts the table into a headless
// host and ties it to a model that is both data source and delegate, so a touch goes from host to
// table to model and may come back as an edit of the rows. The model's rows change before the
// table is told, because the table compares its updates with the new counts. The cell counters are
// static, so each stage starts them from zero.
struct CountedCell : TableViewCell
{
    static inline int alive = 0;
    static inline int made = 0;
    std::string text;
    explicit CountedCell(const std::string& id) : TableViewCell(id)
    {
        ++alive;
        ++made;
    }
    ~CountedCell() override { --alive; }
};

// Sections of named rows; logs the table's callbacks.
struct Model : TableViewDataSource, TableViewDelegate
{
    std::vector<std::vector<std::string>> rows;
    std::string log;
    // When set, a tap on any row selects this one instead; refuse is looked at first and wins over
    // it.
    std::optional<IndexPath> redirect;
    bool refuse = false;
    int editAsks = 0;

    int numberOfSections(TableView&) override { return int(rows.size()); }
    int numberOfRows(TableView&, int s) override { return int(rows[std::size_t(s)].size()); }
    Ref<TableViewCell> cellForRow(TableView& t, IndexPath p) override
    {
        // The cast holds because the stage registers a factory for "row" that makes nothing but
        // CountedCell. A dequeued cell may still carry the text of the row it showed before, so
        // text and label are written on each call.
        auto cell = std::static_pointer_cast<CountedCell>(t.dequeueReusableCell("row", p));
        cell->text = rows[std::size_t(p.section)][std::size_t(p.row)];
        cell->accessibilityLabel = cell->text;
        return cell;
    }
    bool canEditRow(TableView&, IndexPath p) override
    {
        ++editAsks;
        return p.row != 0; // the first row of each section stays
    }
    void commitEditing(TableView& t, EditingStyle, IndexPath p) override
    {
        log += "commit" + name(p) + " ";
        auto& sec = rows[std::size_t(p.section)];
        sec.erase(sec.begin() + p.row);
        // The transaction lives to the end of this function, so the fade started by deleteRows
        // belongs to it. Its callback runs when that animation has finished, not when the function
        // returns, which is why "transaction" comes last in the log.
        Transaction tx([this] { log += "transaction "; });
        t.deleteRows({p}, RowAnimation::Fade);
    }
    // No value refuses the selection, another path redirects it, and the path passed in accepts it
    // as it is.
    std::optional<IndexPath> willSelectRow(TableView&, IndexPath p) override
    {
        if (refuse) return std::nullopt;
        return redirect ? redirect : p;
    }
    void didSelectRow(TableView&, IndexPath p) override { log += "select" + name(p) + " "; }
    void didDeselectRow(TableView&, IndexPath p) override { log += "deselect" + name(p) + " "; }
    void willBeginEditingRow(TableView&, IndexPath p) override { log += "swipe" + name(p) + " "; }
    void didEndEditingRow(TableView&, std::optional<IndexPath> p) override
    {
        log += "endswipe" + (p ? name(*p) : std::string()) + " ";
    }
    static std::string name(IndexPath p) { return std::to_string(p.section) + "." + std::to_string(p.row); }
};

struct TableViewStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<TableView> table;
    Model model;

    TableViewStage(std::vector<std::vector<std::string>> rows, Rect frame = Rect(0, 0, 320, 600),
                   TableStyle style = TableStyle::Plain)
        : table(make<TableView>(frame, style))
    {
        CountedCell::alive = CountedCell::made = 0;
        model.rows = std::move(rows);
        table->registerCell("row", [](const std::string& id) { return make<CountedCell>(id); });
        table->dataSource = &model;
        table->setDelegate(&model);
        vc->view().addSubview(table);
        host.setRoot(vc);
        table->reloadData();
        // Runs the host until nothing is pending, so a test starts with its cells in place and no
        // animation under way.
        host.runUntilIdle();
    }
    ~TableViewStage()
    {
        // Members are destroyed in reverse order, the model before the table, so the table must
        // let go of both pointers here or it would be left holding the address of a dead model.
        table->dataSource = nullptr;
        table->setDelegate(nullptr);
    }
    std::string textAt(IndexPath p)
    {
        // A row without a cell, such as one scrolled out of view, gives "-" instead of a null
        // access.
        auto* c = static_cast<CountedCell*>(table->cellForRow(p));
        return c ? c->text : "-";
    }
    // Row rectangles are in the table's own coordinates, which move with scrolling; converting to
    // nullptr gives the window coordinates that the host's touches use.
    Point rowCenter(IndexPath p) { return table->convert(table->rectForRow(p).center(), nullptr); }
};

std::vector<std::vector<std::string>> threeSections()
{
    return {{"a0", "a1", "a2", "a3"}, {"b0", "b1", "b2", "b3"}, {"c0", "c1", "c2", "c3"}};
}

} // namespace

TEST(TableView, SwipeDeleteCommitsWithRowAnimationAndTransaction)
{
    TableViewStage st(threeSections());
    // The old top of b2. Once b1 is deleted, b3 becomes row 2 and has to end at this same height.
    const double gone = st.table->rectForRow({1, 2}).y();
    const Point from = st.rowCenter({1, 1});
    st.host.drag(from, {from.x - 120, from.y}, 0.2);
    ASSERT_EQ(st.table->swipedRow(), (IndexPath{1, 1}));
    EXPECT_EQ(st.model.log, "swipe1.1 ");
    EXPECT_EQ(st.table->contentOffset().y, 0) << "a sideways swipe does not scroll";
    // Taken before the delete, since afterwards the path {1, 1} leads to the cell of b2 and the
    // fading cell could no longer be found by path.
    TableViewCell* cell = st.table->cellForRow({1, 1});
    ASSERT_TRUE(cell->showsDeleteConfirmation());

    st.host.tap(*cell->deleteButton());
    EXPECT_EQ(st.model.log, "swipe1.1 commit1.1 endswipe1.1 ");
    // The deleted row fades while the rows below move up into its place.
    EXPECT_EQ(st.textAt({1, 1}), "b2");
    // Halfway through, the presentation values are still in motion while the table's row
    // rectangles already give the final layout, so the cell now at {1, 1} is drawn below its
    // target.
    st.host.advance(kTableRowAnimationDuration / 2);
    EXPECT_LT(cell->presentationAlpha(), 1.0);
    EXPECT_GT(st.table->cellForRow({1, 1})->presentationFrame().y(), st.table->rectForRow({1, 1}).y());
    EXPECT_EQ(st.model.log, "swipe1.1 commit1.1 endswipe1.1 ");
    // One and a half durations have passed by now, so the animation is over and the transaction's
    // callback has run.
    st.host.advance(kTableRowAnimationDuration);
    EXPECT_EQ(st.model.log, "swipe1.1 commit1.1 endswipe1.1 transaction ");
    EXPECT_EQ(st.table->cellForRow({1, 1})->frame().y(), st.table->rectForRow({1, 1}).y());
    EXPECT_EQ(st.table->rectForRow({1, 2}).y(), gone) << "b3 took b2's place";
    EXPECT_EQ(st.table->numberOfRows(1), 3);
    EXPECT_EQ(cell->superview(), nullptr) << "the faded cell left the table";
}

TEST(TableView, SwipeRefusedRowsAndTouchesElsewhereCloseTheButton)
{
    TableViewStage st(threeSections());
    Point p = st.rowCenter({0, 0}); // cannot be edited: the drag does nothing
    st.host.drag(p, {p.x - 120, p.y}, 0.2);
    EXPECT_FALSE(st.table->swipedRow());
    p = st.rowCenter({2, 3});
    st.host.drag(p, {p.x - 120, p.y}, 0.2);
    EXPECT_EQ(st.table->swipedRow(), (IndexPath{2, 3}));
    st.host.tap(*st.table->cellForRow({0, 1}));
    EXPECT_FALSE(st.table->swipedRow());
    EXPECT_EQ(st.model.log, "swipe2.3 endswipe2.3 ") << "the closing touch selects nothing";
}

TEST(TableView, ScrollingThousandRowsKeepsAtMostVisiblePlusTwoCells)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back("r" + std::to_string(i));
    TableViewStage st({rows}, Rect(0, 0, 320, 480));
    // A height of 480 holds 10.9 rows of 44, rounded up to 11, and one more shows when both the
    // top and bottom rows are cut: 12. With two spare cells the limit is 14.
    const std::size_t visibleMax = std::size_t(std::ceil(480.0 / 44)) + 1;
    EXPECT_EQ(st.textAt({0, 0}), "r0");
    // A step of 37 is shorter than a row, so no row is jumped over, and the edges cut the rows at
    // changing places.
    for (double y = 0; y < 44 * 1000 - 480; y += 37) {
        st.table->setContentOffset({0, y});
        ASSERT_LE(std::size_t(CountedCell::alive), visibleMax + 2) << y;
        // The table's own count has to agree with the number of cell objects in existence, so a
        // cell kept alive outside that count would show up here.
        ASSERT_EQ(st.table->liveCellCount(), std::size_t(CountedCell::alive));
    }
    // A flick: drag up fast, then coast.
    st.host.drag({160, 400}, {160, 100}, 0.05, 4);
    // Two seconds in steps of a sixtieth, checking the limit on each frame of the coasting and not
    // just at rest.
    for (int i = 0; i < 120; ++i) {
        st.host.advance(1.0 / 60);
        ASSERT_LE(std::size_t(CountedCell::alive), visibleMax + 2);
    }
    const auto visible = st.table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    const IndexPath first = visible.front();
    EXPECT_EQ(st.textAt(first), "r" + std::to_string(first.row)) << "reused cells show their new rows";
    // The limit on living cells would also hold if cells were destroyed and made anew for each
    // row. Counting every construction shows that the same few served the whole scroll.
    EXPECT_LE(CountedCell::made, int(visibleMax + 2));
}

TEST(TableView, SelectionRules)
{
    TableViewStage st(threeSections());
    st.host.tap(*st.table->cellForRow({0, 1}));
    st.host.tap(*st.table->cellForRow({0, 2}));
    // With single selection the old row is deselected before the new one is reported as selected.
    EXPECT_EQ(st.model.log, "select0.1 deselect0.1 select0.2 ");
    EXPECT_TRUE(st.table->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(st.table->cellForRow({0, 1})->isSelected());

    st.model.log.clear();
    st.model.redirect = IndexPath{2, 0};
    st.host.tap(*st.table->cellForRow({1, 3}));
    // The log names the row the model chose, 2.0, and not the tapped 1.3.
    EXPECT_EQ(st.model.log, "deselect0.2 select2.0 ");
    EXPECT_EQ(st.table->indexPathForSelectedRow(), (IndexPath{2, 0}));

    st.model.log.clear();
    st.model.redirect.reset();
    st.model.refuse = true;
    st.host.tap(*st.table->cellForRow({1, 0}));
    // A refusal also leaves the earlier selection alone: 2.0 stays selected and is still there in
    // the multiple selection below.
    EXPECT_EQ(st.model.log, "");

    st.model.refuse = false;
    st.table->allowsMultipleSelection = true;
    st.host.tap(*st.table->cellForRow({1, 0}));
    st.host.tap(*st.table->cellForRow({1, 0})); // a second tap deselects
    EXPECT_EQ(st.model.log, "select1.0 deselect1.0 ");
    EXPECT_EQ(st.table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{2, 0}}));

    // Code selection calls no delegate and reaches a reused cell.
    st.model.log.clear();
    st.table->selectRow(IndexPath{0, 3}, false, ScrollPosition::None);
    EXPECT_TRUE(st.table->cellForRow({0, 3})->isSelected());
    st.table->deselectRow({0, 3}, false);
    EXPECT_FALSE(st.table->cellForRow({0, 3})->isSelected());
    EXPECT_EQ(st.model.log, "");
}

TEST(TableView, EditModeAsksEveryRowAndShowsDeleteButtons)
{
    TableViewStage st(threeSections());
    // Building the table may already have asked about rows, so counting starts again just before
    // edit mode.
    st.model.editAsks = 0;
    st.table->setEditing(true, false);
    // Three sections of four rows, each row asked once.
    EXPECT_EQ(st.model.editAsks, 12);
    EXPECT_FALSE(st.table->cellForRow({0, 0})->showsDeleteConfirmation());
    ASSERT_TRUE(st.table->cellForRow({0, 2})->showsDeleteConfirmation());
    st.host.tap(*st.table->cellForRow({0, 2})->deleteButton());
    // A delete in edit mode commits without the swipe callbacks, as no row was swiped open.
    EXPECT_EQ(st.model.log, "commit0.2 ");
    st.host.advance(1);
    EXPECT_EQ(st.textAt({0, 2}), "a3");
    st.table->setEditing(false, false);
    EXPECT_FALSE(st.table->cellForRow({0, 2})->showsDeleteConfirmation());
}

TEST(TableView, AnimatedUpdatesMoveRowsAndMismatchesReload)
{
    TableViewStage st(threeSections());
    TableViewCell* b1 = st.table->cellForRow({1, 1});
    bool done = false;
    {
        Transaction tx([&] { done = true; });
        // Section 1 goes from b0 b1 b2 b3 to new b0 b1 b2 b3, and the erase at index 3 then leaves
        // new b0 b1 b3.
        st.model.rows[1].insert(st.model.rows[1].begin(), "new");
        st.model.rows[1].erase(st.model.rows[1].begin() + 3); // b2
        st.table->beginUpdates();
        st.table->insertRows({{1, 0}}, RowAnimation::Top);
        // Deleted paths count in the rows before the update and inserted paths in the rows after
        // it: b2 was row 2 at the start, although it stood at index 3 once "new" was in the model.
        st.table->deleteRows({{1, 2}}, RowAnimation::Fade);
        st.table->endUpdates();
    }
    EXPECT_EQ(st.textAt({1, 0}), "new");
    EXPECT_EQ(st.table->cellForRow({1, 2}), b1) << "b1 moved down one row, the same cell";
    EXPECT_EQ(st.textAt({1, 3}), "b3");
    EXPECT_NE(b1->presentationFrame().y(), b1->frame().y()) << "it slides there";
    st.host.advance(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(b1->presentationFrame().y(), st.table->rectForRow({1, 2}).y());

    st.model.rows[0].push_back("x");
    // Four rows less one would be 3, but the model now has 5, so the table drops the animated
    // update and reloads from the model.
    st.table->deleteRows({{0, 0}}, RowAnimation::Fade); // the model added a row instead
    EXPECT_EQ(st.table->numberOfRows(0), 5);
    EXPECT_EQ(st.textAt({0, 4}), "x");

    st.model.rows[2].erase(st.model.rows[2].begin());
    // The section becomes c1 c2 c0 c3. The target of a move is the row's place after it was taken
    // out, hence index 2 both here and in moveRow.
    st.model.rows[2].insert(st.model.rows[2].begin() + 2, "c0");
    st.table->moveRow({2, 0}, {2, 2});
    EXPECT_EQ(st.textAt({2, 0}), "c1");
    EXPECT_EQ(st.textAt({2, 2}), "c0");
}

TEST(TableView, GroupedSectionsHeadersFooterViewAndScrollToRow)
{
    struct Headers : Model
    {
        Ref<View> viewForHeader(TableView&, int s) override
        {
            auto v = make<View>();
            v->tag = 100 + s;
            return v;
        }
    };
    std::vector<std::string> rows(30, "r");
    TableViewStage st({rows, rows}, Rect(0, 0, 320, 400), TableStyle::Grouped);
    Headers h;
    h.rows = st.model.rows;
    st.table->dataSource = &h;
    st.table->setDelegate(&h);
    auto footer = make<View>(Rect(0, 0, 10, 50));
    st.table->setTableFooterView(footer);
    st.table->reloadData();
    EXPECT_EQ(st.table->rectForRow({1, 0}).y(), 22 + 30 * 44 + 22);
    // Each section is a header of 22 and 30 rows of 44, 1342 in all; twice that and the footer's
    // own height of 50 make 2734.
    EXPECT_EQ(st.table->contentSize().height, 2 * (22 + 30 * 44) + 50);
    ASSERT_NE(st.table->headerView(0), nullptr);
    EXPECT_EQ(st.table->headerView(0)->tag, 100);
    EXPECT_EQ(st.table->headerView(1), nullptr) << "made only when it shows";
    // Row {1, 0} starts at 1364, so its header, from 1342 to 1364, ends exactly at the top edge
    // and does not count as showing.
    st.table->scrollToRow({1, 0}, ScrollPosition::Top, false);
    EXPECT_EQ(st.table->contentOffset().y, st.table->rectForRow({1, 0}).y());
    EXPECT_EQ(st.table->headerView(1), nullptr) << "just above the top";
    st.table->scrollToRow({1, 0}, ScrollPosition::Middle, false);
    ASSERT_NE(st.table->headerView(1), nullptr);
    // Centring the last row would need an offset of 2662 - 200 = 2462, but the content ends at
    // 2734 - 400 = 2334, so the offset stops there.
    st.table->scrollToRow({1, 29}, ScrollPosition::Middle, false);
    EXPECT_EQ(st.table->contentOffset().y, st.table->maximumOffset().y);
    EXPECT_EQ(st.table->indexPathForRowAtPoint(st.table->rectForRow({1, 29}).center()), (IndexPath{1, 29}));
    // The local model is declared after the stage and so destroyed before it; the table has to
    // drop it while it still exists.
    st.table->dataSource = nullptr;
    st.table->setDelegate(nullptr);
}

TEST(TableView, RotatedTableScrollsAlongItsOwnAxisAndHitsTheRightRow)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 50; ++i) rows.push_back("s" + std::to_string(i));
    TableViewStage st({rows}, Rect(300, 0, 300, 600));
    // A quarter turn: the table's rows run left to right on screen, as a timeline's do.
    st.table->setTransform(AffineTransform::rotation(-M_PI / 2));
    st.host.runUntilIdle();
    const Point c = st.host.center(*st.table);
    st.host.drag({c.x + 100, c.y}, {c.x - 100, c.y}, 0.5, 10);
    // Lets the coasting end, so the tap meets a table at rest.
    st.host.advance(3);
    EXPECT_GT(st.table->contentOffset().y, 150) << "a leftward drag moves along the table's rows";
    EXPECT_EQ(st.table->contentOffset().x, 0);
    const auto visible = st.table->indexPathsForVisibleRows();
    // A row from the middle of the visible ones is not cut by an edge, so the centre of its cell
    // can be touched.
    const IndexPath target = visible[visible.size() / 2];
    st.host.tap(*st.table->cellForRow(target));
    EXPECT_EQ(st.table->indexPathForSelectedRow(), target);
    EXPECT_EQ(st.model.log, "select0." + std::to_string(target.row) + " ");
}

TEST(TableView, ShownRowsFollowANewWidthOfTheTable)
{
    TableViewStage st(threeSections(), Rect(0, 0, 90, 600));
    const IndexPath second{0, 1};
    const double top = st.table->rectForRow(second).y();
    ASSERT_NE(st.table->cellForRow(second), nullptr);
    // No reload follows: the cells already on show have to take the new width from the frame
    // change alone.
    st.table->setFrame({0, 0, 61, 600});
    st.host.runUntilIdle();
    ASSERT_FALSE(st.table->visibleCells().empty());
    for (const TableViewCell* cell : st.table->visibleCells()) EXPECT_EQ(cell->frame().width(), 61);
    EXPECT_EQ(st.table->cellForRow(second)->frame().y(), top);
}

TEST(TableView, SeparatorsFollowTheRowsAndTheirInset)
{
    TableViewStage st(threeSections());
    st.vc->view().setBackgroundColor(Color::black());
    st.table->separatorColor = Color::white();
    st.table->reloadData();
    st.table->setContentOffset({0, 10});
    const Rect row = st.table->convert(st.table->rectForRow({0, 2}), nullptr);
    auto img = st.host.render();
    // A quarter point above the row's lower edge falls inside the thin separator line. At x 100
    // the line is drawn, while x 5 lies in the inset before it starts.
    EXPECT_TRUE(uiprobe::near(img->colorAt({100, row.maxY() - 0.25}), Color::white(), 0.05));
    EXPECT_TRUE(uiprobe::near(img->colorAt({5, row.maxY() - 0.25}), Color::black(), 0.05)) << "inset";
    EXPECT_TRUE(uiprobe::near(img->colorAt({100, row.midY()}), Color::black(), 0.05));
    st.table->separatorColor.reset();
    st.table->reloadData();
    img = st.host.render();
    EXPECT_TRUE(uiprobe::near(img->colorAt({100, row.maxY() - 0.25}), Color::black(), 0.05));
}
