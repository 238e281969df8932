// The list cells and section headers on the offscreen host, under the tablet and a phone: when each row
// paints its colour, the marks, the indentation by offset, the checked row, the hand-over row's button and
// the light header's shadow strip; and a fixture page of the rows.
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Controls/Cells/DVDrumvale1Cell.h"
#include "Common/Views/Controls/Cells/DVIconTextCell.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Controls/Cells/DVSelectableCell.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Tests that loop over these names build a new host for each, so colours and metrics that depend
// on the device are looked up again.
const char* const kProfiles[] = {"ipad", "iphone6"};

} // namespace

// Highlight and selection are independent flags. A DVSelectableCell is lit while either holds, a
// DVHighlightableCell only while highlighted. In "shud" the selectable cell stays lit after 'u',
// because it is still selected, and clears at 'd'; the plain one is lit after 'h' alone.
TEST(ListCells, HighlightAndSelectionPaintTheSharedColourOnlyWhileTheyHold)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        const Color lit = UIColorDVAdditional::cellBackgroundHighlighted(host.profile());
        const Color clear = Color::clear();
        // Steps: 'h'/'u' highlight on/off, 's'/'d' select on/off; the colour expected after each.
        const struct
        {
            // Both vectors need one entry per letter, since the loop runs to the end of this
            // string and indexes them without a check.
            const char* steps;
            std::vector<bool> selectable; // DVSelectableCell
            std::vector<bool> plain;      // DVHighlightableCell: selection paints nothing
        } cases[] = {
            {"hsdu", {true, true, true, false}, {true, true, true, false}},
            {"shud", {true, true, true, false}, {false, true, false, false}},
            {"hus", {true, false, true}, {true, false, false}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.steps);
            auto selectable = make<DVSelectableCell>("row", Rect(0, 0, 320, 44));
            auto plain = make<DVHighlightableCell>("row", Rect(0, 0, 320, 44));
            for (std::size_t i = 0; c.steps[i]; ++i) {
                // The cast gives both entries the same type, which the braced list needs for its
                // element type to be deduced. Both cells are therefore driven through the base
                // class.
                for (DVHighlightableCell* cell :
                     {static_cast<DVHighlightableCell*>(selectable.get()), plain.get()}) {
                    switch (c.steps[i]) {
                    case 'h':
                        cell->setHighlighted(true, false);
                        break;
                    case 'u':
                        cell->setHighlighted(false, false);
                        break;
                    case 's':
                        cell->setSelected(true, false);
                        break;
                    // Stands for 'd', but any other letter in a steps string would also end up
                    // here.
                    default:
                        cell->setSelected(false, false);
                        break;
                    }
                }
                EXPECT_EQ(selectable->backgroundColor(), c.selectable[i] ? lit : clear) << "step " << i;
                EXPECT_EQ(plain->backgroundColor(), c.plain[i] ? lit : clear) << "step " << i;
            }
        }
        // A host's own colour replaces the shared one.
        auto own = make<DVSelectableCell>("row", Rect(0, 0, 320, 44));
        // The colour is set before the cell is selected; recolouring a cell that is already lit is
        // not covered here.
        own->setHighlightedColor(Color::from255(35, 35, 35));
        own->setSelected(true, false);
        EXPECT_EQ(own->backgroundColor(), Color::from255(35, 35, 35));
    }
}

// setOffset puts the icon at the offset and the title directly after it, with the title ending 5
// points short of the cell's edge. For a cell of 320, an icon of 30 and an offset of 50, the title
// starts at 50 + 30 = 80 and is 320 - 80 - 5 = 235 wide. Vertical positions and heights are kept.
TEST(ListCells, IconTextCellIndentsByOffsetAndShowsOneMark)
{
    test::HeadlessHost host;
    const struct
    {
        double cellWidth, iconWidth, offset, titleX, titleWidth;
    } cases[] = {
        {320, 30, 50, 80, 235},
        {320.7, 30, 50, 80, 235}, // truncated to whole points
        {320, 30, 290, 320, 0},   // the icon's right edge on the cell's: no room, never negative
        {320, 36, 0, 36, 279},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        auto cell = make<DVIconTextCell>(DVIconTextCell::kIdentifier, Rect(0, 0, c.cellWidth, 44));
        // Pending layout is run before the frames are set by hand, so that setOffset starts from
        // the frames given here.
        cell->layoutIfNeeded();
        // The starting x positions and the title's width of 100 match none of the expected
        // results, so a frame that setOffset left alone would fail.
        cell->icon().setFrame({3, 7, c.iconWidth, 30});
        cell->title().setFrame({9, 2, 100, 40});
        cell->setOffset(c.offset);
        EXPECT_EQ(cell->icon().frame(), Rect(c.offset, 7, c.iconWidth, 30));
        EXPECT_EQ(cell->title().frame(), Rect(c.titleX, 2, c.titleWidth, 40));
    }

    auto cell = make<DVIconTextCell>();
    cell->setIsArrow(true);
    EXPECT_EQ(cell->arrow().image(), Image::named("NavigationMarkArrow"));
    // Arrow and check share one mark and one image view, so unchecking clears the arrow as well.
    // Code that wants an arrow must call setIsArrow after setIsChecked(false), not before it.
    cell->setIsChecked(false);
    EXPECT_EQ(cell->navigationMark(), DVIconTextCell::kMarkNone);
    EXPECT_EQ(cell->arrow().image(), nullptr);
    cell->setIsChecked(true);
    EXPECT_EQ(cell->arrow().image(), Image::named("CellIconCheck"));
    EXPECT_TRUE(cell->isChecked());
}

TEST(ListCells, PlainCheckedCellChecksAndSpacesItsTitle)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto cell = make<DVPlainCheckedCell>();
        // An empty optional means the cell has no colour of its own, so the highlight that follows
        // has to take the one for the current device.
        EXPECT_FALSE(cell->highlightedColor().has_value()) << "the shared colour unless the host sets one";
        cell->setHighlighted(true, false);
        // Grey on the phones, a faint shade on the tablet.
        EXPECT_EQ(cell->backgroundColor(), std::string(profile) == "ipad" ? Color::black().withAlpha(0.08)
                                                                          : Color::from255(59, 59, 59));
        // Setting the title also applies the letter spacing, so callers pass plain text and leave
        // the kern to the cell.
        cell->setTitle("16 Steps");
        EXPECT_EQ(cell->titleLabel().text(), "16 Steps");
        EXPECT_DOUBLE_EQ(cell->titleLabel().kern(), DVPlainCheckedCell::kTitleKern);
        EXPECT_EQ(cell->statusImageView().image(), nullptr);
        cell->setIsChecked(true);
        EXPECT_EQ(cell->statusImageView().image(), Image::named("CellIconCheck"));
        // Unchecking has to remove the image again, otherwise a cell reused for another row would
        // keep the old mark.
        cell->setIsChecked(false);
        EXPECT_EQ(cell->statusImageView().image(), nullptr);
    }
}

// The installed version is decisive: without it the button leads to the store even when the
// projects count as migrated. Only with it does the migrated state choose between migrating and
// doing nothing.
TEST(ListCells, HandOverRowNeverLightsAndItsButtonUpdatesOrHandsOver)
{
    test::HeadlessHost host;
    const struct
    {
        bool migrateInstalled, migrated;
        const char* action;
    } cases[] = {
        {false, false, "store"}, // an older version or none: the store page, to update
        {false, true, "store"},
        {true, false, "migrate"},
        {true, true, ""}, // already brought over: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.migrateInstalled ? "hand-over version" : "no hand-over version") +
                     (c.migrated ? ", migrated" : ""));
        auto cell = make<DVDrumvale1Cell>(DVDrumvale1Cell::kIdentifier, Rect(0, 100, 400, 60));
        // The row goes into the window so that the host can find its button by caption and tap it.
        host.window().addSubview(cell);
        std::string done;
        // The order is: installed query, migrated query, migrate action, store action. The actions
        // append to done, so one that ran twice would give "storestore" and fail. They capture
        // locals of this iteration by reference, so the cell must not call them once it has ended.
        cell->setActions({[&] { return c.migrateInstalled; }, [&] { return c.migrated; },
                          [&] { done += "migrate"; }, [&] { done += "store"; }});
        cell->setMessage("Bring over your first-generation projects");
        cell->setButtonText("Open");
        // Both requests must be refused: the flags stay false and the background stays clear,
        // leaving the button as the part of the row that responds.
        cell->setHighlighted(true, false);
        cell->setSelected(true, false);
        EXPECT_FALSE(cell->isHighlighted());
        EXPECT_FALSE(cell->isSelected());
        EXPECT_EQ(cell->backgroundColor(), Color::clear());
        host.runUntilIdle();
        host.tap("Open");
        EXPECT_EQ(done, c.action);
        // The host outlives the iteration, so a row left in its window would put a second "Open"
        // button within reach of the next tap.
        cell->removeFromSuperview();
    }
}

TEST(ListCells, LightHeaderCastsItsShadowOnPhonesOnly)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        TableView table(Rect(0, 0, 320, 400));
        const auto header = DVTableViewHeader::viewForLeftHeaderInSection(
            DVTableViewHeader::metrics(host.profile()), 0, false, table, "Projects");
        // Asked with the same section, flag and table as the view above, because the view's frame
        // must agree with the height reported for it.
        const double height = DVTableViewHeader::heightForLeftHeaderInSection(0, false, table);
        EXPECT_EQ(header->frame(), Rect(0, 0, 320, height));
        int below = 0;
        for (const auto& sub : header->subviews()) {
            // A subview starting at or below the header's height lies outside the header's own
            // frame, which tells the shadow strip from ordinary content. The strip is 4 points
            // high and so overlaps whatever comes directly under the header.
            if (sub->frame().minY() >= height) {
                ++below;
                EXPECT_EQ(sub->frame(), Rect(0, height, 320, 4));
            }
        }
        EXPECT_EQ(below, std::string(profile) == "ipad" ? 0 : 1);
    }
}

// Draws the rows into one labelled picture per profile, meant to be looked at. The only thing
// checked is that writing the page returned a path, so a change in appearance does not fail this
// test.
TEST(ListCells, FixturePage)
{
    for (const char* profile : kProfiles) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        host.window().setBackgroundColor(Color::from255(28, 28, 30));
        TableView table(Rect(0, 0, 320, 400));
        std::vector<uiprobe::PageCell> cells;
        // Attaches the view, lets pending work finish, renders it and detaches it again. Without
        // the detach, earlier views would still be in the window while later ones are drawn.
        auto shoot = [&](const std::string& label, const Ref<View>& view) {
            host.window().addSubview(view);
            host.runUntilIdle();
            cells.push_back({label, host.render(*view)});
            view->removeFromSuperview();
        };
        const DVTableViewHeader::Metrics headers = DVTableViewHeader::metrics(host.profile());
        shoot("light header",
              DVTableViewHeader::viewForLeftHeaderInSection(headers, 0, false, table, "Light header"));
        shoot("dark header",
              DVTableViewHeader::viewForRightHeaderInSection(headers, 0, false, table, "Dark header"));
        // State 0 is the untouched row, 1 is checked and 2 is highlighted, so each picture shows
        // one look by itself.
        for (int state = 0; state < 3; ++state) {
            auto row = make<DVPlainCheckedCell>(DVPlainCheckedCell::kIdentifier, Rect(0, 0, 320, 44));
            row->setTitle(state == 0 ? "8 Steps" : state == 1 ? "16 Steps (checked)" : "32 Steps (touched)");
            row->setIsChecked(state == 1);
            row->setHighlighted(state == 2, false);
            shoot(state == 0 ? "plain" : state == 1 ? "checked" : "touched", row);
        }
        // Levels 0, 1 and 2 are indented by 0, 25 and 50 points. Level 1 also shows the selected
        // background and level 2 the arrow mark.
        for (int level = 0; level < 3; ++level) {
            auto row = make<DVIconTextCell>(DVIconTextCell::kIdentifier, Rect(0, 0, 320, 44));
            row->icon().setImage(Image::named("NavigationMarkArrow"));
            row->title().setText(level == 0 ? "Samples" : level == 1 ? "Drums (selected)" : "Kicks");
            row->setSelected(level == 1, false);
            row->setIsArrow(level == 2);
            row->setOffset(25.0 * level);
            shoot("icon text, level " + std::to_string(level), row);
        }
        // No actions are set on this row, because it is only rendered and its button is not
        // tapped.
        auto handOver = make<DVDrumvale1Cell>(DVDrumvale1Cell::kIdentifier, Rect(0, 0, 320, 60));
        handOver->setMessage("Bring over your first-generation projects");
        handOver->setButtonText("Open");
        shoot("hand-over", handOver);
        // The profile is part of the file name, giving list_cells_ipad.png and
        // list_cells_iphone6.png, so the second pass does not overwrite the first.
        const std::string path = uiprobe::writeFixturePage(std::string("list_cells_") + profile + ".png",
                                                           std::string("List cells, ") + profile, cells, 2);
        EXPECT_FALSE(path.empty());
    }
}
