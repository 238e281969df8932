// The colour grid and the pad colour panel on the headless host with the application's session: the
// cells' geometry, their drawn corners, shadows and touch highlight, the panel's colour taps by group mode
// and the one active pads page per group.
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Performance/DVColorPickerViewController.h"
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "tests/Common/Views/Performance/PerformanceSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace ui;

namespace {

// Stands in for both owners at once: the grid's taps go to `colors` in the order they arrive, the
// panel's close requests are counted in `closes`. It does nothing in answer to either, so a panel
// that asks to be closed stays on screen and the test can still look at it.
struct Recorder : DVColorPickerViewControllerDelegate, DVPadColorDelegate
{
    std::vector<int> colors;
    int closes = 0;
    void colorPressed(int index) override { colors.push_back(index); }
    void padColorPickerShouldClose() override { ++closes; }
};

// The cell's colour at `alpha` over black at the inner shadow's alpha: what a shadowed pixel shows.
Color shadowed(int index)
{
    // Black laid over an opaque colour at alpha a leaves 1 - a of each channel, so every channel
    // is scaled by the same `k`. The result is opaque, because the shadow darkens the fill without
    // thinning it.
    const Color c = DVColorConsts::getColor(index);
    const double k = 1 - DVColorPickerButton::kShadowAlpha;
    return {c.red * k, c.green * k, c.blue * k, 1};
}

// Draws one cell straight into an image, without a host or session, so the cell's own drawing is
// all the image holds. At scale 1 a point is a pixel: in a 20-point cell 0.5 is the middle of the
// first pixel and 19.5 the middle of the last. `held` sets the highlighted state directly instead
// of going through a touch.
Ref<Image> drawCell(int index, bool held, Size size = {20, 20})
{
    auto cell = make<DVColorPickerButton>(Rect({0, 0}, size));
    cell->setColorIndex(index);
    cell->setHighlighted(held);
    return uiprobe::render(size, 1, [&](GraphicsContext& ctx) { cell->draw(ctx, cell->bounds()); });
}

using GridTest = perftest::PerformanceSession;

// The four sizes add up to the total less 7 points: 2 at either end and 1 in each of the three
// gaps. For 73 that leaves 66, which is 4 x 16 with 2 over, and the spare points go to the second
// and fourth cells, not to the last two. At 75 the remainder is used up and all four cells are 17.
TEST(DVColorPickerGrid, CellSizesShareTheRemainderFromTheRight)
{
    struct Case
    {
        double total;
        std::array<double, 4> want;
    };
    for (const Case& c : std::to_array<Case>({{71, {16, 16, 16, 16}},
                                              {72, {16, 16, 16, 17}},
                                              {73, {16, 17, 16, 17}},
                                              {74, {16, 17, 17, 17}},
                                              {75, {17, 17, 17, 17}}})) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(DVColorPickerViewController::cellSizes(c.total), c.want);
    }
}

// The frame is 74 wide and 71 high so that columns and rows divide differently: the widths come
// out as 16, 17, 17, 17 and the heights as 16 each. Columns then start at 2, 19, 37 and 55, rows
// at 2, 19, 36 and 53. Indices count from the bottom row upwards, so cell 0 is at y 53 and cell 12
// at y 2.
TEST_F(GridTest, CellsRunFromTwelveAtTheTopLeftToThreeAtTheBottomRight)
{
    auto grid = make<DVColorPickerViewController>();
    screen->view().addSubview(grid->viewRef());
    grid->view().setFrame({0, 0, 74, 71});
    host->runUntilIdle();
    struct Case
    {
        int cell;
        Rect frame;
    };
    for (const Case& c : std::to_array<Case>({{12, {2, 2, 16, 16}},
                                              {13, {19, 2, 17, 16}},
                                              {15, {55, 2, 17, 16}},
                                              {8, {2, 19, 16, 16}},
                                              {0, {2, 53, 16, 16}},
                                              {3, {55, 53, 17, 16}}})) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(grid->cell(c.cell)->frame(), c.frame);
        EXPECT_EQ(grid->cell(c.cell)->colorIndex(), c.cell);
    }
    // The background is inset by 1 point on every side, 74 - 2 by 71 - 2, which leaves a 1-point
    // rim of it around the cells that start at 2. The grid's own view has to stay clear, with
    // either no background colour or one of alpha 0.
    EXPECT_EQ(grid->backgroundView()->frame(), Rect(1, 1, 72, 69));
    EXPECT_EQ(grid->view().layer().cornerRadius, 5);
    EXPECT_FALSE(grid->view().backgroundColor() && grid->view().backgroundColor()->alpha > 0);
}

// Cells 7 and 12 tell the colour index apart from the place in reading order: counted from the top
// left they would be 11 and 0. The grid is also placed away from the origin, so a tap has to be
// converted into its coordinates to hit the right cell.
TEST_F(GridTest, ATapReportsTheCellsColourIndex)
{
    auto grid = make<DVColorPickerViewController>();
    Recorder rec;
    grid->setDelegate(&rec);
    screen->view().addSubview(grid->viewRef());
    grid->view().setFrame({100, 100, 190, 150});
    host->runUntilIdle();
    host->tap(*grid->cell(7));
    host->tap(*grid->cell(12));
    EXPECT_EQ(rec.colors, (std::vector<int>{7, 12}));
}

TEST(DVColorPickerCell, CornersShadowsAndHeldLook)
{
    // Pixel probes on a 20-point cell at scale 1: the grid corner pixel, the middle of each edge and the
    // centre.
    struct Case
    {
        int cell;
        bool cornerClear; // its own grid corner (bottom-left for 0, ...) is cut by the rounding
        Point corner;     // that corner's pixel
        std::array<bool, 4> shadedEdges; // left, right, top, bottom
    };
    // The order left, right, top, bottom must match `shadedEdges`, since the loop below uses one
    // index for both arrays. Each probe is at the middle of its edge, clear of the rounded
    // corners.
    const std::array<Point, 4> edges{Point{0.5, 10.5}, Point{19.5, 10.5}, Point{10.5, 0.5},
                                     Point{10.5, 19.5}};
    // Column is index % 4 and row, from the bottom, index / 4. An edge is shaded only where it
    // lies on the outside of the grid: cell 7 is column 3, row 1, so only its right edge is, while
    // 5 and 10 lie inside and have none. The corner cells 0, 3, 12 and 15 shade two edges and are
    // the only ones with a corner cut away.
    for (const Case& c : std::to_array<Case>({
             {0, true, {0.5, 19.5}, {true, false, false, true}},
             {1, false, {0.5, 19.5}, {false, false, false, true}},
             {3, true, {19.5, 19.5}, {false, true, false, true}},
             {4, false, {0.5, 0.5}, {true, false, false, false}},
             {7, false, {19.5, 0.5}, {false, true, false, false}},
             {5, false, {0.5, 0.5}, {false, false, false, false}},
             {10, false, {19.5, 19.5}, {false, false, false, false}},
             {12, true, {0.5, 0.5}, {true, false, true, false}},
             {14, false, {0.5, 0.5}, {false, false, true, false}},
             {15, true, {19.5, 0.5}, {false, true, true, false}},
         })) {
        SCOPED_TRACE(c.cell);
        auto img = drawCell(c.cell, false);
        const Color plain = DVColorConsts::getColor(c.cell);
        EXPECT_TRUE(uiprobe::near(img->colorAt({10.5, 10.5}), plain));
        // The image starts out empty, so a cut corner shows as low alpha. The limits are 0.5 and
        // 0.99, not 0 and 1, to leave room for smoothing along the curve.
        if (c.cornerClear)
            EXPECT_LT(img->colorAt(c.corner).alpha, 0.5);
        else
            EXPECT_GT(img->colorAt(c.corner).alpha, 0.99);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            SCOPED_TRACE(e);
            EXPECT_TRUE(
                uiprobe::near(img->colorAt(edges[e]), c.shadedEdges[e] ? shadowed(c.cell) : plain, 0.02));
        }
    }
    // Held: the fill at alpha 0.88.
    auto held = drawCell(6, true);
    // Nothing lies behind the cell in this image, so the held look can be read as the alpha of the
    // pixel itself.
    EXPECT_TRUE(uiprobe::near(held->colorAt({10.5, 10.5}), DVColorConsts::getColor(6).withAlpha(0.88), 0.02));
}

TEST_F(GridTest, HoldingACellRedrawsOnlyThatCell)
{
    auto grid = make<DVColorPickerViewController>();
    screen->view().addSubview(grid->viewRef());
    grid->view().setFrame({100, 100, 190, 150});
    host->runUntilIdle();
    // Cell 10 is the right-hand neighbour of cell 9. Both points and both colours are taken before
    // the touch, so the later renders are compared with the same pixels at rest, and the last
    // check shows that releasing the finger restores the fill.
    const Point p = host->center(*grid->cell(9));
    const Point q = host->center(*grid->cell(10));
    const Color before = host->render()->colorAt(p);
    const Color neighbour = host->render()->colorAt(q);
    const int finger = host->touchDown(p);
    host->runUntilIdle();
    EXPECT_TRUE(grid->cell(9)->isHighlighted());
    EXPECT_FALSE(grid->cell(10)->isHighlighted());
    EXPECT_FALSE(uiprobe::near(host->render()->colorAt(p), before));
    EXPECT_TRUE(uiprobe::near(host->render()->colorAt(q), neighbour));
    host->up(finger);
    host->runUntilIdle();
    EXPECT_FALSE(grid->cell(9)->isHighlighted());
    EXPECT_TRUE(uiprobe::near(host->render()->colorAt(p), before));
}

// The pad colour panel over the group's own pads page.
struct PadColorPanel : perftest::PerformanceSession
{
    std::shared_ptr<DVPadsViewController> groupPage;
    std::shared_ptr<DVPadColorViewController> panel;
    // The root's answer: the group's own pads page is on screen under the panel.
    dvtest::TestAppShell shell;
    Recorder rec;

    // Builds the situation the panel is opened in: the group's page is on screen and activated
    // first, then the panel is laid over it. The shell gets its pointer to the page before the
    // panel joins the screen, so the page is known by the time the panel appears. Select the pad
    // before calling this if the panel has to start on it.
    void open()
    {
        groupPage = std::make_shared<DVPadsViewController>();
        groupPage->setGroupIndex(0);
        screen->addChild(groupPage);
        screen->view().addSubview(groupPage->viewRef());
        groupPage->view().setFrame({0, 0, 400, 400});
        groupPage->activateView();
        panel = std::make_shared<DVPadColorViewController>(shell);
        panel->setDelegate(&rec);
        shell.padsPage = groupPage.get();
        screen->addChild(panel);
        screen->view().addSubview(panel->viewRef());
        host->runUntilIdle();
    }
};

TEST_F(PadColorPanel, ColourTapsColourTheCurrentPadOnlyInPadsMode)
{
    session->SetSelectedPad(0, 5);
    open();
    struct Case
    {
        eGroupDataMode mode;
        int color;
        int want;
    };
    const int original = session->GetColorForPad(0, 5);
    // Always a different colour from the original, wrapped into the 16 indices: 14 gives 17 % 16 =
    // 1.
    const int other = (original + 3) % 16;
    // The pads row must come last. It is the one that changes the colour, after which `original`
    // would no longer be what the pad shows, and the undo text read after the loop is the step it
    // leaves behind.
    for (const Case& c : std::to_array<Case>({{eGroupDataModeKeys, other, original},
                                              {eGroupDataModeRecorder, other, original},
                                              {eGroupDataModePads, other, other}})) {
        SCOPED_TRACE(c.mode);
        if (session->GetGroupMode(0) != c.mode) session->SetGroupMode(0, c.mode);
        session->SetSelectedPad(0, 5);
        host->runUntilIdle();
        // Read after the mode switch, so that only what the tap itself adds is counted: one step
        // when the colour changes and none when the tap is ignored.
        const std::size_t undo = session->GetUndoCount();
        host->tap(*panel->colorPickerVC().cell(c.color));
        host->runUntilIdle();
        EXPECT_EQ(session->GetColorForPad(0, 5), c.want);
        EXPECT_EQ(session->GetUndoCount(), undo + (c.want != original ? 1u : 0u));
    }
    // `rfind` with position 0 can match only at the start, so a result of 0 means that the text
    // begins with these words; whatever follows them is left open.
    EXPECT_EQ(session->GetUndoText(static_cast<std::size_t>(session->GetCurrentUndoPos()))
                  .rfind("Change Pad Color", 0),
              0u);
}

// Needs a phone profile whose panel has a pads page of its own. `open` activates the group's page
// first, so its stopped timer shows that the panel took over. After Back the panel is still in
// place, since the recorder only counts the request, and the timers must have changed over by
// then.
TEST_F(PadColorPanel, OnePadsPageOfTheGroupIsActiveAtATime)
{
    restart("iphone6");
    session->SetSelectedPad(0, 3);
    open();
    ASSERT_NE(panel->padsVC(), nullptr);
    EXPECT_TRUE(panel->padsVC()->timerRunning());
    EXPECT_FALSE(groupPage->timerRunning());
    EXPECT_EQ(panel->padsVC()->currentSelectedPadIndex(), 3u);
    EXPECT_EQ(panel->padsVC()->groupIndex(), 0);
    host->tap("Back");
    EXPECT_EQ(rec.closes, 1);
    EXPECT_FALSE(panel->padsVC()->timerRunning());
    EXPECT_TRUE(groupPage->timerRunning());
}

TEST_F(PadColorPanel, PaletteSitsAtTheBottom)
{
    struct Case
    {
        const char* profile;
        bool pads;
        double top, bottom;
    };
    for (const Case& c : std::to_array<Case>({{"ipad", false, -122, 6},
                                              {"iphone4s", false, -122, 6},
                                              {"iphone5", true, -180, 10},
                                              {"iphone6", true, -180, 10},
                                              {"iphone6plus", true, -180, 10}})) {
        SCOPED_TRACE(c.profile);
        restart(c.profile);
        open();
        EXPECT_EQ(panel->padsVC() != nullptr, c.pads);
        EXPECT_EQ(panel->paletteTopFromBottomConstraint()->constant(), c.top);
        EXPECT_EQ(panel->paletteBottomFromBottomConstraint()->constant(), c.bottom);
        const Rect v = panel->view().bounds();
        // The two constants have opposite signs: the top one is added to the view's height, the
        // bottom one subtracted. With -122 and 6 the palette is 116 points high, with -180 and 10
        // it is 170.
        EXPECT_EQ(panel->colorPickerContainer()->frame().minY(), v.height() + c.top);
        EXPECT_EQ(panel->colorPickerContainer()->frame().maxY(), v.height() - c.bottom);
        EXPECT_EQ(panel->colorPickerVC().view().frame(), panel->colorPickerContainer()->bounds());
        if (!c.pads) continue;
        // The sixteen pads whole, between the head and the palette.
        const Rect pads = panel->padsVC()->view().convert(panel->padsVC()->view().bounds(), &panel->view());
        EXPECT_TRUE(v.contains(pads));
        EXPECT_LE(pads.maxY(), panel->colorPickerContainer()->frame().minY());
        // Four rows of pads at no less than 60 points each.
        EXPECT_GE(pads.height(), 4 * 60.0);
    }
}

TEST_F(PadColorPanel, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        restart(profile);
        open();
        // The panel is rendered before the loose grid is added over its top left corner, otherwise
        // the grid would cover part of the picture.
        std::vector<uiprobe::PageCell> cells{{"pad colour panel", host->render(panel->view())}};
        auto grid = make<DVColorPickerViewController>();
        screen->view().addSubview(grid->viewRef());
        grid->view().setFrame({0, 0, 190, 150});
        // The finger stays down until the second picture is taken, since the held look ends with
        // the touch.
        const int finger = host->touchDown(host->center(*grid->cell(6)));
        host->runUntilIdle();
        cells.push_back({"grid 190 x 150, cell 6 held", host->render(grid->view())});
        host->up(finger);
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("pad_colour_") + profile + ".png",
                                               std::string("Colour grid and pad colour panel, ") + profile,
                                               cells, 2)
                         .empty());
    }
}

} // namespace
