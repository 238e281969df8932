/*
 * Both drawings are one call to the shared drawLevelBar helper with their own rectangle and
 * colours, and the image methods replay them on fixed canvases.
 */
#include "Common/Views/Artwork/MicDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"

void MicDrawing::drawMicrophoneLevelVerticalWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    // Centred in the 27 by 49 canvas, with margins of 11 and 12 pt.
    artwork::drawLevelBar(ctx, main, {11, 12, 5, 25}, 0.83, 1, main.withAlpha(0.5), 10);
}

void MicDrawing::drawStreamingThreshLedWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    // Centred in the 21 by 17 canvas, with margins of 8 and 7 pt. The last colour is the full main
    // colour, not a half-transparent one.
    artwork::drawLevelBar(ctx, main, {8, 7, 5, 3}, 0.7, 0.7, main, 11);
}

ui::Ref<ui::Image> MicDrawing::imageOfMicrophoneLevelVerticalWithMainColor(const ui::Color& main)
{
    return artwork::renderImage(kMicrophoneLevelVerticalSize, [&](ui::GraphicsContext& ctx) {
        drawMicrophoneLevelVerticalWithMainColor(ctx, main);
    });
}

ui::Ref<ui::Image> MicDrawing::imageOfStreamingThreshLedWithMainColor(const ui::Color& main)
{
    return artwork::renderImage(kStreamingThreshLedSize, [&](ui::GraphicsContext& ctx) {
        drawStreamingThreshLedWithMainColor(ctx, main);
    });
}
