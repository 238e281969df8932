/*
 * Tests DVPadButton against the images DVPadButtonDrawing returns, and the grid arithmetic of
 * DVPadLayoutHelper. The button checks ask the drawing code for the same look, size and colour and
 * expect the very image the pad holds, so they rest on its cache. drawCount() tells whether a call
 * redrew, and the glow view is checked for image, visibility and alpha. The current device profile
 * is shared state, so tests that set it put ipad back. The last test places pads with the helper
 * and renders one page per device.
 */
#include "Common/Views/Input/Pads/DVPadButton.h"

#include "Common/Views/Input/Pads/DVPadButtonDrawing.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace padbuttontest {

namespace {

using D = DVPadButtonDrawing;
constexpr unsigned kSH = ui::kStateSelected | ui::kStateHighlighted;
// The order matters: the looks in the tables below are matched to these states by position.
constexpr std::array<unsigned, 4> kStates{ui::kStateNormal, ui::kStateHighlighted, ui::kStateSelected, kSH};
constexpr int kColour = 5;

enum Look { None, Inactive, Unselected, UnselectedActive, Muted, MutedPlaying, Pad, Empty };

// Size and colour must be those the pad last drew with, since asking for another size replaces the
// cached image and the comparison would then fail.
ui::Ref<ui::Image> imageOf(Look look, const ui::Rect& r, int c)
{
    switch (look) {
    case None:
        return nullptr;
    case Inactive:
        return D::imageOfPadInactiveWithPadFrame(r, c);
    case Unselected:
        return D::imageOfPadUnselectedWithPadFrame(r, c);
    case UnselectedActive:
        return D::imageOfPadUnselectedActiveWithPadFrame(r, c);
    case Muted:
        return D::imageOfPadMutedWithPadFrame(r, c);
    case MutedPlaying:
        return D::imageOfPadMutedPlayingWithPadFrame(r, c);
    case Pad:
        return D::imageOfPadWithPadFrame(r, c);
    case Empty:
        return D::imageOfPadEmptyWithPadFrame(r, c);
    }
    return nullptr;
}

struct PadButton : testing::Test
{
    void SetUp() override { ui::DeviceProfile::setCurrent(ui::DeviceProfile::named("ipad")); }
    void TearDown() override { ui::DeviceProfile::setCurrent(ui::DeviceProfile::named("ipad")); }
};

} // namespace

TEST_F(PadButton, EachKindOfPadSetsItsImagePerControlState)
{
    struct Case
    {
        const char* kind;
        bool muted, loaded, selectMode;
        std::array<Look, 4> looks; // normal, highlighted, selected, selected and highlighted
    };
    // In loaded play just the normal state has an image, and the others fall back to it. In muted
    // play the selected pair is the unselected pair swapped, so highlighting a pad shows the
    // opposite image whether it is selected or not. The empty rows end in None because a new pad
    // has no fourth image to keep.
    const Case cases[] = {
        {"loaded step", false, true, true, {Unselected, UnselectedActive, Inactive, Pad}},
        {"loaded play", false, true, false, {Inactive, None, None, None}},
        {"muted step", true, true, true, {Muted, MutedPlaying, Muted, MutedPlaying}},
        {"muted play", true, true, false, {Muted, MutedPlaying, MutedPlaying, Muted}},
        {"empty", false, false, false, {Empty, Empty, Empty, None}},
        {"empty muted", true, false, true, {Empty, Empty, Empty, None}},
    };
    // The frame starts at 10, 20 while images and glow are expected at 0, 0, which catches a
    // mix-up of the parent's coordinates with the pad's own.
    const ui::Rect frame{10, 20, 80, 80};
    const ui::Rect local{0, 0, 80, 80};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new pad for each case, since an image set by an earlier case could stay behind in the
        // fourth state.
        DVPadButton pad(frame);
        pad.setColorIndex(kColour);
        pad.changeImagesOfPad(c.muted, c.loaded, c.selectMode);
        for (std::size_t s = 0; s < kStates.size(); ++s)
            EXPECT_EQ(pad.ownImageForState(kStates[s]), imageOf(c.looks[s], local, kColour)) << "state " << s;
        ASSERT_NE(pad.glowView(), nullptr);
        EXPECT_EQ(pad.glowView()->image(), D::imageOfPadOverlayWithPadFrame(local));
        EXPECT_EQ(pad.glowView()->frame(), local);
        EXPECT_EQ(pad.glowView()->isHidden(), true) << "an unselected pad does not glow";
    }

    // The dashes of play mode clear what step mode had set; the empty pad keeps its last fourth image.
    DVPadButton pad(frame);
    pad.setColorIndex(kColour);
    pad.changeImagesOfPad(false, true, true);
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.ownImageForState(ui::kStateSelected), nullptr);
    EXPECT_EQ(pad.imageForState(ui::kStateSelected), imageOf(Inactive, local, kColour));
    pad.changeImagesOfPad(false, true, true);
    pad.changeImagesOfPad(false, false, true);
    EXPECT_EQ(pad.ownImageForState(kSH), imageOf(Pad, local, kColour));
}

TEST_F(PadButton, RedrawsOnlyWhenFlagsColourOrFrameChange)
{
    DVPadButton pad({0, 0, 80, 80});
    pad.setColorIndex(3);
    // The flag marks a colour not yet drawn: setColorIndex raises it and the next
    // changeImagesOfPad clears it.
    EXPECT_TRUE(pad.colorDirty());
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 1);
    EXPECT_FALSE(pad.colorDirty());
    EXPECT_EQ(pad.originalFrame(), ui::Rect(0, 0, 80, 80));

    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 1) << "an unchanged call draws nothing";
    pad.setColorIndex(3);
    EXPECT_FALSE(pad.colorDirty()) << "the same colour is not a change";
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 1);

    pad.setColorIndex(7);
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 2) << "a colour change alone redraws";
    EXPECT_EQ(pad.ownImageForState(ui::kStateNormal), D::imageOfPadInactiveWithPadFrame({0, 0, 80, 80}, 7));

    pad.setFrame({0, 0, 96, 96});
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 3) << "a frame change alone redraws";
    EXPECT_EQ(pad.ownImageForState(ui::kStateNormal)->size(), ui::Size(96, 96));
    EXPECT_EQ(pad.glowView()->frame(), ui::Rect(0, 0, 96, 96));
    // Same size, new origin: the count still goes from 3 to 4, so the whole frame is compared and
    // not just its size.
    pad.setFrame({40, 40, 96, 96});
    pad.changeImagesOfPad(false, true, false);
    EXPECT_EQ(pad.drawCount(), 4) << "a move is a frame change too";

    // Each triple differs from the flags before it in one place: starting from false, true, false,
    // the first changes muted, the second loaded, the third selectMode. Keep this order, or a
    // round no longer tests one flag alone. The count goes from 4 to 7, and the repeated calls add
    // nothing.
    for (const auto& [muted, loaded, selectMode] :
         {std::array{true, true, false}, std::array{true, false, false}, std::array{true, false, true}}) {
        const int before = pad.drawCount();
        pad.changeImagesOfPad(muted, loaded, selectMode);
        EXPECT_EQ(pad.drawCount(), before + 1) << "a flag change alone redraws";
        pad.changeImagesOfPad(muted, loaded, selectMode);
        EXPECT_EQ(pad.drawCount(), before + 1);
    }
}

TEST_F(PadButton, StepImagesFollowTheMutedFlagAndNeverMakeAGlow)
{
    const ui::Rect local{0, 0, 70, 70};
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        DVPadButton step(local);
        step.setColorIndex(kColour);
        step.setupImagesOfPadForStep(muted);
        // Both lists follow kStates. Muting changes just the two selected states: Inactive becomes
        // Muted and Pad becomes MutedPlaying, while an unselected step keeps Empty and Muted.
        const std::array<Look, 4> want =
            muted ? std::array{Empty, Muted, Muted, MutedPlaying} : std::array{Empty, Muted, Inactive, Pad};
        for (std::size_t s = 0; s < kStates.size(); ++s)
            EXPECT_EQ(step.ownImageForState(kStates[s]), imageOf(want[s], local, kColour)) << "state " << s;
        EXPECT_EQ(step.glowView(), nullptr);
    }
    // An existing glow gets the overlay of the current size.
    DVPadButton step(local);
    // This call creates the glow at 70 points. setupImagesOfPadForStep creates none, but it renews
    // the overlay of one that is there, here at 50 points.
    step.changeImagesOfPad(false, true, false);
    step.setFrame({0, 0, 50, 50});
    step.setupImagesOfPadForStep(false);
    EXPECT_EQ(step.glowView()->image()->size(), ui::Size(50, 50));
}

TEST_F(PadButton, GlowShowsOnASelectedPlayPadAtTheOpacityMapping)
{
    DVPadButton pad({0, 0, 80, 80});
    pad.changeImagesOfPad(false, true, false);
    pad.setSelected(true);
    EXPECT_FALSE(pad.glowView()->isHidden());
    struct Case
    {
        float opacity;
        double alpha;
    };
    // The expected values follow (opacity + 0.4) / 1.4, capped at 1: 0 gives about 0.2857, 0.7
    // about 0.7857, 1 gives 1, and 2.5 would give about 2.07 and is cut to 1.
    for (const Case c : {Case{0.7f, 1.1 / 1.4}, Case{0, 0.4 / 1.4}, Case{1, 1}, Case{2.5f, 1}}) {
        pad.setGlowOpacity(c.opacity);
        EXPECT_NEAR(pad.glowView()->alpha(), c.alpha, 1e-6) << "opacity " << c.opacity;
    }
    EXPECT_NEAR(pad.glowView()->alpha(), 1.0, 0) << "1 or more shows the glow at full strength";
    pad.setGlowOpacity(0.7f);
    EXPECT_NEAR(pad.glowView()->alpha(), 0.7857, 1e-4);
    pad.setSelected(false);
    EXPECT_TRUE(pad.glowView()->isHidden());

    // Muted: 0.25 whatever the opacity, and selecting sets it at once.
    pad.changeImagesOfPad(true, true, false);
    for (const float o : {0.0f, 0.7f, 1.0f, 3.0f}) {
        pad.setGlowOpacity(o);
        EXPECT_DOUBLE_EQ(pad.glowView()->alpha(), 0.25) << "opacity " << o;
    }
    pad.setGlowOpacity(1);
    pad.changeImagesOfPad(false, true, false);
    // Raises alpha to 1 while the pad is unmuted, so that the 0.25 read after muting and selecting
    // cannot be left over from the loop above.
    pad.setGlowOpacity(1);
    pad.changeImagesOfPad(true, true, false);
    pad.setSelected(true);
    EXPECT_DOUBLE_EQ(pad.glowView()->alpha(), 0.25);

    // Step mode hides the glow, selected or not.
    pad.changeImagesOfPad(false, true, true);
    // The pad is still selected from before, so this checks that the mode change itself hides the
    // glow; the next pair checks that selecting in step mode does not bring it back.
    EXPECT_TRUE(pad.glowView()->isHidden());
    pad.setSelected(true);
    EXPECT_TRUE(pad.glowView()->isHidden());
}

TEST(PadLayoutHelper, PadSizesAndMarginsPerDeviceAndWidth)
{
    struct Case
    {
        const char* profile;
        double width;
        double padWidth, sideMargin, padMargin;
    };
    // Content is width - 3 x gap - 2 x margin, and a pad is a quarter of it in whole points.
    // iphone5: 320 - 3 - 8 = 309 is 77 with one left over, which is dropped. iphone6plus at 414:
    // 399 is 99 with three left over, giving 100, and the extra point comes out of the right
    // margin, which shrinks from 6 to 5. No row leaves two over.
    const Case cases[] = {
        {"iphone5", 320, 77, 4, 1},      {"iphone6", 375, 90, 6, 1},
        {"iphone6plus", 414, 100, 6, 1}, {"iphone6plus", 402, 97, 6, 1}, // c = 387: three left over rounds up
        {"iphone6plus", 500, 120, 6, 3}, // wider than 450: 3-point gaps; c = 479
        {"ipad", 1024, 242, 13, 10},     {"ipad", 560, 126, 13, 10},
        {"ipadpro", 1366, 326, 14, 11},  {"ipadpro", 700, 160, 14, 11}, // c = 639: three left over rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.width));
        const ui::DeviceProfile& profile = ui::DeviceProfile::named(c.profile);
        DVPadLayoutHelper h(profile, {0, 0, c.width, 500}, 30);
        const long content = static_cast<long>(c.width - 3 * c.padMargin - 2 * c.sideMargin);
        EXPECT_EQ(h.padWidth(), DVPadLayoutHelper::padWidthForContentWidth(content));
        EXPECT_EQ(h.padWidth(), c.padWidth);
        EXPECT_EQ(h.padHeight(), c.padWidth);
        EXPECT_TRUE(h.padsAreSquare());
        EXPECT_EQ(h.padInset(), 0);
        EXPECT_EQ(h.frameForColumn(0, 0), ui::Rect(c.sideMargin, 30, c.padWidth, c.padWidth));
        EXPECT_EQ(h.frameForColumn(3, 2),
                  ui::Rect(c.sideMargin + 3 * (c.padWidth + c.padMargin), 30 + 2 * (c.padWidth + c.padMargin),
                           c.padWidth, c.padWidth));
        // A caller without a profile gets the grid of the device the program runs on.
        ui::DeviceProfile::setCurrent(profile);
        EXPECT_EQ(DVPadLayoutHelper({0, 0, c.width, 500}, 30).frameForColumn(3, 2), h.frameForColumn(3, 2));
    }
    ui::DeviceProfile::setCurrent(ui::DeviceProfile::named("ipad"));
}

TEST(PadLayoutHelper, InsetSpanAndHeight)
{
    DVPadLayoutHelper h(ui::DeviceProfile::named("iphone6plus"), {0, 0, 414, 736}, 100);
    // The inset is taken from all four sides: the origin moves by 2 and both sizes lose 4, but the
    // step between pads stays 101.
    h.setPadInset(2);
    // Two columns from column 2: 2 x 100 + 1 - 4 wide, origin and height of a single pad.
    EXPECT_EQ(h.frameForColumn(2, 1, 2), ui::Rect(2 + 6 + 2 * 101, 2 + 100 + 101, 197, 96));
    EXPECT_EQ(h.frameForColumn(2, 1), ui::Rect(210, 203, 96, 96));
    EXPECT_EQ(h.frameForColumn(0, 0, 4).size.width, 4 * 100 + 3 - 4);

    // A height of its own changes the row step to 60 + 1 = 61 and leaves the widths alone; with
    // the inset the pad is 56 high.
    h.setPadHeight(60);
    EXPECT_FALSE(h.padsAreSquare());
    EXPECT_EQ(h.frameForColumn(0, 1), ui::Rect(8, 2 + 100 + 61, 96, 56));
    h.setPadHeight(100);
    EXPECT_TRUE(h.padsAreSquare());
    h.setPadHeight(60);
    h.setPadsAreSquare(true);
    EXPECT_EQ(h.padHeight(), 100);
}

TEST(PadLayoutHelper, GridPutsPadZeroBottomLeftAndStartsAtPadTwelve)
{
    // pads holds plain pointers, so owned must keep the views alive to the end of the test.
    std::vector<std::shared_ptr<ui::View>> owned;
    std::array<ui::View*, 16> pads{};
    for (std::size_t i = 0; i < 16; ++i) {
        owned.push_back(std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10}));
        pads[i] = owned.back().get();
    }
    // layoutPads takes the top of the grid from pad 12, the top-left pad, so its y has to be set
    // first. Its x of 0 is not used: column 0 lands at the margin, 6.
    pads[12]->setFrame({0, 250, 10, 10});
    DVPadLayoutHelper::layoutPads(ui::DeviceProfile::named("iphone6"), pads, {0, 0, 375, 667});
    EXPECT_EQ(pads[0]->frame(), ui::Rect(6, 250 + 3 * 91, 90, 90));
    EXPECT_EQ(pads[3]->frame(), ui::Rect(6 + 3 * 91, 250 + 3 * 91, 90, 90));
    EXPECT_EQ(pads[12]->frame(), ui::Rect(6, 250, 90, 90));
    EXPECT_EQ(pads[15]->frame(), ui::Rect(6 + 3 * 91, 250, 90, 90));
    // Pad 6 is in column 6 % 4 = 2 and in row 3 - 6 / 4 = 2 from the top, so x = 6 + 182 = 188 and
    // y = 250 + 182 = 432.
    EXPECT_EQ(pads[6]->frame(), ui::Rect(6 + 2 * 91, 250 + 2 * 91, 90, 90));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(DVPadLayoutHelper::rowOfPad(i), 3 - i / 4);
        EXPECT_LE(pads[static_cast<std::size_t>(i)]->frame().maxX(), 375);
    }
}

// Every state of a pad in two colours, laid out by the pad grid: rows 0-1 in one colour, rows 2-3 in another.
TEST(PadButtonFixture, EveryStateInTwoColoursOnTabletAndPhone)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        auto root = std::make_shared<ui::ViewController>();
        host.setRoot(root);
        ui::View& page = root->view();
        page.setBackgroundColor(ui::Color{0.08, 0.08, 0.09, 1});
        const double width = std::min(host.profile().screen.width, 560.0);
        const DVPadLayoutHelper grid(host.profile(), {0, 0, width, host.profile().screen.height}, 20);
        struct State
        {
            const char* name;
            bool muted, loaded, selectMode, selected;
            float glow;
            bool step;
        };
        // The order matters: the brightness check below picks pads 1 and 3, which are loaded and
        // lit in the first colour.
        const State states[] = {
            {"empty", false, false, false, false, 0, false},
            {"loaded", false, true, false, false, 0, false},
            {"muted", true, true, false, false, 0, false},
            {"lit", false, true, false, true, 0.7f, false},
            {"lit full", false, true, false, true, 1, false},
            {"muted lit", true, true, false, true, 1, false},
            {"step", false, true, false, false, 0, true},
            {"step on", false, true, false, true, 0, true},
        };
        std::vector<std::shared_ptr<DVPadButton>> buttons;
        for (int i = 0; i < 16; ++i) {
            const State& s = states[i % 8];
            auto pad = std::make_shared<DVPadButton>();
            // Frame and colour come first because the calls below draw the images for both; set
            // later, they would not show until another changeImagesOfPad.
            pad->setFrame(grid.frameForColumn(i % 4, i / 4));
            pad->setColorIndex(i < 8 ? 2 : 11);
            pad->accessibilityLabel = s.name;
            if (s.step) {
                // Step pads go through both calls: the first makes the glow view and keeps it
                // hidden for step mode, the second puts the step images over the ones just set.
                pad->changeImagesOfPad(false, true, true);
                pad->setupImagesOfPadForStep(s.muted);
            } else {
                pad->changeImagesOfPad(s.muted, s.loaded, s.selectMode);
            }
            pad->setSelected(s.selected);
            if (s.glow > 0) pad->setGlowOpacity(s.glow);
            page.addSubview(pad);
            buttons.push_back(pad);
        }
        host.runUntilIdle();
        const auto shot = host.render();
        ASSERT_TRUE(shot);
        // A lit pad is brighter at its centre than the same pad unlit.
        const ui::Point litCentre = buttons[3]->frame().center(), plainCentre = buttons[1]->frame().center();
        const ui::Color lit = shot->colorAt(litCentre), plain = shot->colorAt(plainCentre);
        EXPECT_GT(lit.red + lit.green + lit.blue, plain.red + plain.green + plain.blue + 0.1);
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("pad-buttons-") + profile + ".png")));
    }
}

} // namespace padbuttontest
