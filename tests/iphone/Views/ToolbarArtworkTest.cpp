// The phone root's two toolbars as they look on each phone: every button shows its icon over its tile in
// each state (no titles), the tempo tile carries only the number, and a lit button is drawn lit.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/FixturePage.h"
#include "tests/support/OnOffStates.h"
#include "tests/support/ShownRoot.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the phone root on a headless host for the device named by the test parameter, then checks
// its toolbar buttons in two ways: by asking each button for its images in each on/off state, and
// by rendering the play button unlit and lit and comparing pixels. The fixture builds the stage
// and shows the root before the test body runs, so the test starts from toolbars already on show.
// The renders are also gathered into a picture page per phone, followed by a picture of the whole
// host.
class ToolbarArtworkTest : public testing::TestWithParam<const char*>
{
protected:
    ToolbarArtworkTest()
    {
        stage.show(nullptr, [] { return true; });
    }

    // Must stay declared before the two references below: members are initialised in declaration
    // order, and both bind to parts of this one.
    dvtest::ShownRoot<RootViewController> stage{GetParam(),
                                                []() -> SessionMgr& { return createSessionMgr(); }};
    ui::test::HeadlessHost& host = stage.host;
    ui::Ref<RootViewController>& root = stage.root;
};

ui::Image* named(const std::string& name)
{
    return ui::Image::named(name).get();
}

} // namespace

TEST_P(ToolbarArtworkTest, EveryButtonShowsItsIconOverItsTileInEveryState)
{
    DVTopToolbarIPhoneViewController& top = root->topToolbar();
    DVBottomToolbarIPhoneViewController& bottom = root->bottomToolbar();
    const struct
    {
        // A reference to the toolbar's own button, so the checks and renders act on the live
        // control.
        ui::Button& button;
        const char* icon; // empty: no foreground
        const char* tile;
    } buttons[] = {
        {top.menuButton(), "iph_icon_menu", "iph_menu_up_left_btn"},
        {top.bpmButton(), "", "iph_menu_up_middle_btn_line"},
        {top.playButton(), "iph_icon_play", "iph_menu_up_middle_btn"},
        {top.recordButton(), "iph_icon_rec", "iph_menu_up_middle_btn"},
        {top.mixButton(), "iph_icon_mixer", "iph_menu_up_right_btn"},
        {bottom.noteRepeatButton(), "iph_icon_notes", "iph_menu_down_left_btn"},
        {bottom.velocityButton(), "iph_icon_lplay", "iph_menu_down_middle_btn"},
        {bottom.patternEditButton(), "iph_icon_arrow", "iph_menu_down_middle_btn"},
        {bottom.samplingButton(), "iph_icon_wave", "iph_menu_down_middle_btn"},
        {bottom.browseButton(), "iph_icon_search", "iph_menu_down_right_btn"},
    };
    std::vector<uiprobe::PageCell> cells;
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button.accessibilityLabel);
        EXPECT_EQ(b.button.titleForState(ui::kStateNormal), "");
        for (const auto& s : dvtest::kOnOffStates) {
            SCOPED_TRACE(s.suffix);
            ASSERT_NE(named(b.tile + std::string(s.suffix)), nullptr);
            const ui::Ref<ui::Image> tile = b.button.backgroundImageForState(s.state);
            ASSERT_NE(tile, nullptr);
            EXPECT_TRUE(tile->isResizable());
            if (*b.icon) {
                // Without this check a missing icon file could pass unnoticed: a null lookup would
                // equal a button that has no image set.
                ASSERT_NE(named(b.icon + std::string(s.suffix)), nullptr);
                // Compares pointers, so the button must hold the very object the lookup gives for
                // that name; an equal-looking copy fails.
                EXPECT_EQ(b.button.imageForState(s.state).get(), named(b.icon + std::string(s.suffix)));
            } else {
                EXPECT_EQ(b.button.imageForState(s.state), nullptr);
            }
        }
        cells.push_back({b.button.accessibilityLabel, host.render(b.button)});
    }
    // Lit, the play button's triangle turns green and its tile gets the accent bar.
    ui::Button& play = top.playButton();
    const ui::Point centre{play.bounds().width() / 2, play.bounds().height() / 2};
    const ui::Point bar{play.bounds().width() / 2, play.bounds().height() - 3.5};
    // Taken before the button is selected, as the unlit reference for both colour comparisons
    // below.
    const ui::Ref<ui::Image> plain = host.render(play);
    play.setSelected(true);
    const ui::Ref<ui::Image> lit = host.render(play);
    cells.push_back({"Play lit", lit});
    // Put back so that the picture of the whole host at the end shows the play button unlit.
    play.setSelected(false);
    const ui::Color green = lit->colorAt(centre);
    // A grey or white triangle has equal channels and fails; red 0.3 with green 0.6 passes.
    EXPECT_GT(green.green, green.red + 0.2) << "a green triangle";
    EXPECT_FALSE(uiprobe::near(plain->colorAt(centre), green, 0.1));
    EXPECT_FALSE(uiprobe::near(plain->colorAt(bar), lit->colorAt(bar), 0.1));
    // The phone's name in the file name keeps one phone's page from overwriting another's.
    EXPECT_FALSE(uiprobe::writeFixturePage(std::string("iphone-toolbar-buttons-") + GetParam() + ".png",
                                           std::string("phone toolbar buttons, ") + GetParam(), cells, 5)
                     .empty());
    EXPECT_TRUE(
        host.renderPNG(uiprobe::fixturePath(std::string("iphone-root-toolbars-") + GetParam() + ".png")));
}

// The generator ends each test's name with the phone, as in "/iphone6"; GoogleTest needs these
// suffixes unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Phones, ToolbarArtworkTest, testing::Values("iphone4s", "iphone6", "iphone6plus"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });
