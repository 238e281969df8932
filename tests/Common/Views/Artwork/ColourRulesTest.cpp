/*
 * Pins down the colour arithmetic and the inner-shadow painting of the artwork helpers. The colour
 * half compares computed results with worked values channel by channel, alpha included. The shadow
 * half carries a second, layer-based way of painting the same shadow and renders it and the helper
 * over identical backgrounds. The two images are then compared pixel by pixel, so a change to
 * either drawing path shows up as a colour difference.
 */
#include "Common/Views/Artwork/ArtworkSupport.h"
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"

#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace artwork;
using uiprobe::near;

TEST(ColourRules, BlendAndDerivations)
{
    const ui::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    struct Case
    {
        const char* what;
        ui::Color got, want;
    };
    // The three named greys at the end of the table start from this one, and the order of their
    // steps matters. ActivePlayingGrey goes from 0.513 to 0.7078 (0.4 toward white), to 0.49546
    // (0.3 toward black), to 0.646822 (0.3 toward white).
    const ui::Color g{0.513, 0.513, 0.513, 1};
    // A blend is a + (b - a) * t in each channel with t left unclamped, so t = 2 takes red from 1
    // to -1 and blue from 0 to 2. Alpha moves too: 0.5 taken 0.8 toward black ends at 0.5 * 0.2 +
    // 0.8 = 0.9.
    for (const Case& c : std::to_array<Case>({
             {"blend 0.5", blend(red, blue, 0.5), {0.5, 0, 0.5, 1}},
             {"blend 0", blend(red, blue, 0), red},
             {"blend 1", blend(red, blue, 1), blue},
             {"blend unclamped", blend(red, blue, 2), {-1, 0, 2, 1}},
             {"unreadable counts as 0",
              blend({std::numeric_limits<double>::quiet_NaN(), 0, 0, 1}, blue, 0.5),
              {0, 0, 0.5, 1}},
             {"toward black", towardBlack({1, 0.5, 0, 0.5}, 0.8), {0.2, 0.1, 0, 0.9}},
             {"toward white", towardWhite({1, 0.5, 0, 0.5}, 0.1), {1, 0.55, 0.1, 0.55}},
             {"white at brightness 0.6", atBrightness(ui::Color::white(), 0.6), {0.6, 0.6, 0.6, 1}},
             {"at saturation keeps brightness", atSaturation({1, 0, 0, 0.5}, 0.5), {1, 0.5, 0.5, 0.5}},
             {"chain reads back the intermediate",
              atBrightness(atSaturation({1, 0, 0, 1}, 0.15), 0.57),
              {0.57, 0.4845, 0.4845, 1}},
             {"unselected red", towardBlack(red, 0.45), {0.55, 0, 0, 1}},
             {"InactiveGrey", towardBlack(g, 0.5), {0.2565, 0.2565, 0.2565, 1}},
             {"ActivePlayingGrey",
              towardWhite(towardBlack(towardWhite(g, 0.4), 0.3), 0.3),
              {0.646822, 0.646822, 0.646822, 1}},
             {"InactivePlayingGrey",
              towardBlack(towardWhite(towardBlack(g, 0.2), 0.3), 0.4),
              {0.352368, 0.352368, 0.352368, 1}},
         })) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got.red, c.want.red, 1e-6);
        EXPECT_NEAR(c.got.green, c.want.green, 1e-6);
        EXPECT_NEAR(c.got.blue, c.want.blue, 1e-6);
        EXPECT_NEAR(c.got.alpha, c.want.alpha, 1e-6);
    }
}

namespace {

// The inner shadow as the drawings were designed: layers, an opaque shadow and source-out blending.
void innerShadowByLayers(ui::GraphicsContext& ctx, const ui::Path& path, const ShadowSpec& shadow)
{
    ctx.save();
    ctx.clipToRect(path.bounds());
    ctx.clearShadow();
    // The shadow's alpha is applied once, to the outer layer as a whole. Everything inside is
    // painted opaque, so overlapping parts do not multiply it.
    ctx.setAlpha(shadow.color.alpha);
    ctx.beginTransparencyLayer();
    const ui::Color opaque = shadow.color.withAlpha(1);
    ctx.setShadow(shadow.offset, shadow.blur, opaque);
    // Source-out keeps the fill only where the shadow has not already painted, which leaves the
    // rim that the shifted shadow misses. Shadow and blend mode are set before the inner layer
    // opens because they act on that layer as a unit.
    ctx.setBlendMode(ui::BlendMode::SourceOut);
    ctx.beginTransparencyLayer();
    ctx.setFillColor(opaque);
    ctx.fill(path);
    ctx.endTransparencyLayer();
    ctx.endTransparencyLayer();
    ctx.restore();
}

} // namespace

// Equal up to the rounding of 8-bit layers composited at a low alpha.
TEST(InnerShadow, TheLayerRecipeEqualsTheDirectHelper)
{
    struct Case
    {
        const char* what;
        ui::Path path;
        ShadowSpec shadow;
    };
    for (const Case& c : std::to_array<Case>({
             {"pad highlight", ui::Path::roundedRect({4, 4, 52, 52}, 3), kHighlightShadow},
             {"pad bottom line", ui::Path::roundedRect({4, 4, 52, 52}, 3), kBottomLineShadow},
             {"blurred", ui::Path::oval({10, 10, 40, 30}), {{0.2, 0.4, 1, 0.8}, {2, 3}, 4}},
             {"ring", ui::Path::ring({30, 30}, 10, 20), {{1, 0, 0, 1}, {-1.5, 1}, 1}},
         })) {
        SCOPED_TRACE(c.what);
        const auto background = [](ui::GraphicsContext& ctx) {
            ctx.setFillColor({0.3, 0.5, 0.2, 1});
            ctx.fillRect({0, 0, 60, 60});
        };
        const auto recipe = uiprobe::render({60, 60}, 2, [&](ui::GraphicsContext& ctx) {
            background(ctx);
            innerShadowByLayers(ctx, c.path, c.shadow);
        });
        const auto direct = uiprobe::render({60, 60}, 2, [&](ui::GraphicsContext& ctx) {
            background(ctx);
            paintInnerShadow(ctx, c.path, c.shadow);
        });
        // Keeping one maximum over all pixels and channels gives a single failure that states the
        // size of the error.
        double worst = 0;
        for (int y = 0; y < recipe->pixelHeight(); ++y)
            for (int x = 0; x < recipe->pixelWidth(); ++x) {
                const ui::Color a = recipe->pixel(x, y), b = direct->pixel(x, y);
                worst = std::max({worst, std::abs(a.red - b.red), std::abs(a.green - b.green),
                                  std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)});
            }
        EXPECT_LE(worst, 5.0 / 255) << "largest difference " << worst * 255 << "/255";
    }
}
