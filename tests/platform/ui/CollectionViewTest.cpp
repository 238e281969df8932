// The pack grid's collection view: flow-layout frames, visible cells only, highlight while a finger rests
// on an item and selection when it lifts, no selection when the finger scrolls the grid.
#include "platform/ui/CollectionView.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

namespace {

// Serves as both data source and delegate of a collection view in place of the pack grid's real
// model. It hands out recycled cells tagged with their row and writes highlight, unhighlight and
// selection to a string with the row number. CollectionViewStage connects it to a 330 by 400 grid
// on a headless host, and the tests then check frames by arithmetic and touches by that string.
struct Grid : CollectionViewDataSource, CollectionViewDelegate
{
    int items = 40;
    std::string log;
    int numberOfItems(CollectionView&, int) override { return items; }
    Ref<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override
    {
        auto cell = cv.dequeueReusableCell("pack", p);
        cell->tag = p.row;
        return cell;
    }
    void didHighlightItem(CollectionView&, IndexPath p) override
    {
        log += "hi" + std::to_string(p.row) + " ";
    }
    void didUnhighlightItem(CollectionView&, IndexPath p) override
    {
        log += "lo" + std::to_string(p.row) + " ";
    }
    void didSelectItem(CollectionView&, IndexPath p) override { log += "sel" + std::to_string(p.row) + " "; }
};

struct CollectionViewStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<CollectionView> grid;
    Grid model;

    explicit CollectionViewStage(FlowLayout layout) : grid(make<CollectionView>(Rect(0, 0, 330, 400), layout))
    {
        grid->dataSource = &model;
        grid->setDelegate(&model);
        vc->view().addSubview(grid);
        host.setRoot(vc);
        host.runUntilIdle();
    }
    // Members are destroyed in reverse order, so model goes before grid. The grid's pointers to it
    // are cleared first and cannot dangle while the grid is torn down.
    ~CollectionViewStage()
    {
        grid->dataSource = nullptr;
        grid->setDelegate(nullptr);
    }
};

} // namespace

TEST(CollectionView, FlowLayoutFrames)
{
    struct Case
    {
        double itemWidth, interitem;
        EdgeInsets inset;
        // With a single item per line, item1 is already the first item of the next line, so the
        // last row of the table gives the same rectangle twice.
        Rect item0, item1, itemNextLine;
        int perLine;
    };
    // 330 wide: the free width of a line spreads between its items (three of 100: 15 apart).
    for (auto c : std::to_array<Case>({
             {100, 10, {}, {0, 0, 100, 100}, {115, 0, 100, 100}, {0, 110, 100, 100}, 3},
             {150, 10, {}, {0, 0, 150, 100}, {180, 0, 150, 100}, {0, 110, 150, 100}, 2},
             {100, 10, {5, 15, 0, 15}, {15, 5, 100, 100}, {215, 5, 100, 100}, {15, 115, 100, 100}, 2},
             {300, 10, {}, {15, 0, 300, 100}, {15, 110, 300, 100}, {15, 110, 300, 100}, 1},
         })) {
        SCOPED_TRACE(c.itemWidth);
        // The line spacing stays at its default, which the expected frames take to be 10. In the
        // inset case 300 points are left, too few for three items and two gaps (320), so two
        // remain and the free 100 points put the second at 15 + 100 + 100 = 215.
        FlowLayout l;
        l.itemSize = {c.itemWidth, 100};
        l.minimumInteritemSpacing = c.interitem;
        l.sectionInset = c.inset;
        CollectionViewStage st(l);
        EXPECT_EQ(st.grid->frameForItem({0, 0}), c.item0);
        EXPECT_EQ(st.grid->frameForItem({0, 1}), c.item1);
        EXPECT_EQ(st.grid->frameForItem({0, c.perLine}), c.itemNextLine);
        // Rounds up, so a partly filled last line counts: 40 items at three per line need 14
        // lines, which makes 14 * 100 + 13 * 10 = 1530 points without insets.
        const int lines = (40 + c.perLine - 1) / c.perLine;
        EXPECT_EQ(st.grid->contentSize().height,
                  c.inset.top + lines * 100 + (lines - 1) * 10 + c.inset.bottom);
    }
}

TEST(CollectionView, VisibleCellsOnlyAndTouches)
{
    FlowLayout l;
    l.itemSize = {100, 100};
    CollectionViewStage st(l);
    EXPECT_EQ(st.grid->visibleCells().size(), 12u) << "four lines of three show in 400 points";
    EXPECT_EQ(st.grid->cellForItem({0, 12}), nullptr);
    // Lines are 110 apart, so item 12, first of the fifth line, comes to the top. Its tag shows
    // that the cell was set up for the new row; the limit of 15 allows one line beyond the twelve
    // in view.
    st.grid->setContentOffset({0, 440});
    ASSERT_NE(st.grid->cellForItem({0, 12}), nullptr);
    EXPECT_EQ(st.grid->cellForItem({0, 12})->tag, 12);
    EXPECT_EQ(st.grid->cellForItem({0, 0}), nullptr);
    EXPECT_LE(st.grid->visibleCells().size(), 15u);

    CollectionViewCell* cell = st.grid->cellForItem({0, 13});
    const int f = st.host.touchDown(st.host.center(*cell));
    st.host.advance(0.05);
    EXPECT_TRUE(cell->isHighlighted());
    st.host.up(f);
    st.host.runUntilIdle();
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    // The highlight must be taken back before the selection is reported.
    EXPECT_EQ(st.model.log, "hi13 lo13 sel13 ");

    st.model.log.clear();
    const Point p = st.host.center(*st.grid->cellForItem({0, 16}));
    // The touch first highlights item 16; moving 150 points turns it into a scroll, which takes
    // the highlight back without a selection. The earlier selection of row 13 stays.
    st.host.drag(p, {p.x, p.y - 150}, 0.3);
    EXPECT_EQ(st.model.log, "hi16 lo16 ") << "a drag scrolls and selects nothing";
    EXPECT_EQ(st.grid->selectedItem(), (IndexPath{0, 13}));

    // Row 13 does not exist among five items, so the selection must not survive the reload.
    st.model.items = 5;
    st.grid->reloadData();
    EXPECT_EQ(st.grid->selectedItem(), std::nullopt);
}
