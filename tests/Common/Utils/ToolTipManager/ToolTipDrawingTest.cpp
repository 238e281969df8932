/*
 * Checks the hint bubble in three ways: the numbers of its geometry, the colours of single points
 * in the rendered image, and a picture page of the six shapes. The points sampled in the images
 * follow from the geometry of the same frame size, so a change to the geometry moves what the
 * pixel checks ought to hit. Rendering depends on the main screen's scale, which the tests that
 * draw set first.
 */
#include "Common/Utils/ToolTipManager/ToolTipDrawing.h"

#include "platform/ui/Screen.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>

using Shape = ToolTipDrawing::Shape;
using uiprobe::near;

TEST(ToolTipDrawing, GeometryOfTheSixShapes)
{
    struct Case
    {
        Shape shape;
        ui::Size size;
        ui::Rect body;
        ui::Point tip;
        ui::Rect text;
    };
    // The body keeps 7 points free at each side, so a width of 177 leaves 163. With the arrow
    // below, the body ends at 7 + 44 = 51 and the tip lies 10 further down, at 61. With the arrow
    // on top, the tip is at 7 and the body starts at 17.
    for (const Case& c : std::to_array<Case>({
             {Shape::Left, {177, 70}, {7, 7, 163, 44}, {34, 61}, {20, 14, 137, 29}},
             {Shape::Right, {177, 70}, {7, 7, 163, 44}, {177 - 31, 61}, {16, 14, 145, 29}},
             {Shape::Center, {177, 70}, {7, 7, 163, 44}, {73 + 15, 61}, {16, 14, 145, 29}},
             {Shape::TopLeft, {177, 70}, {7, 17, 163, 44.5}, {34, 7}, {18, 27, 140, 23.5}},
             {Shape::TopCenter, {126, 70}, {7, 17, 112, 44.5}, {63, 7}, {18, 27, 89, 23.5}},
             {Shape::TopRight, {177, 70}, {7, 17, 163, 44.5}, {177 - 32, 7}, {18, 27, 140, 23.5}},
         })) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        const auto g = ToolTipDrawing::geometry(c.shape, {{0, 0}, c.size});
        EXPECT_EQ(g.body, c.body);
        EXPECT_EQ(g.tip, c.tip);
        EXPECT_EQ(g.text, c.text);
        EXPECT_DOUBLE_EQ(g.baseRight.x - g.baseLeft.x, 20);
        EXPECT_DOUBLE_EQ(std::abs(g.tip.y - g.baseLeft.y), 10);
        // The rings: one point outside and inside, the grown tip about 1.4 points beyond the tip.
        const ui::Rect grown = ToolTipDrawing::bubblePath(g, 1).bounds();
        EXPECT_NEAR(grown.minX(), g.body.minX() - 1, 1e-9);
        // The arrow is 20 wide and 10 high, so with its tip over the middle of the base the sides
        // slope at 45 degrees. Moving them out by 1 then moves the tip by the square root of 2.
        EXPECT_NEAR(g.arrowOnTop ? g.tip.y - grown.minY() : grown.maxY() - g.tip.y, 1.414, 0.01);
    }
}

TEST(ToolTipDrawing, BubbleLayersAndClippedText)
{
    // At scale 2 a pixel is half a point wide, which lets the samples below tell the inner ring at
    // x 7.5 from the outer one at 6.5, on either side of the body's edge at 7.
    ui::Screen::setMain({{1024, 768}, 2});
    const ui::Rect frame{0, 0, 177, 70};
    const auto img = ToolTipDrawing::imageOfPopupLeftWithMainFrame(frame, "Hold a pad to edit its sound", 13);
    EXPECT_EQ(img->size(), ui::Size(177, 70));
    EXPECT_TRUE(near(img->colorAt({15, 45}), {0.29, 0.29, 0.29, 1}));     // body
    EXPECT_TRUE(near(img->colorAt({34, 57}), {0.29, 0.29, 0.29, 1}));     // inside the arrow
    EXPECT_TRUE(near(img->colorAt({7.5, 30}), {0.349, 0.344, 0.344, 1})); // inner edge ring
    EXPECT_GT(img->colorAt({6.5, 30}).alpha, 0.8);                        // outline ring
    EXPECT_LT(img->colorAt({6.5, 30}).red, 0.1);
    // The body spans y 7 to 51, so both points lie 3 outside it, and x 120 is far from the arrow
    // at 34.
    EXPECT_GT(img->colorAt({120, 54}).alpha, img->colorAt({120, 4}).alpha); // the shadow falls down
    // Centred light text somewhere in the text rectangle, nothing of it outside.
    double ink = 0;
    // The loops cover the text rectangle of the Left shape. Only red above 0.35 adds to the sum,
    // so the body's 0.29 counts for nothing.
    for (double y = 14; y < 43; y += 0.5)
        for (double x = 20; x < 157; x += 0.5) ink += std::max(0.0, img->colorAt({x, y}).red - 0.35);
    EXPECT_GT(ink, 20);

    // A text taller than its rectangle is cut at the rectangle's edges.
    const std::string longText(400, 'W');
    const auto tall =
        ToolTipDrawing::imageOfPopupTopCenterWithMainFrame({0, 0, 126, 70}, longText + " " + longText, 13);
    const ui::Rect text = ToolTipDrawing::geometry(Shape::TopCenter, {0, 0, 126, 70}).text;
    // The text starts at y 27, so the samples at 25.5 are just above it and have to show bare body
    // colour across the width.
    for (double x = 10; x < 116; x += 1)
        EXPECT_TRUE(near(tall->colorAt({x, text.minY() - 1.5}), {0.29, 0.29, 0.29, 1})) << x;
}

TEST(ToolTipDrawing, FixturePageOfTheSixShapes)
{
    ui::Screen::setMain({{1024, 768}, 2});
    std::vector<uiprobe::PageCell> cells;
    const ui::Rect frame{0, 0, 190, 78};
    const char* text = "Tap a pad while holding Step to enter its notes";
    cells.push_back({"Left", ToolTipDrawing::imageOfPopupLeftWithMainFrame(frame, text, 13)});
    cells.push_back({"Center", ToolTipDrawing::imageOfPopupCenterWithMainFrame(frame, text, 13)});
    cells.push_back({"Right", ToolTipDrawing::imageOfPopupRightWithMainFrame(frame, text, 13)});
    cells.push_back({"TopLeft", ToolTipDrawing::imageOfPopupTopLeftWithMainFrame(frame, text, 13)});
    cells.push_back({"TopCenter", ToolTipDrawing::imageOfPopupTopCenterWithMainFrame(frame, text, 13)});
    cells.push_back({"TopRight", ToolTipDrawing::imageOfPopupTopRightWithMainFrame(frame, text, 13)});
    // No pixel is checked here; the test fails only if the page writer returns an empty result.
    EXPECT_FALSE(uiprobe::writeFixturePage("hint-bubbles.png", "Hint bubbles", cells, 3).empty());
}
