// The step-mode bar selector and the switch icon: the arithmetic of the arrows and of a shrinking total, the
// enabled look, and the icon's 4 x 4 cells by pixel probes.
#include "Common/Views/GroupButtonsPanel/DVStepModeBarSelector.h"
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchButton.h"
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIcon.h"
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIconDrawing.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceProfile.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ui;

namespace {

// Keeps each report as a pair of bar and notify flag, in order of arrival, so a test can check how
// a bar was reported as well as that it was. An empty list means nothing was reported.
struct Heard : DVStepModeBarSelectorDelegate
{
    std::vector<std::pair<int, bool>> calls;
    void barChanged(int bar, bool notify) override { calls.emplace_back(bar, notify); }
};

// Each test gets a new selector, but the table tests run all their rows on that one selector. The
// bar and total of one row are therefore still set when the next row begins.
struct BarSelector : testing::Test
{
    Ref<DVStepModeBarSelector> selector;
    Heard heard;
    void SetUp() override
    {
        foundation::markMainThread();
        selector = make<DVStepModeBarSelector>(Rect{0, 0, 200, 40});
        selector->setDelegate(&heard);
    }
};

using Calls = std::vector<std::pair<int, bool>>;

} // namespace

TEST_F(BarSelector, ArrowsStepAndWrapAndReportWithNotify)
{
    struct Case
    {
        const char* name;
        int total, from;
        bool right;
        int to;
    };
    const Case cases[] = {
        {"left from the first wraps to the last", 4, 1, false, 4},
        {"right from the first", 4, 1, true, 2},
        {"right from the last wraps to the first", 4, 4, true, 1},
        {"left from the middle", 4, 3, false, 2},
        {"left from below the first", 4, 0, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selector->setCurrentBar(c.from);
        selector->setTotalBars(c.total);
        // Drops whatever setting up the row reported, so the single expected entry can only come
        // from the arrow press below.
        heard.calls.clear();
        c.right ? selector->increasePressed() : selector->decreasePressed();
        EXPECT_EQ(selector->currentBar(), c.to);
        EXPECT_EQ(heard.calls, (Calls{{c.to, true}}));
        EXPECT_EQ(selector->barLabel().text(),
                  "Bar " + std::to_string(c.to) + " of " + std::to_string(c.total));
    }
}

// A total below the shown bar pulls the bar down and reports it with notify false, unlike an arrow
// press, which reports true. With bar 4 and a total of 2, the bar becomes 2 and the one report is
// (2, false). A total of zero is raised to 1 if a bar was shown, but stays 0 when the bar is 0 as
// well.
TEST_F(BarSelector, ATotalBelowTheShownBarClampsWithoutNotify)
{
    struct Case
    {
        const char* name;
        int bar, total;
        int wantBar, wantTotal;
        std::string label;
        Calls calls;
    };
    const Case cases[] = {
        {"zero with bar 2", 2, 0, 1, 1, "Bar 1 of 1", {{1, false}}},
        {"zero with bar 0", 0, 0, 0, 0, "Bar 0 of 0", {}},
        {"shorter than the shown bar", 4, 2, 2, 2, "Bar 2 of 2", {{2, false}}},
        {"not below the shown bar redraws both", 3, 8, 3, 8, "Bar 3 of 8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before setCurrentBar, not after it, so the rows that expect no calls also show
        // that setting the bar reports nothing. The bar goes in while the previous row's total
        // still holds: the third row sets bar 4 on a total of 0, and its clamp to 2 is expected
        // only from setTotalBars.
        heard.calls.clear();
        selector->setCurrentBar(c.bar);
        selector->setTotalBars(c.total);
        EXPECT_EQ(selector->currentBar(), c.wantBar);
        EXPECT_EQ(selector->totalBars(), c.wantTotal);
        EXPECT_EQ(selector->barLabel().text(), c.label);
        EXPECT_EQ(heard.calls, c.calls);
    }
}

TEST_F(BarSelector, ADisabledSelectorIgnoresTouchesAndShowsHalfAlpha)
{
    selector->setEnabled(false);
    EXPECT_FALSE(selector->isUserInteractionEnabled());
    EXPECT_FALSE(selector->decreseBarButton().isEnabled());
    EXPECT_DOUBLE_EQ(selector->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(selector->increaseBarButton().alpha(), 0.5);
    selector->setEnabled(true);
    EXPECT_TRUE(selector->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(selector->alpha(), 1.0);
}

namespace {

// The icon drawn at 1x: the centre pixel of each of the 16 cells, in pad order (0 bottom left).
std::vector<Color> cellColours(DVStepModeSwitchIcon& icon)
{
    auto image = uiprobe::render({19, 19}, 1, [&](GraphicsContext& ctx) { icon.draw(ctx, icon.bounds()); });
    std::vector<Color> colours;
    for (int i = 0; i < 16; ++i) {
        // Pad order counts from the bottom row and pixels from the top, hence the 3 minus. Cells
        // repeat every 5 pixels and the probe sits 2 pixels into each: cell 0 is read at (2, 17),
        // cell 13 at (7, 2). At scale 1 the icon is 19 pixels wide, so 17 is the furthest probe.
        const int row = 3 - i / 4, column = i % 4;
        colours.push_back(image->pixel(column * 5 + 2, row * 5 + 2));
    }
    return colours;
}

} // namespace

TEST(StepModeSwitchIcon, CellsShowThePadOrTheStepsInPadOrder)
{
    foundation::markMainThread();
    // The current profile stays the iPad for the whole test, while each icon is given its own
    // profile. The phones' darker grey is thus expected to follow the profile passed to the icon,
    // not the current one.
    DeviceProfile::setCurrent(DeviceProfile::named("ipad"));
    // The unlit pads are a shade darker on the phones; the unlit steps are the same grey everywhere.
    const struct
    {
        const char* profile;
        double padOffWhite;
    } devices[] = {{"ipad", 139}, {"ipadpro", 139}, {"iphone4s", 125}, {"iphone6plus", 125}};
    for (const auto& device : devices) {
        SCOPED_TRACE(device.profile);
        auto icon = make<DVStepModeSwitchIcon>(DeviceProfile::named(device.profile), Rect{0, 0, 19, 19});
        const Color orange = DVStepModeSwitchButton::orangeColor();
        icon->setColor(orange, true);
        const Color padOff = Color::fromWhite(device.padOffWhite / 255.0),
                    stepOff = Color::fromWhite(117.0 / 255.0);
        struct Case
        {
            const char* name;
            std::vector<bool> steps; // empty: show pad 13
            std::vector<int> lit;
        };
        // One icon goes through all these rows, so each update must also unlight what the row
        // before it lit: pad 13 has to go dark again when steps 0, 5 and 15 come on.
        const Case cases[] = {
            {"pad 13 while the steps show", {}, {13}},
            {"steps 0, 5 and 15",
             {true, false, false, false, false, true, false, false, false, false, false, false, false, false,
              false, true},
             {0, 5, 15}},
            {"fewer than 16 steps leave the rest unlit", {false, true, true}, {1, 2}},
            {"steps beyond the 16th are ignored",
             {true, false, false, false, false, false, false, false, false, false, false, false, false, false,
              false, false, true, true},
             {0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.steps.empty())
                icon->updateForPadIndex(13);
            else
                icon->updateForSteps(c.steps);
            const std::vector<Color> got = cellColours(*icon);
            for (int i = 0; i < 16; ++i) {
                const bool lit = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
                EXPECT_TRUE(uiprobe::near(got[static_cast<std::size_t>(i)],
                                          lit ? orange : (c.steps.empty() ? padOff : stepOff)))
                    << "cell " << i;
            }
        }
    }
}

TEST(StepModeSwitchIcon, TheButtonCentresItsIconAndTellsTheModes)
{
    foundation::markMainThread();
    auto button = make<DVStepModeSwitchButton>(DeviceProfile::named("ipad"), Rect{0, 0, 60, 44});
    EXPECT_TRUE(uiprobe::near(button->icon().onColor(), DVStepModeSwitchButton::orangeColor()));
    // Centring gives (60 - 19) / 2 = 20.5 and (44 - 19) / 2 = 12.5. The expected origin is the
    // whole number below each, which keeps the icon on whole points.
    EXPECT_EQ(button->icon().frame(), (Rect{20, 12, 19, 19}));
    button->setActiveNotes({true});
    // padSelectionMode is true while the notes are shown and false once a pad is set. The two
    // displays exclude each other: setting notes leaves the pad index at -1, and setting a pad
    // leaves the steps without a value.
    EXPECT_TRUE(button->padSelectionMode());
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->icon().padIndex(), -1);
    button->setActivePad(7);
    EXPECT_FALSE(button->padSelectionMode());
    EXPECT_FALSE(button->icon().steps().has_value());
    button->setEnabled(false);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.5);
}
