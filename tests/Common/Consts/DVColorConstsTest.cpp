/*
 * Checks the palette colours as numbers and the tinting of images as rendered pixels. The first
 * test compares colours by index and brightness level, then ties the shorter getters to the same
 * lookup. The second draws a small test shape, tints it and samples one point in each band.
 */
#include "Common/Consts/DVColorConsts.h"

#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>

using uiprobe::near;

TEST(DVColorConsts, PaletteLevelsAndLinkColour)
{
    struct Case
    {
        int index, level;
        double r, g, b; // before the division by 255
    };
    // Indices 0 to 17 are in the palette, and 18 and -1 are the first values outside it. Expected
    // channels such as 108.375 are fractional because scaled colours are not rounded to whole
    // bytes.
    for (const Case& c : std::to_array<Case>({
             {0, 7, 255, 78, 74},
             {3, 3, 108.375, 93.925, 11.05},
             {9, 0, 24, 206, 255},
             {15, 1, 153, 46.2, 81.6},
             {16, 7, 46, 46, 46},
             {17, 5, 69.9, 69.9, 69.9},
             {4, 9, 255, 255, 32}, // any other level is full brightness
             {4, -1, 255, 255, 32},
             {18, 0, 0, 0, 0}, // outside the palette: black
             {-1, 7, 0, 0, 0},
         })) {
        SCOPED_TRACE(testing::Message() << c.index << " level " << c.level);
        const ui::Color col = DVColorConsts::getColorSaturation(c.index, c.level);
        EXPECT_NEAR(col.red * 255, c.r, 1e-9);
        EXPECT_NEAR(col.green * 255, c.g, 1e-9);
        EXPECT_NEAR(col.blue * 255, c.b, 1e-9);
        // Holds for the out-of-range rows too: they give opaque black, not a transparent colour.
        EXPECT_EQ(col.alpha, 1);
    }
    // Level 9 is not a dimmed level, so it stands for full brightness here.
    EXPECT_EQ(DVColorConsts::getColor(6), DVColorConsts::getColorSaturation(6, 9));
    EXPECT_EQ(DVColorConsts::getPadBaseColor(6), DVColorConsts::getColor(6));
    EXPECT_EQ(DVColorConsts::getColorAlpha(2, 0.5), DVColorConsts::getColor(2).withAlpha(0.5));
    EXPECT_EQ(DVColorConsts::abletonLinkColor(), ui::Color::from255(53, 212, 178));
}

TEST(DVColorConsts, ColourisingMultipliesTheShapeByTheColour)
{
    // Three bands: white, half grey and clear.
    const auto shape = uiprobe::render({30, 10}, 2, [](ui::GraphicsContext& ctx) {
        // Only two fills are needed: the strip from x = 20 to 30 is never painted and so stays
        // clear.
        ctx.setFillColor(ui::Color::white());
        ctx.fillRect({0, 0, 10, 10});
        ctx.setFillColor(ui::Color::fromWhite(0.5));
        ctx.fillRect({10, 0, 10, 10});
    });
    const auto tinted = DVColorConsts::colorizeImage(shape, 10);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), shape->size());
    const ui::Color c = DVColorConsts::getColor(10);
    // Points are sampled at x = 5, 15 and 25, the middle of each band, away from blended edges.
    EXPECT_TRUE(near(tinted->colorAt({5, 5}), c));
    EXPECT_TRUE(near(tinted->colorAt({15, 5}), {c.red * 0.5, c.green * 0.5, c.blue * 0.5, 1}));
    EXPECT_LT(tinted->colorAt({25, 5}).alpha, 0.01);
    const auto dim = DVColorConsts::colorizeImageSaturation(shape, 10, 4);
    EXPECT_TRUE(near(dim->colorAt({5, 5}), DVColorConsts::getColorSaturation(10, 4)));
    // A missing image gives an empty result instead of a failure.
    EXPECT_FALSE(DVColorConsts::colorizeImage(nullptr, 3));
}
