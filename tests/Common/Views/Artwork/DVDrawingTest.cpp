/*
 * Checks that the drawing functions take their colours from the installed colour source, and that
 * the images they return have the expected size, scale, pixels and caching. The source is global
 * state, so the fixture installs a small song object and a 1024 by 768 screen at scale 2 before
 * each test and removes the source afterwards. Tests change the song's fields between calls and
 * expect the next call to use the new values. The mute looks and the outlines are expected to
 * ignore them.
 */
#include "Common/Views/Artwork/DVDrawing.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Consts/DVColorConsts.h"
#include "platform/ui/Screen.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using uiprobe::near;

namespace {

// The song's colours as the front reads them.
struct SongColours : DVDrawingColorSource
{
    // Two kinds of index are in play: this one picks a group, while the numbers stored in groups
    // and pad are palette indices. With selected at 2, the current group colour is palette entry
    // 7.
    int selected = 0;
    std::array<int, 4> groups{{0, 3, 7, 11}};
    int pad = 5;

    int selectedGroup() const override { return selected; }
    // The array is indexed without a range check, so group must be 0 to 3.
    int groupColor(int group) const override { return groups[static_cast<std::size_t>(group)]; }
    int colorForSelectedPad() const override { return pad; }
};

struct FrontTest : testing::Test
{
    SongColours song;
    void SetUp() override
    {
        ui::Screen::setMain({{1024, 768}, 2});
        DVDrawing::setColorSource(&song);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the global source is
        // cleared while song still exists and no later drawing can reach a dead object.
        DVDrawing::setColorSource(nullptr);
        UIDevicePlatform::setMachineName("");
    }
};

} // namespace

TEST_F(FrontTest, ColourSourcesFollowTheSong)
{
    EXPECT_EQ(DVDrawing::getDefaultColor(), ui::Color::white());
    EXPECT_EQ(DVDrawing::getCurrentGroupColor(), DVColorConsts::getColor(0));
    song.selected = 2;
    EXPECT_EQ(DVDrawing::getCurrentGroupColor(), DVColorConsts::getColor(7));
    EXPECT_EQ(DVDrawing::getGroupColor(3), DVColorConsts::getColor(11));
    EXPECT_EQ(DVDrawing::getCurrentPadColor(), DVColorConsts::getColor(5));
    song.groups[1] = 42; // outside the palette: black
    EXPECT_EQ(DVDrawing::getGroupColor(1), ui::Color::black());
    // With no source installed the pad colour falls back to white.
    DVDrawing::setColorSource(nullptr);
    EXPECT_EQ(DVDrawing::getCurrentPadColor(), ui::Color::white());
}

TEST_F(FrontTest, ImagesHaveTheirCanvasAndColourSource)
{
    struct Case
    {
        const char* name;
        std::function<ui::Ref<ui::Image>()> make;
        ui::Size size;
        ui::Point probe; // a point painted in the main colour (or a colour derived from it)
        // A function rather than a value, so the expected colour is worked out in the loop, under
        // the same song state as the image.
        std::function<ui::Color()> colour;
    };
    const auto pad = [] { return DVColorConsts::getColor(5); };
    // Palette entry 0, because group 0 stays selected throughout this test. The images that take
    // an index read that group instead: index 2 expects palette entry 7 and index 3 expects 11.
    const auto group = [] { return DVColorConsts::getColor(0); };
    const auto white = [] { return ui::Color::white(); };
    const ui::Rect frame{0, 0, 80, 50};
    for (const Case& c : std::to_array<Case>({
             {"SampleEditPlay", &DVDrawing::imageOfSampleEditPlay, {64, 64}, {33, 32.5}, pad},
             {"SampleEditPlayTouch", &DVDrawing::imageOfSampleEditPlayTouch, {68, 68}, {35, 34.5}, pad},
             {"HorizontalSliderLineDefault",
              &DVDrawing::imageOfHorizontalSliderLineDefault,
              {7, 6},
              {3.5, 3},
              [] {
                  return ui::Color{0.6, 0.6, 0.6, 1};
              }},
             {"HorizontalPadSliderDefault",
              &DVDrawing::imageOfHorizontalPadSliderDefault,
              {30, 30},
              {15, 15},
              white},
             {"HorizontalPadSlider", &DVDrawing::imageOfHorizontalPadSlider, {30, 30}, {15, 15}, pad},
             {"ThresholdSlider", &DVDrawing::imageOfThresholdSlider, {28, 28}, {14, 9}, pad},
             {"MicrophoneLevelHorizontal",
              &DVDrawing::imageOfMicrophoneLevelHorizontal,
              {3, 2},
              {1.5, 1},
              [] {
                  // The level keeps the pad colour's hue and saturation but has a brightness of
                  // 0.6, so the expected colour is rebuilt from its parts and is not a palette
                  // entry itself.
                  const ui::Hsba h = DVColorConsts::getColor(5).hsba();
                  return ui::Color::fromHsb(h.hue, h.saturation, 0.6);
              }},
             {"SwitchCircleDownDefault",
              &DVDrawing::imageOfSwitchSliderCircleDownDefault,
              {22, 22},
              {1, 11},
              [] {
                  // This probe sits at the left rim, x = 1 of 22. The group version is probed at
                  // its centre, where the image must be clear.
                  return ui::Color{1, 1, 1, 0.4};
              }},
             {"SwitchCircleDownGroup",
              &DVDrawing::imageOfSwitchSliderCircleDownGroup,
              {22, 22},
              {11, 11},
              [] { return ui::Color::clear(); }},
             {"SwitchDotDownPad", &DVDrawing::imageOfSwitchSliderDotDownPad, {6, 6}, {3, 3}, pad},
             {"SwitchDotDownGroup", &DVDrawing::imageOfSwitchSliderDotDownGroup, {6, 6}, {3, 3}, group},
             {"GroupButtonActive",
              [&] { return DVDrawing::imageOfGroupButtonActiveWithPadFrame(frame, 3); },
              {80, 50},
              {40, 25},
              [] {
                  // Frame index 3 leads to palette entry 11, again with only the brightness
                  // replaced, here by 0.955.
                  const ui::Hsba h = DVColorConsts::getColor(11).hsba();
                  return ui::Color::fromHsb(h.hue, h.saturation, 0.955);
              }},
             {"FaderLevelLineIpad",
              [] { return DVDrawing::imageOfFaderLevelLineIpadWithIndex(2); },
              {32, 45},
              {16, 22},
              [] { return DVColorConsts::getColor(7); }},
             {"FaderLevelLineIphone",
              [] { return DVDrawing::imageOfFaderLevelLineIphoneWithIndex(2); },
              {32, 49},
              {16, 24},
              [] { return DVColorConsts::getColor(7); }},
             {"MicrophoneLevelVertical",
              &DVDrawing::imageOfMicrophoneLevelVertical,
              {27, 49},
              {13.5, 24},
              group},
             {"StreamingThreshLed", &DVDrawing::imageOfStreamingThreshLed, {21, 17}, {10.5, 8.5}, group},
             {"VelocityLine", &DVDrawing::imageOfVelocityLine, {58, 35}, {29, 17.5}, pad},
         })) {
        SCOPED_TRACE(c.name);
        const auto img = c.make();
        // A null image ends the test here, before the checks below dereference it.
        ASSERT_TRUE(img);
        EXPECT_EQ(img->size(), c.size);
        // The scale comes from the main screen set in SetUp. Sizes and probes are in points, so
        // they do not change with it.
        EXPECT_EQ(img->scale(), 2);
        EXPECT_TRUE(near(img->colorAt(c.probe), c.colour(), 0.03));
    }
}

// Going back to colour 3 after drawing colour 5 must return the first image again, which a cache
// that remembered just the latest drawing would fail.
TEST_F(FrontTest, VelocityLineIsCachedPerPaletteColour)
{
    song.pad = 3;
    const auto first = DVDrawing::imageOfVelocityLine();
    song.pad = 5;
    const auto other = DVDrawing::imageOfVelocityLine();
    song.pad = 3;
    EXPECT_EQ(DVDrawing::imageOfVelocityLine(), first);
    EXPECT_NE(other, first);
    // The last two palette colours have slots too.
    for (int index : {16, 17}) {
        SCOPED_TRACE(index);
        song.pad = index;
        const auto img = DVDrawing::imageOfVelocityLine();
        ASSERT_TRUE(img);
        EXPECT_EQ(DVDrawing::imageOfVelocityLine(), img);
        EXPECT_TRUE(near(img->colorAt({29, 17.5}), DVColorConsts::getColor(index), 0.03));
    }
    // Colour 3 already has an image drawn at scale 2, so a lookup by colour alone would return one
    // with the wrong scale.
    song.pad = 3;
    ui::Screen::setMain({{1024, 768}, 3});
    EXPECT_EQ(DVDrawing::imageOfVelocityLine()->scale(), 3); // redrawn for the new screen scale
    ui::Screen::setMain({{1024, 768}, 2});
    // One step outside the palette's 0 to 17 on either side there is no image, and the result is
    // null. Callers have to allow for that, unlike with getGroupColor, which answers black for an
    // index outside the palette.
    for (int index : {18, -1}) {
        song.pad = index;
        EXPECT_FALSE(DVDrawing::imageOfVelocityLine());
    }
}

// The stroke column holds the expected width, while the width passed to the drawing comes from
// outlineStroke, so a wrong answer there shows up in the pixels. Among these profiles only
// iphone4s expects 1 from it.
TEST_F(FrontTest, OutlinesFollowTheDevice)
{
    struct Case
    {
        const char* profile;
        std::function<ui::Ref<ui::Image>(const ui::Rect&, double)> make;
        double stroke;
    };
    // This outline takes no stroke, so the adapter drops the argument to fit the common signature.
    // That is why its row expects 2 on iphone4s, where the other outlines expect 1.
    const auto iPad = [](const ui::Rect& frame, double) {
        return DVDrawing::imageOfOutlineiPadWithFrame(frame);
    };
    const ui::Color grey{0.757, 0.757, 0.757, 1};
    for (const Case& c : std::to_array<Case>({
             {"iphone4s", &DVDrawing::imageOfOutlineWithFrame, 1},
             {"iphone4s", &DVDrawing::imageOfOutlineGroupWithFrame, 1},
             {"iphone4s", iPad, 2},
             {"iphone6", &DVDrawing::imageOfOutlineWithFrame, 2},
             {"iphone5", &DVDrawing::imageOfOutlineGroupWithFrame, 2},
             {"ipad", &DVDrawing::imageOfOutlineGroupWithFrame, 2},
             {"ipadpro", &DVDrawing::imageOfOutlineWithFrame, 2},
         })) {
        SCOPED_TRACE(c.profile);
        const ui::DeviceProfile& profile = ui::DeviceProfile::named(c.profile);
        UIDevicePlatform::setMachineName(profile.machineName);
        const auto img = c.make({0, 0, 60, 40}, DVDrawing::outlineStroke(profile));
        EXPECT_EQ(img->size(), ui::Size(60, 40));
        // Stroke 2 reaches the canvas edge; stroke 1 leaves half a point clear.
        EXPECT_EQ(img->colorAt({30, 0.25}).alpha > 0.5, c.stroke == 2);
        // At 1.25 points down both widths have painted: stroke 1 covers 0.5 to 1.5 and stroke 2
        // covers 0 to 2. The middle of the frame must stay empty, since an outline is not filled.
        EXPECT_TRUE(near(img->colorAt({30, 1.25}), grey));
        EXPECT_LT(img->colorAt({30, 20}).alpha, 0.01);
    }
}

TEST_F(FrontTest, MuteLooksAndOutlinesTakeNoColour)
{
    const ui::Rect frame{0, 0, 70, 40};
    const auto before = DVDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame);
    const auto outline = DVDrawing::imageOfOutlineWithFrame(frame, 2);
    // Each value the images could pick up changes here: no group had entry 9 before, and the pad
    // moves from 5 to 14.
    song.groups = {{9, 9, 9, 9}};
    song.pad = 14;
    const auto after = DVDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame);
    const auto outlineAfter = DVDrawing::imageOfOutlineWithFrame(frame, 2);
    for (int y = 0; y < before->pixelHeight(); y += 3)
        for (int x = 0; x < before->pixelWidth(); x += 3) {
            // The match is exact, with no tolerance, because the same drawing is made twice.
            // Sampling every third pixel both ways reads about one in nine, and the first mismatch
            // ends the test.
            ASSERT_EQ(before->pixel(x, y), after->pixel(x, y));
            ASSERT_EQ(outline->pixel(x, y), outlineAfter->pixel(x, y));
        }
}
