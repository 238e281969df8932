// Walks through the program from its own start-up on the tablet and the 375-point phone, as a user goes:
// start and stop with Space and with Play, open help from the menu and come back. Each step checks the
// session and what the top toolbar shows, and is drawn into one fixture page per device to look at.
#include "platform/ui/ScrollView.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/FixturePage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dvtest::Program;
using dvtest::requireLabel;

namespace {

struct Walk
{
    const char* profile;
    bool tablet;
};

class ProgramWalk : public testing::TestWithParam<Walk>
{};

} // namespace

TEST_P(ProgramWalk, TransportAndHelp)
{
    const Walk w = GetParam();
    Program p(w.profile);
    std::vector<uiprobe::PageCell> cells;
    const auto shot = [&](const std::string& label) {
        p.host.frame();
        cells.push_back({label, p.host.render()});
    };
    ui::Button& play =
        w.tablet ? *p.padRoot().topToolbarView().playButton() : p.phoneRoot().topToolbar().playButton();
    shot("started");

    // Space, as the window hands it over.
    ASSERT_TRUE(p.delegate->keyCommand("Space"));
    p.host.advance(0.2);
    EXPECT_TRUE(p.session.IsPlaying());
    EXPECT_TRUE(play.isSelected()) << "Play lights when Space starts the song";
    shot("Space: playing");
    ASSERT_TRUE(p.delegate->keyCommand("Space"));
    p.host.advance(0.2);
    EXPECT_FALSE(p.session.IsPlaying());
    EXPECT_FALSE(play.isSelected());
    shot("Space: stopped");

    // The toolbar's own Play.
    p.host.tap(play);
    p.host.advance(0.2);
    EXPECT_TRUE(p.session.IsPlaying());
    EXPECT_TRUE(play.isSelected());
    shot("Play: playing");
    p.host.tap(play);
    p.host.advance(0.2);
    EXPECT_FALSE(p.session.IsPlaying());
    EXPECT_FALSE(play.isSelected());

    // Help from the menu, and back to the performance screen.
    if (w.tablet) {
        DVRootViewController& root = p.padRoot();
        p.host.tap(root.leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        p.host.flushAnimations();
        ASSERT_EQ(root.currentScreen(), DVScreenMenu);
        p.host.tap(requireLabel(p.host.window(), "MenuMainHelpText"), true);
        p.host.flushAnimations();
        shot("menu: help");
        p.tap("Back");
        EXPECT_EQ(root.currentScreen(), DVScreenPerformance);
    } else {
        RootViewController& root = p.phoneRoot();
        p.tap(root.topToolbar().view(), "Menu");
        ASSERT_NE(root.menuView(), nullptr);
        p.host.tap(requireLabel(root.menuView()->view(), "MenuMainHelpText"), true);
        p.host.flushAnimations();
        shot("menu: help");
        p.tap("Back");
        p.tap(root.topToolbar().view(), "Menu");
        EXPECT_EQ(root.currentlyPresentedOverlayViewController(), nullptr);
        EXPECT_EQ(root.currentScreen(), DVScreenPerformance);
    }
    shot("back on the pads");
    EXPECT_FALSE(uiprobe::writeFixturePage(std::string("walk-") + w.profile + ".png",
                                           std::string("Walk from the program's start-up, ") + w.profile,
                                           cells, w.tablet ? 3 : 6, 1)
                     .empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramWalk, testing::Values(Walk{"ipad", true}, Walk{"iphone6", false}),
                         [](const testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.tablet ? "Tablet" : "Phone375");
                         });
