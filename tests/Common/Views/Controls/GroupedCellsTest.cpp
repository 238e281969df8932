// The grouped menu rows on the offscreen host: places in a section, the background images of each place for
// the base, menu and pattern-edit rows (compared pixel by pixel with the named artwork), the touched menu row
// with its selected content sitting 1 point higher at the bottom, the badge's corner, the fixed store row,
// and the disabled and overlay looks of the pattern-edit row.
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Controls/DVGroupedCellBackground.h"
#include "Common/Views/Controls/DVMainMenuCell.h"
#include "Common/Views/Controls/DVMainMenuExpansionsCell.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Controls/DVPatternEditCell.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The image shows exactly the named artwork (same size and pixels).
testing::AssertionResult showsArt(const Ref<Image>& image, const std::string& name)
{
    // A missing artwork is reported first, so a misspelt name fails under its own message instead
    // of being compared with nothing. Pixels are compared rather than references, so an equal
    // image held in another object passes.
    const Ref<Image> art = Image::named(name);
    if (!art) return testing::AssertionFailure() << name << " is missing";
    if (!image) return testing::AssertionFailure() << "no image, want " << name;
    // Equal sizes are settled before the loops, which keeps every pixel read inside both images.
    if (image->pixelWidth() != art->pixelWidth() || image->pixelHeight() != art->pixelHeight())
        return testing::AssertionFailure() << "size differs from " << name;
    for (int y = 0; y < art->pixelHeight(); ++y)
        for (int x = 0; x < art->pixelWidth(); ++x)
            if (!uiprobe::near(image->pixel(x, y), art->pixel(x, y)))
                return testing::AssertionFailure() << "pixel " << x << "," << y << " differs from " << name;
    return testing::AssertionSuccess();
}

Ref<Image> background(const DVGroupedCellBackground& cell)
{
    // The background view is made late, so a row without one gives null, which showsArt reports as
    // no image.
    return cell.customBackground() ? cell.customBackground()->image() : nullptr;
}

// A title drawn as the menus draw theirs, for the fixture page.
Ref<Image> titleImage(const std::string& text, const Color& color)
{
    return uiprobe::render({200, 30}, 2, [&](GraphicsContext& ctx) {
        TextStyle style;
        style.font = Font::named("HelveticaNeue-Medium", 18);
        style.color = color;
        ctx.drawText(text, {0, 4, 200, 24}, style);
    });
}

} // namespace

TEST(DVGroupedCellBackground, PlacesInASection)
{
    // Place 0 is the top, 2 the middle, 3 the bottom and 4 a row alone. Two rows have no middle,
    // and 1 is not produced for any of these lengths.
    const struct
    {
        int total;
        std::vector<int> want;
    } cases[] = {{1, {4}}, {2, {0, 3}}, {3, {0, 2, 3}}, {5, {0, 2, 2, 2, 3}}};
    for (const auto& c : cases) {
        std::vector<int> got;
        for (int row = 0; row < c.total; ++row) {
            // A new cell for each row, so a place cannot linger from the row before.
            DVPatternEditCell cell;
            cell.adjustLocationRow(row, c.total);
            got.push_back(cell.location());
        }
        EXPECT_EQ(got, c.want) << c.total << " rows";
    }
}

TEST(DVGroupedCellBackground, ImagesOfEachPlaceForTheBaseAndTheMenuRow)
{
    test::HeadlessHost host;
    // The two kinds differ only at place 1, which is a top row for the base and a single one for
    // the menu. Place 9 stands for a value outside the range and falls back to the single look.
    const struct
    {
        int location;
        const char *base, *menu;
    } cases[] = {
        {0, "CellGroupBkgTop", "CellGroupBkgTop"},       {1, "CellGroupBkgTop", "CellGroupBkgSingle"},
        {2, "CellGroupBkgMiddle", "CellGroupBkgMiddle"}, {3, "CellGroupBkgBottom", "CellGroupBkgBottom"},
        {4, "CellGroupBkgSingle", "CellGroupBkgSingle"}, {9, "CellGroupBkgSingle", "CellGroupBkgSingle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        auto base = make<DVGroupedCellBackground>();
        auto menu = make<DVMainMenuCell>();
        for (DVGroupedCellBackground* cell :
             {base.get(), static_cast<DVGroupedCellBackground*>(menu.get())}) {
            const bool isMenu = cell == menu.get();
            const std::string normal = isMenu ? c.menu : c.base;
            // The menu row has its own lit artwork. At place 3 the base uses
            // CellGroupBkgBottomSelected and the menu CellGroupBkgBottomMenuSelected.
            const std::string selected = normal + (isMenu ? "MenuSelected" : "Selected");
            cell->setLocation(c.location);
            EXPECT_EQ(cell->customBackground(), nullptr) << "made on first need";
            // Setting the place creates no view. The first call about the row's look does, even
            // when it only says that the row is not highlighted.
            cell->setHighlighted(false, false);
            EXPECT_TRUE(showsArt(background(*cell), normal));
            cell->setHighlighted(true, false);
            EXPECT_TRUE(showsArt(background(*cell), selected));
            // The selection is made while the row is still highlighted, then the highlight is
            // dropped. The row must stay lit as long as either holds and go dark only when both
            // are gone.
            cell->setSelected(true, false);
            cell->setHighlighted(false, false);
            EXPECT_TRUE(showsArt(background(*cell), selected)) << "a selected row stays lit";
            cell->setSelected(false, false);
            EXPECT_TRUE(showsArt(background(*cell), normal));
            EXPECT_EQ(cell->backgroundView(), cell->customBackground() ? cell->backgroundView() : nullptr);
        }
    }
}

TEST(DVMainMenuCell, ATouchedBottomRowShowsItsSelectedLookOnePointHigher)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        const bool phone = !host.profile().isPad();
        std::vector<Ref<DVMainMenuCell>> rows;
        for (int row = 0; row < 3; ++row) {
            auto cell = make<DVMainMenuCell>();
            // The cell is made without a device profile, so the metrics of this one are handed
            // over by hand.
            cell->setMetrics(DVMainMenuCell::metrics(host.profile()));
            // The rows stack without gaps, at y 0, 54 and 108, as they would in a section of
            // three.
            cell->setFrame({0, 54.0 * row, 320, 54});
            cell->adjustLocationRow(row, 3);
            // The first picture is the untouched one and the second the touched one. They only
            // have to differ, so that a missed swap shows.
            cell->setNormalIcon("ImportCheckOff", "ImportCheckOn");
            cell->setNormalText("IconFolder", "DialogInfoIcon");
            cell->setNavigationMark(row == 0 ? DVMainMenuCell::kMarkArrow : DVMainMenuCell::kMarkDots);
            host.window().addSubview(cell);
            cell->layoutIfNeeded();
            rows.push_back(cell);
        }
        DVMainMenuCell& bottom = *rows[2];
        EXPECT_EQ(rows[0]->contentView().frame().y(), 0);
        EXPECT_EQ(rows[1]->contentView().frame().y(), 0);
        // Only the last row of the section moves its content, and upwards. This holds before any
        // touch, since it comes from the row's place and not from its state.
        EXPECT_EQ(bottom.contentView().frame().y(), -1);
        EXPECT_TRUE(showsArt(bottom.icon().image(), "ImportCheckOff"));
        EXPECT_TRUE(showsArt(bottom.title().image(), "IconFolder"));
        // One call must switch the background, the icon, the title and the dots together, and the
        // opposite call below must bring the normal pictures back.
        bottom.setHighlighted(true, false);
        EXPECT_TRUE(showsArt(background(bottom), "CellGroupBkgBottomMenuSelected"));
        EXPECT_TRUE(showsArt(bottom.icon().image(), "ImportCheckOn"));
        EXPECT_TRUE(showsArt(bottom.title().image(), "DialogInfoIcon"));
        EXPECT_TRUE(bottom.dotsImage().isHighlighted());
        bottom.setHighlighted(false, false);
        EXPECT_TRUE(showsArt(bottom.icon().image(), "ImportCheckOff"));
        EXPECT_FALSE(bottom.dotsImage().isHighlighted());
        // Marks: the arrow only for 1, the dots only for 2.
        EXPECT_FALSE(rows[0]->arrowImage().isHidden());
        EXPECT_TRUE(rows[0]->dotsImage().isHidden());
        EXPECT_TRUE(bottom.arrowImage().isHidden());
        EXPECT_FALSE(bottom.dotsImage().isHidden());
        // A value that is neither mark hides both views, including the dots that were showing.
        bottom.setNavigationMark(0);
        EXPECT_TRUE(bottom.arrowImage().isHidden() && bottom.dotsImage().isHidden());
        // The badge's centre near the top right corner, in the content's coordinates.
        DVMainMenuCell& top = *rows[0];
        top.setNotificationCount(4);
        // The loop above has already laid this row out, so it is marked again; otherwise
        // layoutIfNeeded could find nothing to do.
        top.setNeedsLayout();
        top.layoutIfNeeded();
        // The size is read back rather than assumed, so the check below concerns the badge's place
        // only.
        const Size badge = top.notificonView().frame().size;
        EXPECT_FALSE(top.notificonView().isHidden());
        // For a badge of 20 by 20 the iPad gives x 320 - 10 - 3 = 307 and y 1 - 10 = -9, so its
        // centre is 3 points from the right edge and 1 below the top. The phone gives 304 and -4,
        // a centre 6 points in from both edges. Rounding down keeps the origin on whole points.
        EXPECT_EQ(top.notificonView().frame().origin,
                  Point(std::floor(320 - badge.width / 2) - (phone ? 6 : 3),
                        (phone ? 6 : 1) - std::floor(badge.height / 2)));
        // A count of zero hides the badge instead of showing 0.
        top.setNotificationCount(0);
        EXPECT_TRUE(top.notificonView().isHidden());
    }
}

TEST(DVMainMenuExpansionsCell, KeepsItsHeightOf82Points)
{
    test::HeadlessHost host;
    auto cell = make<DVMainMenuExpansionsCell>();
    EXPECT_EQ(cell->frame().height(), 82);
    // The 54 asked for here is overridden by the layout pass, while the position and the width are
    // kept.
    cell->setFrame({5, 10, 300, 54});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->frame(), Rect(5, 10, 300, 82));
    // One call registers the layouts of both kinds of row.
    DVMainMenuCell::registerLayouts();
    for (const char* name : {DVMainMenuCell::kLayoutName, DVMainMenuExpansionsCell::kLayoutName})
        EXPECT_TRUE(layouts().has(name));
}

TEST(DVMainMenuCell, TheMenusRowPlacesItsBadgeForItsDevice)
{
    // Registered here as well, so the test does not depend on another one having run first.
    DVMainMenuCell::registerLayouts();
    const struct
    {
        // The insets go by kind of device and not by screen size: both iPads share 3 and 1, and
        // the smallest and largest phones here share 6 and 6.
        const char* profile;
        double rightInset, centreY;
    } cases[] = {{"ipad", 3, 1}, {"ipadpro", 3, 1}, {"iphone4s", 6, 6}, {"iphone6plus", 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        auto cell =
            std::dynamic_pointer_cast<DVMainMenuCell>(layouts().loadCell(DVMainMenuCell::kLayoutName));
        // The cast gives null if the layout yields another kind of cell, and the lines below read
        // through the pointer.
        ASSERT_NE(cell, nullptr);
        cell->setFrame({0, 0, 320, 54});
        // Unlike in the touched-row test, no metrics are handed over: the loaded row must bring
        // the right ones for its device by itself.
        cell->setNotificationCount(4);
        host.window().addSubview(cell);
        cell->layoutIfNeeded();
        const Size badge = cell->notificonView().frame().size;
        EXPECT_EQ(cell->notificonView().frame().origin,
                  Point(std::floor(320 - badge.width / 2) - c.rightInset,
                        c.centreY - std::floor(badge.height / 2)));
    }
}

TEST(DVPatternEditCell, ArrowColourOverlayAndCentring)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto cell = make<DVPatternEditCell>();
        // The kerning is taken from the edit button's own function, so these rows are spaced like
        // the buttons: 0 on the iPad and 0.32 on the phone.
        cell->setTextKern(DVPatternEditButton::textKern(host.profile()));
        cell->setTitle("Copy");
        cell->setSufix("Bar 1");
        EXPECT_DOUBLE_EQ(cell->titleLabel().kern(), host.profile().isPad() ? 0 : 0.32);
        cell->setArrow(true);
        EXPECT_TRUE(showsArt(cell->arrowImage().image(), "NavigationMarkArrow"));
        cell->setEnabled(false);
        // Disabling swaps the arrow's artwork as well as the title's colour.
        EXPECT_TRUE(showsArt(cell->arrowImage().image(), "NavigationMarkArrowDisabled"));
        EXPECT_TRUE(uiprobe::near(cell->titleLabel().textColor(), UIColorDVAdditional::textDisabledColor()));
        cell->setEnabled(true);
        EXPECT_TRUE(uiprobe::near(cell->titleLabel().textColor(), UIColorDVAdditional::textEnabledColor()));
        cell->setArrow(false);
        EXPECT_EQ(cell->arrowImage().image(), nullptr);

        // The overlay look: places 1 to 4 switch images, place 0 keeps what it shows.
        cell->setOverlay(true);
        EXPECT_EQ(cell->overlayImage().alpha(), 1);
        // Indexed by place - 1, so place 1 is the top here, 2 the middle, 3 the bottom and 4 a row
        // alone.
        const char* overlays[] = {"MenuPatternEditOverlayTop", "MenuPatternEditOverlayMiddle",
                                  "MenuPatternEditOverlayBottom", "MenuPatternEditOverlaySingle"};
        const char* plain[] = {"CellGroupBkgTop", "CellGroupBkgMiddle", "CellGroupBkgBottom",
                               "CellGroupBkgSingle"};
        for (int place = 1; place <= 4; ++place) {
            SCOPED_TRACE(place);
            cell->setLocation(place);
            cell->setSelected(true, false);
            EXPECT_TRUE(showsArt(background(*cell), overlays[place - 1]));
            EXPECT_TRUE(cell->icon().isHighlighted());
            // With the overlay on, an unselected row still shows its ordinary background. Only the
            // selection brings in the overlay artwork.
            cell->setSelected(false, false);
            EXPECT_TRUE(showsArt(background(*cell), plain[place - 1]));
        }
        // The loop ended with place 4 unselected, which left CellGroupBkgSingle up. Selecting at
        // place 0 must not touch it, so this check depends on the loop's last step.
        cell->setLocation(0);
        cell->setSelected(true, false);
        EXPECT_TRUE(showsArt(background(*cell), "CellGroupBkgSingle")) << "place 0 keeps its image";
        cell->setOverlay(false);
        EXPECT_EQ(cell->overlayImage().alpha(), 0);
        // The place is still 0 and the row already selected. Giving the selection again with the
        // overlay off now picks the ordinary lit artwork.
        cell->setSelected(true, false);
        EXPECT_TRUE(showsArt(background(*cell), "CellGroupBkgTopSelected"));

        // Vertical centring, tuned per place.
        cell->setArrow(true);
        // Offsets in points from the centred position, positive downwards. Each part has its own,
        // so at place 3 the title rises by 2 while the arrow and the icon rise by 1.
        const struct
        {
            int place;
            double title, arrow, icon;
        } shifts[] = {{0, 1, 0, 1}, {2, 0, 0, 0}, {3, -2, -1, -1}, {4, 0, 0, -1}};
        for (const auto& s : shifts) {
            SCOPED_TRACE(s.place);
            cell->setLocation(s.place);
            // The height must agree with the 45 in the centring below.
            cell->setFrame({0, 0, 280, 45});
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            // Half points go up, so a part 20 points high sits at ceil(12.5) = 13. With the
            // shifts, such a title would stand at 14 for place 0 and at 11 for place 3.
            auto centred = [](const View& v) { return std::ceil((45 - v.frame().height()) / 2); };
            EXPECT_EQ(cell->titleLabel().frame().y(), centred(cell->titleLabel()) + s.title);
            EXPECT_EQ(cell->arrowImage().frame().y(), centred(cell->arrowImage()) + s.arrow);
            EXPECT_EQ(cell->icon().frame().y(), centred(cell->icon()) + s.icon);
        }
    }
}

TEST(GroupedCells, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        std::vector<uiprobe::PageCell> cells;
        const char* names[] = {"Settings", "Projects", "Help"};
        // Look 0 is the plain menu, 1 has its bottom row touched and 2 has a badge on its top row.
        for (int look = 0; look < 3; ++look) {
            for (int row = 0; row < 3; ++row) {
                auto cell = make<DVMainMenuCell>();
                cell->setMetrics(DVMainMenuCell::metrics(host.profile()));
                // Rows get real places in a section of three, so the page shows the top, middle
                // and bottom artwork side by side.
                cell->adjustLocationRow(row, 3);
                cell->setNormalIcon("IconFolder", "IconFolder");
                cell->title().setImage(titleImage(names[row], Color::fromWhite(0.9)));
                cell->setNavigationMark(row == 2 ? DVMainMenuCell::kMarkDots : DVMainMenuCell::kMarkArrow);
                if (look == 2 && row == 0) cell->setNotificationCount(12);
                if (look == 1 && row == 2) cell->setHighlighted(true, false);
                // Repeats the present state on purpose. The background is made only when a look is
                // first asked for, so rows that were never touched would otherwise be drawn
                // without one.
                cell->setHighlighted(cell->isHighlighted(), false);
                // The badge stands out over the row's top right corner; the page shows it whole.
                auto frame = make<View>(Rect(0, 0, 334, 68));
                frame->setBackgroundColor(Color::clear());
                // The row sits 14 points down in a frame of 334 by 68, which leaves 14 points
                // clear above it and, as 334 - 320 = 14, to its right.
                cell->setFrame({0, 14, 320, 54});
                frame->addSubview(cell);
                host.window().addSubview(frame);
                cell->layoutIfNeeded();
                const char* lookName[] = {"menu", "menu touched", "menu badge"};
                // The frame is rendered, not the row, so what stands out past the row's edges is
                // in the picture.
                cells.push_back({std::string(lookName[look]) + " " + names[row], host.render(*frame)});
            }
        }
        const char* titles[] = {"Copy", "Clear", "Double", "Length"};
        for (int row = 0; row < 4; ++row) {
            auto cell = make<DVPatternEditCell>();
            cell->setTextKern(DVPatternEditButton::textKern(host.profile()));
            cell->adjustLocationRow(row, 4);
            cell->setTitle(titles[row]);
            cell->setSufix(row == 3 ? "4 bars" : "");
            // Each row shows one thing apart from the others: row 1 has no arrow and is selected,
            // row 2 is disabled, and row 3 carries a sufix.
            cell->setArrow(row != 1);
            cell->setEnabled(row != 2);
            // Called for the unselected rows too, since giving the look is what puts the
            // background of their place on show.
            cell->setSelected(row == 1, false);
            host.window().addSubview(cell);
            cell->layoutIfNeeded();
            cells.push_back({std::string("edit ") + titles[row], host.render(*cell)});
        }
        // The menu and edit rows share one page for each device, so a single result covers both
        // kinds.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("grouped-cells-") + profile + ".png",
                                               std::string("Grouped menu cells, ") + profile, cells, 3)
                         .empty());
    }
}
