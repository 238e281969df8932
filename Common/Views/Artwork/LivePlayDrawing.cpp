/*
 * The line is one level bar from the shared drawLevelBar helper, and the image method runs that
 * same drawing on a canvas of fixed size.
 */
#include "Common/Views/Artwork/LivePlayDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"

void LivePlayDrawing::drawVelocityLineWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    // The rectangle is centred in the 58 by 35 canvas, with 13 pt left at either side and 15 pt
    // above and below.
    artwork::drawLevelBar(ctx, main, {13, 15, 32, 5}, 1, 1, main.withAlpha(0.6), 10);
}

ui::Ref<ui::Image> LivePlayDrawing::imageOfVelocityLineWithMainColor(const ui::Color& main)
{
    return artwork::renderImage(kVelocityLineSize,
                                [&](ui::GraphicsContext& ctx) { drawVelocityLineWithMainColor(ctx, main); });
}
