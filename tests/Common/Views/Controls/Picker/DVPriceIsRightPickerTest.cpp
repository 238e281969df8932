// The wheel picker: padding rows around the data, settling on the nearest row (half a row rounds back),
// the will/did reports of flicks and taps, reloads that shrink the rows, the disabled look, and the rests
// that name no row (a picker shorter than its rows, an offset past either end).
#include "Common/Views/Controls/Picker/DVPriceIsRightPicker.h"

#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ui;

namespace {

// Height of one row in points on the default stage: a picker 200 high showing 5 rows gives 200 / 5
// = 40. Offsets the tests expect are written as a row number times this.
constexpr double kRow = 40;

// Plays both roles the picker asks for, so one object gives the rows and collects the reports.
// Tests change the row count directly, and the picker takes it up at the next reloadData.
struct Source : DVPriceIsRightPickerDatasource, DVPriceIsRightPickerDelegate
{
    int rows = 12;
    int visible = 5;
    // Both kinds go into one list, so a comparison checks their order as well as their rows.
    std::vector<std::pair<char, int>> reports; // 'w' will, 'd' did

    int numberOfRowsInPicker(DVPriceIsRightPicker&) override { return rows; }
    std::string textForRow(DVPriceIsRightPicker&, int row) override
    {
        // Rows count from 0 and titles from 1: row 5 reads "Row 6", which is how the tap test
        // finds it.
        return "Row " + std::to_string(row + 1);
    }
    int numberOfVisibleRows(DVPriceIsRightPicker&) override { return visible; }
    void willEndSelecting(DVPriceIsRightPicker&, int row) override { reports.emplace_back('w', row); }
    void didEndSelecting(DVPriceIsRightPicker&, int row) override { reports.emplace_back('d', row); }
};

using Reports = std::vector<std::pair<char, int>>;

// A picker laid out in a panel and at rest on row 0, with its reports still empty. Tests move the
// wheel from there and compare the offset, the selection and the reports.
struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Source source;
    Ref<View> panel;
    Ref<DVPriceIsRightPicker> picker;

    explicit Stage(const char* profile = "ipad", int rows = 12, double height = 5 * kRow)
        : host(DeviceProfile::named(profile))
    {
        source.rows = rows;
        vc->view().setBackgroundColor(Color::fromWhite(0.12));
        // The owner's decoration marking the centred row: a band behind the wheel.
        panel = make<View>(Rect{20, 60, 160, height});
        panel->setBackgroundColor(Color::fromWhite(0.18));
        // Matches the middle of the five visible rows: (200 - 40) / 2 = 80, so the band runs from
        // 80 to 120, where the third row lies.
        auto band = make<View>(Rect{0, std::floor((height - kRow) / 2), 160, kRow});
        band->setBackgroundColor(Color{0.16, 0.42, 0.62, 1});
        panel->addSubview(band);
        picker = make<DVPriceIsRightPicker>(Rect{0, 0, 160, height});
        picker->setPirdatasource(&source);
        picker->setPirdelegate(&source);
        picker->setFrame(picker->frame()); // the source now gives the visible rows
        panel->addSubview(picker);
        vc->view().addSubview(panel);
        host.setRoot(vc);
        picker->reloadData();
        host.runUntilIdle();
    }
    // Stands in for the end of a coast: it places the wheel and makes the end-of-deceleration call
    // itself. That allows exact fractions a drag could not be relied on to hit; 3.6 rows becomes
    // an offset of 144.
    void restAt(double rows)
    {
        picker->setContentOffset({0, rows * picker->cellHeight()});
        picker->scrollViewDidEndDecelerating(*picker);
    }
    // Looks through the subviews instead of asking for known rows, so a highlight left behind on
    // some other cell is counted too.
    int selectedCells() const
    {
        int n = 0;
        for (const auto& v : picker->subviews())
            if (auto* c = dynamic_cast<DVPriceIsRightPickerCell*>(v.get()); c && c->isSelected()) ++n;
        return n;
    }
};

} // namespace

TEST(DVPriceIsRightPicker, PadsTheRowsSoEveryRowCanBeCentred)
{
    Stage s;
    EXPECT_EQ(s.picker->cellHeight(), kRow);
    // 12 rows and 4 blanks: with 5 visible rows, 5 / 2 = 2 blank rows go above the data and 2
    // below.
    EXPECT_EQ(s.picker->cellCount(), 16);
    EXPECT_DOUBLE_EQ(s.picker->contentSize().height, 16 * kRow);
    EXPECT_EQ(s.picker->selectedIndex(), 0);
    // Blank rows above: the first data row sits in the middle of the visible rows.
    EXPECT_DOUBLE_EQ(s.picker->cellForRow(0)->frame().y(), 2 * kRow);
    s.picker->setSelectedIndex(11);
    EXPECT_DOUBLE_EQ(s.picker->contentOffset().y, 11 * kRow);
    // The padding makes the last row the end of the scroll range: 16 * 40 of content less 200
    // visible is 440, which is 11 * 40.
    EXPECT_DOUBLE_EQ(s.picker->maximumOffset().y, 11 * kRow);
    EXPECT_TRUE(s.picker->cellForRow(11)->isSelected());
    EXPECT_EQ(s.selectedCells(), 1);
    EXPECT_EQ(s.picker->cellForRow(11)->mainTitleLabel()->text(), "Row 12");
    // A change made in code is not reported.
    EXPECT_TRUE(s.source.reports.empty());

    // No rows: only the padding.
    Stage empty("ipad", 0);
    EXPECT_EQ(empty.picker->cellCount(), 4);
    EXPECT_EQ(empty.picker->cellForRow(0), nullptr);
}

TEST(DVPriceIsRightPicker, SettlesOnTheNearestRealRow)
{
    const struct
    {
        const char* name;
        // The selection starts at row 0, so a rest that settles on row 0 gives no 'd': did is
        // reported only when the selection changes. A rest exactly on row 3 gives one although the
        // wheel has no distance left to travel.
        double restRows; // where the wheel came to rest, in rows
        int row;
        Reports reports; // after the wheel rests
    } cases[] = {
        {"0.6 past row 3 goes on to row 4", 3.6, 4, {{'w', 4}, {'d', 4}}},
        {"half a row past row 3 rounds back", 3.5, 3, {{'w', 3}, {'d', 3}}},
        {"exactly on row 3", 3.0, 3, {{'w', 3}, {'d', 3}}},
        {"back on the selected row", 0.2, 0, {{'w', 0}}},
        // Rests past the ends (a bounce cut short) still report a row the data has.
        {"past the last row", 13.3, 11, {{'w', 11}, {'d', 11}}},
        {"above the first row", -1.7, 0, {{'w', 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stage for each case, because the expected reports depend on row 0 being selected
        // beforehand.
        Stage s;
        s.restAt(c.restRows);
        // Checked before the animations run: the selection moves to the new row at once, and the
        // wheel follows.
        EXPECT_EQ(s.picker->selectedIndex(), c.row);
        ASSERT_FALSE(s.source.reports.empty());
        EXPECT_EQ(s.source.reports.front(), std::make_pair('w', c.row))
            << "will is told before the wheel rests";
        // Runs the correction to its end. For a rest at 3.6 rows the offset goes from 144 to 160,
        // and the full list of reports can then be compared.
        s.host.flushAnimations();
        EXPECT_DOUBLE_EQ(s.picker->contentOffset().y, c.row * kRow);
        EXPECT_EQ(s.source.reports, c.reports);
        EXPECT_TRUE(s.picker->cellForRow(c.row)->isSelected());
        EXPECT_EQ(s.selectedCells(), 1);
    }
}

TEST(DVPriceIsRightPicker, AFlickComesToRestOnARowAndReportsIt)
{
    Stage s;
    const Point c = s.host.center(*s.picker);
    // Drags 132 points upwards. The coast adds a distance the test does not fix, so it reads the
    // row reached and checks that offset, reports and highlight agree on it.
    s.host.drag(c, {c.x, c.y - 3.3 * kRow}, 0.3, 10);
    s.host.advance(3); // the coast
    // The coast and the correction are separate steps. The wheel must be out of the first before
    // flushing the second, or the offset could still lie between two rows.
    EXPECT_FALSE(s.picker->isDecelerating());
    s.host.flushAnimations(); // the correction onto the row
    const int row = s.picker->selectedIndex();
    EXPECT_GT(row, 0);
    EXPECT_LE(row, 11);
    EXPECT_DOUBLE_EQ(s.picker->contentOffset().y, row * kRow);
    EXPECT_EQ(s.source.reports, (Reports{{'w', row}, {'d', row}}));
    EXPECT_TRUE(s.picker->cellForRow(row)->isSelected());
}

TEST(DVPriceIsRightPicker, TapsScrollTheRowToTheCentre)
{
    Stage s;
    // Brings rows 1 to 5 into view, which puts "Row 6" on screen to be tapped.
    s.picker->setSelectedIndex(3);
    s.host.tap("Row 6"); // two rows below the centre
    EXPECT_EQ(s.source.reports, (Reports{{'w', 5}})) << "will is told at once";
    s.host.flushAnimations();
    EXPECT_EQ(s.source.reports, (Reports{{'w', 5}, {'d', 5}}));
    EXPECT_DOUBLE_EQ(s.picker->contentOffset().y, 5 * kRow);
    EXPECT_TRUE(s.picker->cellForRow(5)->isSelected());
    EXPECT_EQ(s.selectedCells(), 1);

    s.source.reports.clear();
    s.host.tap("Row 6"); // the centred row
    s.host.flushAnimations();
    // The tapped row is already selected, so will is told and did is not, as when a wheel settles
    // back on its own row.
    EXPECT_EQ(s.source.reports, (Reports{{'w', 5}}));
}

TEST(DVPriceIsRightPicker, ReloadKeepsTheSelectionWithinTheRows)
{
    Stage s;
    s.picker->setSelectedIndex(9);
    s.source.rows = 7;
    s.picker->reloadData();
    // Row 9 is gone when only 7 rows are left, so the selection drops to the last one, 7 - 1 = 6.
    // The offset follows it to 240.
    EXPECT_EQ(s.picker->selectedIndex(), 6);
    EXPECT_EQ(s.picker->cellCount(), 11);
    EXPECT_DOUBLE_EQ(s.picker->contentOffset().y, 6 * kRow);
    EXPECT_TRUE(s.picker->cellForRow(6)->isSelected());
    EXPECT_EQ(s.picker->cellForRow(7), nullptr);
    s.source.rows = 12;
    s.picker->reloadData();
    // Growing the data again does not bring row 9 back: the earlier selection is not remembered.
    // Neither reload is reported, as neither comes from the user.
    EXPECT_EQ(s.picker->selectedIndex(), 6);
    EXPECT_TRUE(s.source.reports.empty());
}

TEST(DVPriceIsRightPicker, DisabledShowsDimRowsAndTheOverlayAndIgnoresTouches)
{
    Stage s;
    s.picker->setSelectedIndex(2);
    s.picker->setDisabledOverlayImageName("DialogInfoIcon");
    ASSERT_TRUE(s.picker->disabledOverlay());
    // Naming the image creates the overlay, but it stays hidden while the picker is enabled.
    EXPECT_TRUE(s.picker->disabledOverlay()->isHidden());
    s.picker->setEnabled(false);
    // Only the highlight goes. The selected index stays 2, which lets the picker restore the look
    // when it is enabled again.
    EXPECT_EQ(s.selectedCells(), 0);
    for (const auto& v : s.picker->subviews())
        if (dynamic_cast<DVPriceIsRightPickerCell*>(v.get())) {
            EXPECT_DOUBLE_EQ(v->alpha(), 0.3);
        }
    const auto& overlay = *s.picker->disabledOverlay();
    EXPECT_FALSE(overlay.isHidden());
    // Centred in the visible rows, wherever the wheel stands.
    EXPECT_DOUBLE_EQ(overlay.frame().center().y, s.picker->contentOffset().y + 2.5 * kRow);
    EXPECT_NEAR(overlay.frame().center().x, 80, 0.5);

    // Row 4 is in view, two rows below the centre, so an enabled picker would take this tap. A
    // drag is tried next, and neither may move the selection or be reported.
    const int finger = s.host.touchDown(s.host.center(*s.picker->cellForRow(4)));
    s.host.up(finger);
    s.host.drag(s.host.center(*s.picker), {80, 0}, 0.2, 6);
    s.host.flushAnimations();
    EXPECT_TRUE(s.source.reports.empty());
    EXPECT_EQ(s.picker->selectedIndex(), 2);

    s.picker->setEnabled(true);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(s.picker->cellForRow(2)->isSelected());
    EXPECT_DOUBLE_EQ(s.picker->cellForRow(2)->alpha(), 1.0);
}

TEST(DVPriceIsRightPicker, APickerShorterThanItsRowsStillReportsARealRow)
{
    Stage s("ipad", 12, 3); // 5 rows in 3 points: rows 0 high
    // 3 points shared by 5 rows round down to a height of 0. An offset of 2 then cannot be turned
    // into a row by dividing, and the picker has to settle on row 0.
    EXPECT_EQ(s.picker->cellHeight(), 0);
    s.picker->setContentOffset({0, 2});
    s.picker->centerOnClosestPage();
    s.host.flushAnimations();
    EXPECT_EQ(s.picker->selectedIndex(), 0);
    EXPECT_EQ(s.source.reports, (Reports{{'w', 0}}));
}

// Draws an enabled wheel beside a disabled one on a tablet and a phone. The second wheel has a
// source of its own and no delegate.
TEST(DVPriceIsRightPicker, FixturePages)
{
    for (const char* profile : {"ipad", "iphone5"}) {
        SCOPED_TRACE(profile);
        Stage s(profile);
        s.picker->setSelectedIndex(4);
        auto second = make<DVPriceIsRightPicker>(Rect{0, 0, 120, 5 * kRow});
        Source src;
        src.rows = 8;
        second->setPirdatasource(&src);
        auto holder = make<View>(Rect{190, 60, 120, 5 * kRow});
        holder->setBackgroundColor(Color::fromWhite(0.18));
        holder->addSubview(second);
        s.vc->view().addSubview(holder);
        second->reloadData();
        second->setSelectedIndex(3);
        second->setDisabledOverlayImageName("DialogInfoIcon");
        second->setEnabled(false);
        s.host.runUntilIdle();
        EXPECT_TRUE(s.host.renderPNG(uiprobe::fixturePath(std::string("wheel-picker-") + profile + ".png")));
        // The source is declared after the picker and goes out of scope first, while the view tree
        // still holds the picker. Clearing the pointer keeps it from reaching a dead object.
        second->setPirdatasource(nullptr);
    }
}
