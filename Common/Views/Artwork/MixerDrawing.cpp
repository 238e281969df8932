/*
 * Both fader lines are one call to the shared drawLevelBar helper with the same colours; only the
 * rectangle and the canvas differ between the two versions.
 */
#include "Common/Views/Artwork/MixerDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"

void MixerDrawing::drawFaderLevelLineipadWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    // Centred in the 32 by 45 canvas, with margins of 11 and 10 pt.
    artwork::drawLevelBar(ctx, main, {11, 10, 10, 25}, 1, 1, main.withAlpha(0.5), 10);
}

void MixerDrawing::drawFaderLevelLineiphoneWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    // Narrower, but just as long at 25 pt, and centred in the 32 by 49 canvas with margins of 13
    // and 12 pt.
    artwork::drawLevelBar(ctx, main, {13, 12, 6, 25}, 1, 1, main.withAlpha(0.5), 10);
}

ui::Ref<ui::Image> MixerDrawing::imageOfFaderLevelLineipadWithMainColor(const ui::Color& main)
{
    return artwork::renderImage(kFaderLevelLineipadSize, [&](ui::GraphicsContext& ctx) {
        drawFaderLevelLineipadWithMainColor(ctx, main);
    });
}

ui::Ref<ui::Image> MixerDrawing::imageOfFaderLevelLineiphoneWithMainColor(const ui::Color& main)
{
    return artwork::renderImage(kFaderLevelLineiphoneSize, [&](ui::GraphicsContext& ctx) {
        drawFaderLevelLineiphoneWithMainColor(ctx, main);
    });
}
