// The pattern edit button driven by touches on the offscreen host: presses reported by tag only when they
// end inside an enabled row, the highlight a selected row keeps, the disabled looks, the title's place with
// and without an icon, and the fixture page of its rows.
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;

namespace {

// Keeps the reported tags in order of arrival, so a test can check both which tag came and how
// many presses got through.
struct Presses : DVPatternEditButtonDelegate
{
    std::vector<int> tags;
    void patternEditButtonTouchEnd(int tag) override { tags.push_back(tag); }
};

struct Row
{
    // Declared before button because members are built in declaration order and the button's
    // initialiser reads host.profile().
    test::HeadlessHost host;
    Presses presses;
    Ref<DVPatternEditButton> button = DVPatternEditButton::create(host.profile(), {20, 40, 280, 44});

    explicit Row(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        // The press must carry this value through to the delegate. A nonzero tag cannot be
        // mistaken for a default of 0.
        button->tag = 7;
        button->setDelegate(&presses);
        // The arguments are the title, the optional icon, the background artwork and whether the
        // arrow is shown.
        button->configure("Clear", std::string("PatternEditClear.png"), "CellGroupBkgSingle", true);
        host.window().addSubview(button);
    }
};

} // namespace

TEST(DVPatternEditButton, PressesEndingInsideAnEnabledRowReportTheirTag)
{
    Row row;
    DVPatternEditButton& b = *row.button;
    const Point inside = row.host.center(b);
    // The row is 44 points high, so its edge lies 22 points below the centre and 200 points down
    // is well outside it.
    const Point outside{inside.x, inside.y + 200};

    // The tap goes to the inner background button, and the row passes it on with its own tag. From
    // here the list of tags is never emptied, so the counts below are running totals: 1, 1, 2, 2,
    // 3, 3.
    row.host.tap(b.bkgButton());
    EXPECT_EQ(row.presses.tags, std::vector<int>{7});
    EXPECT_FALSE(b.bkgImage().isHighlighted()) << "an unselected row goes dark after the press";

    // Down lights the row; dragging out puts it out; releasing outside reports nothing.
    int finger = row.host.touchDown(inside);
    EXPECT_TRUE(b.bkgImage().isHighlighted());
    row.host.move(finger, outside);
    EXPECT_FALSE(b.bkgImage().isHighlighted());
    row.host.up(finger);
    EXPECT_EQ(row.presses.tags.size(), 1u);
    // Out and back in lights it again, and the release inside reports.
    finger = row.host.touchDown(inside);
    row.host.move(finger, outside);
    row.host.move(finger, inside);
    EXPECT_TRUE(b.bkgImage().isHighlighted());
    row.host.up(finger);
    EXPECT_EQ(row.presses.tags.size(), 2u);

    // A disabled row neither lights nor reports, and shows its disabled looks.
    b.setEnabled(false);
    // The highlight is read while the finger is still down. After the release an unselected row is
    // dark anyway, so a later check would prove nothing about the disabled state.
    finger = row.host.touchDown(inside);
    EXPECT_FALSE(b.bkgImage().isHighlighted());
    row.host.up(finger);
    EXPECT_EQ(row.presses.tags.size(), 2u);
    EXPECT_EQ(b.arrowImage().image(), Image::named("NavigationMarkArrowDisabled"));
    // The disabled name is formed by putting the word before the extension: PatternEditClear.png
    // gives PatternEditClearDisabled.png. The comparison is between references, so it relies on
    // Image::named returning the same object for the same name.
    EXPECT_EQ(b.icon().image(), Image::named("PatternEditClearDisabled.png"));
    EXPECT_TRUE(uiprobe::near(b.titleLabel().textColor(), UIColorDVAdditional::textDisabledColor()));
    // Enabling must bring back both normal images. The steps below need it too, since a disabled
    // row would not report their taps.
    b.setEnabled(true);
    EXPECT_EQ(b.arrowImage().image(), Image::named("NavigationMarkArrow"));
    EXPECT_EQ(b.icon().image(), Image::named("PatternEditClear.png"));

    // A selected row keeps its highlight after a press; clearing the selection puts it out.
    b.setSelected(true);
    EXPECT_TRUE(b.icon().isHighlighted());
    row.host.tap(b.bkgButton());
    EXPECT_EQ(row.presses.tags.size(), 3u);
    // The same tap left the row dark at the start of the test. Only the selection makes the
    // difference here.
    EXPECT_TRUE(b.bkgImage().isHighlighted());
    b.setSelected(false);
    EXPECT_FALSE(b.bkgImage().isHighlighted());
    EXPECT_FALSE(b.icon().isHighlighted());

    // A cancelled touch reports nothing.
    finger = row.host.touchDown(inside);
    // The touch began inside the row and never left it, so only the cancel keeps it from being
    // reported. The selection was cleared just before, so the row must also go dark.
    row.host.cancel(finger);
    EXPECT_FALSE(b.bkgImage().isHighlighted());
    EXPECT_EQ(row.presses.tags.size(), 3u);
}

TEST(DVPatternEditButton, TitlePlaceIconsAndTexts)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        Row row(profile);
        DVPatternEditButton& b = *row.button;
        // Taken before the row is configured again: the frame without an icon is worked out from
        // it, and the frame with the icon restored must equal it.
        const Rect withIcon = b.titleLabel().frame();
        EXPECT_EQ(b.icon().highlightedImage(), Image::named("PatternEditClearSelected.png"));
        EXPECT_EQ(b.title(), "Clear");
        // Letter spacing is widened on the phone only.
        EXPECT_DOUBLE_EQ(b.titleLabel().kern(), row.host.profile().isPad() ? 0 : 0.32);
        b.setSufix("4 bars");
        EXPECT_EQ(b.sufixLabel().text(), "4 bars");

        b.configure("Ableton Link", std::nullopt, "CellGroupBkgSingle", true);
        // Without an icon the title starts at x 14 and keeps its right edge, so it gains the width
        // the icon took. A title from x 50 to 200, for example, would become 14 to 200, which is
        // 186 wide.
        EXPECT_EQ(b.titleLabel().frame(), Rect(14, withIcon.y(), withIcon.maxX() - 14, withIcon.height()));
        EXPECT_EQ(b.icon().image(), nullptr);
        EXPECT_EQ(b.icon().highlightedImage(), nullptr);
        b.setEnabled(false);
        EXPECT_EQ(b.icon().image(), nullptr) << "refresh leaves a row without an icon alone";
        b.setEnabled(true);

        b.configure("Clear", std::string("PatternEditClear.png"), "CellGroupBkgSingle", false);
        // Putting the icon back must give exactly the first frame, so switching between the two
        // forms leaves no shift behind. The false passed here also takes the arrow image away.
        EXPECT_EQ(b.titleLabel().frame(), withIcon);
        EXPECT_EQ(b.arrowImage().image(), nullptr);
        b.extendIconWidthTo(138);
        // The argument is the final width of the icon, not an amount added to it.
        EXPECT_EQ(b.icon().frame().width(), 138);

        b.setOverlay(true);
        EXPECT_EQ(b.overlayImage().alpha(), 1);
        b.setOverlay(false);
        EXPECT_EQ(b.overlayImage().alpha(), 0);
    }
    // A left offset moves the contents in.
    auto inset = DVPatternEditButton::create(DeviceProfile::named("ipad"), {0, 0, 280, 44}, 30);
    // Stops the test here on null, because the next line reads through the pointer.
    ASSERT_NE(inset->containerView(), nullptr);
    // The offset of 30 is taken from the width as well, 280 - 30 = 250, so the right edge stays at
    // 280.
    EXPECT_EQ(inset->containerView()->frame(), Rect(30, 0, 250, 44));
    DVPatternEditButton::registerLayout();
    EXPECT_TRUE(layouts().has(DVPatternEditButton::kLayoutName));
}

TEST(DVPatternEditButton, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        std::vector<uiprobe::PageCell> cells;
        // Between them the rows cover an icon without an arrow, an arrow with a sufix, a disabled
        // row and a selected one.
        const struct
        {
            const char* label;
            bool icon, arrow, enabled, selected;
            const char* sufix;
        } rows[] = {{"Clear", true, false, true, false, ""},
                    {"Pattern Length", false, true, true, false, "4 bars"},
                    {"Ableton Link", false, true, false, false, ""},
                    {"Clear", true, true, true, true, ""}};
        for (const auto& r : rows) {
            auto b = DVPatternEditButton::create(host.profile(), {0, 0, 280, 44});
            // Naming the optional type in one arm gives the conditional a common type with
            // nullopt. A bare string literal would not compile.
            b->configure(r.label, r.icon ? std::optional<std::string>("PatternEditClear.png") : std::nullopt,
                         "CellGroupBkgSingle", r.arrow);
            b->setSufix(r.sufix);
            b->setEnabled(r.enabled);
            b->setSelected(r.selected);
            host.window().addSubview(b);
            // Each row is rendered in the pass that configures it, after all its setters, so the
            // picture shows its final state.
            cells.push_back(
                {std::string(r.label) + (r.enabled ? "" : " disabled") + (r.selected ? " selected" : ""),
                 host.render(*b)});
        }
        // An empty result counts as failure, so the test also notices a page that was not written.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("pattern-edit-button-") + profile + ".png",
                                               std::string("Pattern edit rows, ") + profile, cells, 2)
                         .empty());
    }
}
