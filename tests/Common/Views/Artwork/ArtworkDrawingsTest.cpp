/*
 * Checks the drawn artwork of buttons, key lights, sliders, level bars and outlines by sampling
 * colours at chosen points, then writes picture pages with many colours side by side. Most
 * expected colours are worked out from the same main colour that is handed to the drawing. Samples
 * sit at points rather than pixels and rely on the screen scale of 2 that the fixture sets before
 * each test. The key light tests also cover the table that maps a key's state to its look.
 */
#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/Artwork/DVKeyglowLEDDrawing.h"
#include "Common/Views/Artwork/GroupButtonDrawing.h"
#include "Common/Views/Artwork/KeyglowLEDs.h"
#include "Common/Views/Artwork/LivePlayDrawing.h"
#include "Common/Views/Artwork/MicDrawing.h"
#include "Common/Views/Artwork/MixerDrawing.h"
#include "Common/Views/Artwork/OutlineDrawing.h"
#include "Common/Views/Artwork/PanelControlsDrawing.h"
#include "platform/ui/Screen.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

using uiprobe::near;

namespace {
struct ScaleTwo : testing::Test
{
    // The main screen is global and other tests may have changed it. At scale 2 a pixel covers
    // half a point, so a sample at 4.25 reads the pixel between 4 and 4.5.
    void SetUp() override { ui::Screen::setMain({{1024, 768}, 2}); }
};
} // namespace

TEST_F(ScaleTwo, GroupButtonLayersSitWhereTheyShould)
{
    const ui::Rect frame{0, 0, 90, 60};
    const ui::Color main = DVColorConsts::getColor(9);
    const auto active = GroupButtonDrawing::imageOfGroupButtonActiveWithPadFrame(frame, main);
    // The drop shadow falls down: it reaches the bottom edge of the canvas more than the top one.
    EXPECT_LT(active->colorAt({45, 0.5}).alpha, 0.05);
    // Both samples lie half a point from their edge, so a shadow without a downward offset would
    // give them equal alpha and fail.
    EXPECT_GT(active->colorAt({45, 59.5}).alpha, active->colorAt({45, 0.5}).alpha + 0.05);
    // A black-ish well ring between 3 and 4 pt, the face inside.
    const ui::Color well = active->colorAt({3.5, 30});
    EXPECT_GT(well.alpha, 0.6);
    EXPECT_LT(well.red + well.green + well.blue, 0.3);
    // The face's top row carries the light highlight; the bottom row the dark line.
    const ui::Color top = active->colorAt({45, 4.25}), mid = active->colorAt({45, 10});
    // The sum of the three channels stands for brightness. The face begins at 4 points, so 4.25
    // hits its first pixel row, while y 10 lies clear of the highlight and shows the main colour.
    EXPECT_GT(top.red + top.green + top.blue, mid.red + mid.green + mid.blue);
    EXPECT_TRUE(near(mid, main, 0.03));
    // The drop shadow darkens the well below the face more than the well above it.
    const ui::Color below = active->colorAt({45, 56.5}), above = active->colorAt({45, 3.5});
    // The samples lie 3.5 points from the bottom and from the top edge. The 0.01 leaves room for
    // rounding when both are almost black.
    EXPECT_LE(below.red + below.green + below.blue, above.red + above.green + above.blue + 0.01);

    struct Flat
    {
        const char* name;
        ui::Ref<ui::Image> img;
        ui::Color centre;
    };
    const ui::Hsba h = main.hsba();
    // An inactive button keeps hue and saturation and gets a brightness of 0.7. White has no
    // saturation, so its expected result is a plain grey of 0.7 without any tint. The mute greys
    // are darkened by 1.5 percent: 0.921 becomes about 0.907 and 0.67 about 0.66.
    for (const Flat& f : std::to_array<Flat>({
             {"Inactive", GroupButtonDrawing::imageOfGroupButtonInactiveWithPadFrame(frame, main),
              ui::Color::fromHsb(h.hue, h.saturation, 0.7)},
             {"MuteActive", GroupButtonDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame),
              ui::Color::fromWhite(0.921 * (1 - 0.015))},
             {"MuteInactive", GroupButtonDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(frame),
              ui::Color::fromWhite(0.67 * (1 - 0.015))},
             {"Grey main",
              GroupButtonDrawing::imageOfGroupButtonInactiveWithPadFrame(frame, ui::Color::white()),
              ui::Color::fromWhite(0.7)},
         })) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(near(f.img->colorAt({45, 30}), f.centre, 0.02));
    }
    // A frame away from the origin is drawn moved within a canvas of its size.
    const auto moved = GroupButtonDrawing::imageOfGroupButtonActiveWithPadFrame({20, 10, 90, 60}, main);
    // The canvas keeps the frame's size while the drawing moves by (20, 10), so what passes the
    // right and bottom edges is cut off. The point (10, 5) lies before the drawing and stays
    // clear; (65, 20) is the earlier face sample (45, 10) after the move.
    EXPECT_EQ(moved->size(), ui::Size(90, 60));
    EXPECT_LT(moved->colorAt({10, 5}).alpha, 0.01);
    EXPECT_TRUE(near(moved->colorAt({65, 20}), main, 0.03));
}

TEST_F(ScaleTwo, KeyLightTableAndLamps)
{
    struct Case
    {
        int scaleState;
        bool playing, loaded;
        int entry;
    };
    // The entry is the scale state, plus 3 when playing, plus 6 when not loaded. State 1, playing
    // and not loaded gives 1 + 3 + 6 = 10. The state is clamped before the sum, so -4 counts as 0
    // and gives 9.
    for (const Case& c : std::to_array<Case>({
             {2, false, true, 2},
             {2, true, true, 5},
             {1, true, false, 10},
             {0, false, false, 6},
             {1, true, true, 4},
             {7, false, true, 2}, // a scale state outside 0..2 is clamped (the table has 12 entries)
             {-4, true, false, 9},
         })) {
        SCOPED_TRACE(testing::Message() << c.scaleState << c.playing << c.loaded);
        EXPECT_EQ(DVKeyglowLEDDrawing::entryIndex(c.scaleState, c.playing, c.loaded), c.entry);
    }
    const auto& table = DVKeyglowLEDDrawing::instance().entries();
    for (int i = 0; i < DVKeyglowLEDDrawing::kEntries; ++i) {
        SCOPED_TRACE(i);
        // The entries without colour are those of keys not loaded whose scale state is 1 or 2.
        // State 0 keeps its colour flag even when not loaded, at entries 6 and 9.
        EXPECT_EQ(table[static_cast<std::size_t>(i)].takesColour, i != 7 && i != 8 && i != 10 && i != 11);
    }

    const ui::Rect frame{0, 0, 24, 14};
    const ui::Color main = DVColorConsts::getColor(2);
    struct Lamp
    {
        const char* name;
        ui::Ref<ui::Image> img;
        ui::Color centre;
    };
    auto& front = DVKeyglowLEDDrawing::instance();
    // The arguments after the frame are colour index, scale state, playing and loaded. RootGrey is
    // entry 8, which takes no colour, so the index 99 must not show in its grey. The sheen row is
    // entry 1, where the centre has 0.76 of each channel of the main colour.
    for (const Lamp& l : std::to_array<Lamp>({
             {"ActivePlayingGrey", front.ledForRect(frame, 2, 1, true, false),
              ui::Color::fromWhite(0.646822)},
             {"InactiveGrey", front.ledForRect(frame, 2, 0, false, false), ui::Color::fromWhite(0.2565)},
             {"RootGrey", front.ledForRect(frame, 99, 2, false, false), ui::Color::fromWhite(0.7078)},
             {"Active sheen",
              front.ledForRect(frame, 2, 1, false, true),
              {main.red * 0.76, main.green * 0.76, main.blue * 0.76, 1}},
         })) {
        SCOPED_TRACE(l.name);
        EXPECT_TRUE(near(l.img->colorAt({12, 7}), l.centre, 0.03));
        // This holds for the grey and the coloured lamps alike: the rim stays black whatever the
        // centre shows.
        EXPECT_TRUE(near(l.img->colorAt({2.25, 7}), ui::Color::black(), 0.02)); // the rim
    }
    // In the scale and playing looks exactly like the root at rest.
    const auto a = front.ledForRect(frame, 2, 1, true, true), b = front.ledForRect(frame, 2, 2, false, true);
    // The two calls select entries 4 and 2, which must match in each pixel. ASSERT ends the test
    // at the first difference instead of reporting one for each pixel.
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x) ASSERT_EQ(a->pixel(x, y), b->pixel(x, y));
    // The root's glow spreads over the rim and beyond; the plain active light has none.
    EXPECT_GT(b->colorAt({1, 7}).alpha, 0.02);
    // This samples the same point as the line above, so the alpha found there has to come from the
    // glow and not from the lamp's shape.
    EXPECT_LT(front.ledForRect(frame, 2, 1, false, true)->colorAt({1, 7}).alpha, 0.01);
}

TEST_F(ScaleTwo, PanelControlGeometry)
{
    const ui::Color main = DVColorConsts::getColor(0);
    const auto play = PanelControlsDrawing::imageOfSampleEditPlayWithMainColor(main);
    const auto touch = PanelControlsDrawing::imageOfSampleEditPlayTouchWithMainColor(main);
    // The pressed image is 4 pt larger and shares the centre: the face sits 2 pt further in.
    EXPECT_EQ(touch->size(), ui::Size(68, 68));
    // The play image is 64 points wide and the pressed one 68, so the same spot of the face moves
    // by 2 in both directions, from (33, 32.5) to (35, 34.5).
    EXPECT_TRUE(near(play->colorAt({33, 32.5}), main));
    EXPECT_TRUE(near(touch->colorAt({35, 34.5}), main));
    // The rim's outer edge touches the canvas edge; the corners stay clear.
    EXPECT_GT(play->colorAt({32, 0.5}).alpha, 0.3);
    EXPECT_GT(touch->colorAt({34, 0.5}).alpha, 0.3);
    // The rim is round, so it reaches the edge in the middle of a side but leaves the corner
    // empty.
    EXPECT_LT(play->colorAt({1, 1}).alpha, 0.01);
    // The ring of the pad slider leaves a gap between it and the dot.
    const auto thumb = PanelControlsDrawing::imageOfHorizontalPadSliderWithMainColor(main);
    EXPECT_LT(thumb->colorAt({15, 3.5}).alpha, 0.01);
    // On the same column the ring is hit at y 1.1 and the gap at 3.5, so a filled disc would fail
    // the check above.
    EXPECT_GT(thumb->colorAt({15, 1.1}).alpha, 0.3);
    // Level bars: the slot is dark, the bar is the main colour and glows beyond the slot.
    const auto fader = MixerDrawing::imageOfFaderLevelLineipadWithMainColor(main);
    EXPECT_TRUE(near(fader->colorAt({16, 20}), main));
    // The point (16, 6) lies above the slot, where only the glow can leave any alpha.
    EXPECT_GT(fader->colorAt({16, 6}).alpha, 0.02);
    // Outline: the corner radius is that of the inset path.
    const auto outline = OutlineDrawing::imageOfOutlineWithFrame({0, 0, 40, 30}, 5, 2);
    // With the path inset by 1 and a radius of 5, the corner's centre is (6, 6). The point (1.2,
    // 1.2) is about 6.8 away from it, beyond the stroke's outer edge at 6, so it has to be clear.
    EXPECT_LT(outline->colorAt({1.2, 1.2}).alpha, 0.05);
    // The stroke is 2 wide and its path runs 1 inside the frame, so y 1 is the middle of the line.
    EXPECT_GT(outline->colorAt({20, 1}).alpha, 0.9);
    // Insetting a 1 by 1 frame for a stroke of 2 leaves no room for a path. The call still has to
    // return an image, with nothing drawn in it.
    EXPECT_LT(OutlineDrawing::imageOfOutlineWithFrame({0, 0, 1, 1}, 4, 2)->colorAt({0.5, 0.5}).alpha, 0.01);
}

TEST_F(ScaleTwo, FixturePagesOfTheArtwork)
{
    std::vector<uiprobe::PageCell> panel;
    // Each colour adds 13 pictures, the same number that is passed to writeFixturePage below. The
    // index is appended to the label to tell the rows of one drawing apart.
    for (int index : {0, 5, 10, 17}) {
        const ui::Color c = DVColorConsts::getColor(index);
        const std::string n = " " + std::to_string(index);
        panel.push_back({"Play" + n, PanelControlsDrawing::imageOfSampleEditPlayWithMainColor(c)});
        panel.push_back({"PlayTouch" + n, PanelControlsDrawing::imageOfSampleEditPlayTouchWithMainColor(c)});
        panel.push_back(
            {"SliderLine" + n, PanelControlsDrawing::imageOfHorizontalSliderLineWithMainColor(c)});
        panel.push_back({"PadSlider" + n, PanelControlsDrawing::imageOfHorizontalPadSliderWithMainColor(c)});
        panel.push_back({"Threshold" + n, PanelControlsDrawing::imageOfThresholdSliderWithMainColor(c)});
        panel.push_back(
            {"MicLevelH" + n, PanelControlsDrawing::imageOfMicrophoneLevelHorizontalWithMainColor(c)});
        panel.push_back(
            {"SwitchRing" + n, PanelControlsDrawing::imageOfSwitchSliderCircleDownWithMainColor(c)});
        panel.push_back({"SwitchDot" + n, PanelControlsDrawing::imageOfSwitchSliderDotDownWithMainColor(c)});
        panel.push_back({"MicLevelV" + n, MicDrawing::imageOfMicrophoneLevelVerticalWithMainColor(c)});
        panel.push_back({"ThreshLed" + n, MicDrawing::imageOfStreamingThreshLedWithMainColor(c)});
        panel.push_back({"FaderPad" + n, MixerDrawing::imageOfFaderLevelLineipadWithMainColor(c)});
        panel.push_back({"FaderPhone" + n, MixerDrawing::imageOfFaderLevelLineiphoneWithMainColor(c)});
        panel.push_back({"Velocity" + n, LivePlayDrawing::imageOfVelocityLineWithMainColor(c)});
    }
    // Outlines take no main colour, so they are added once, after the loop.
    panel.push_back({"Outline r4 s1", OutlineDrawing::imageOfOutlineWithFrame({0, 0, 64, 64}, 4, 1)});
    panel.push_back({"Outline r5 s2", OutlineDrawing::imageOfOutlineWithFrame({0, 0, 64, 64}, 5, 2)});
    EXPECT_FALSE(uiprobe::writeFixturePage("panel-controls.png", "Panel controls", panel, 13).empty());

    std::vector<uiprobe::PageCell> groups;
    const ui::Rect frame{0, 0, 110, 64};
    for (int index : {0, 3, 9, 12, 16}) {
        const ui::Color c = DVColorConsts::getColor(index);
        const std::string n = " " + std::to_string(index);
        groups.push_back({"Active" + n, GroupButtonDrawing::imageOfGroupButtonActiveWithPadFrame(frame, c)});
        groups.push_back(
            {"Flash" + n, GroupButtonDrawing::imageOfGroupButtonInactivePlayingWithPadFrame(frame, c)});
        groups.push_back(
            {"Inactive" + n, GroupButtonDrawing::imageOfGroupButtonInactiveWithPadFrame(frame, c)});
    }
    // The mute looks depend on the frame alone and would repeat unchanged inside the loop.
    groups.push_back({"MuteActive", GroupButtonDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame)});
    groups.push_back({"MuteInactive", GroupButtonDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(frame)});
    EXPECT_FALSE(uiprobe::writeFixturePage("group-buttons.png", "Group buttons", groups, 3).empty());

    std::vector<uiprobe::PageCell> lights;
    // The order has to follow the entry numbers, because the loop below uses the entry as the
    // index of its label: scale state changes fastest, then playing, then loaded.
    const char* const names[] = {
        "Inactive",          "Active",         "Root",       "InactivePlaying", "ActivePlaying",
        "RootPlaying",       "InactiveGrey",   "ActiveGrey", "RootGrey",        "InactivePlayingGrey",
        "ActivePlayingGrey", "RootPlayingGrey"};
    // The inner loop turns an entry number back into the state that selects it. Entry 10 gives
    // scale state 10 % 3 = 1, playing (10 / 3) % 2 = 1 and not loaded, which is the light labelled
    // ActivePlayingGrey.
    for (int index : {1, 8, 13})
        for (int entry = 0; entry < 12; ++entry)
            lights.push_back({std::string(names[entry]) + " " + std::to_string(index),
                              DVKeyglowLEDDrawing::instance().ledForRect({0, 0, 40, 16}, index, entry % 3,
                                                                         (entry / 3) % 2, entry < 6)});
    EXPECT_FALSE(uiprobe::writeFixturePage("key-lights.png", "Key lights", lights, 12).empty());
}
