/*
 * Paints the group button in its five looks. Each draw method only works out the two colours of
 * the face gradient and leaves the painting to one shared routine, so a change of shape or shadow
 * there reaches all the looks. The image methods run the matching draw method on a fresh canvas
 * through artwork::renderImage.
 */
#include "Common/Views/Artwork/GroupButtonDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"

namespace {

using artwork::atBrightness;
using artwork::towardBlack;

// Every look: the well, the face with its drop shadow and highlight, then the bottom line.
void drawButton(ui::GraphicsContext& ctx, const ui::Rect& frame, const ui::Gradient& face)
{
    // A 60 x 40 frame at the origin gives a well of 54 x 34 at (3, 3) and a face of 52 x 32 at (4,
    // 4), which leaves a 1 pt rim of the well around the face.
    const ui::Rect wellRect{frame.x() + 3, frame.y() + 3, frame.width() - 6, frame.height() - 6};
    const ui::Rect faceRect{frame.x() + 4, frame.y() + 4, frame.width() - 8, frame.height() - 8};
    // A frame of 8 pt or less in either direction has no room for a face, so nothing is painted,
    // not even the well, and an image of it stays empty.
    if (faceRect.width() <= 0 || faceRect.height() <= 0) return;
    const ui::Path well = ui::Path::roundedRect(wellRect, 5);
    const ui::Path facePath = ui::Path::roundedRect(faceRect, 3);

    // The well goes first because the face and its drop shadow lie on top of it.
    artwork::fillVerticalGradient(
        ctx, well, wellRect, ui::Gradient({ui::Color::black().withAlpha(0.667), ui::Color::black()}, {0, 1}));

    ctx.save();
    const artwork::ShadowSpec& drop = artwork::kDropShadow;
    ctx.setShadow(drop.offset, drop.blur, drop.color);
    // The gradient is painted through a clip to the face, which would also cut off a shadow
    // falling outside it. Grouping the face in a layer lets the finished shape cast the shadow
    // once, when the layer ends.
    ctx.beginTransparencyLayer();
    artwork::fillVerticalGradient(ctx, facePath, faceRect, face);
    ctx.endTransparencyLayer();
    artwork::paintInnerShadow(ctx, facePath, artwork::kHighlightShadow);
    ctx.restore();

    // Inner shadows are painted over the face, so they must follow its gradient. This one has a
    // negative vertical offset and no blur, which gives a hard line on the edge opposite the
    // highlight.
    artwork::paintInnerShadow(ctx, facePath, artwork::kBottomLineShadow);
}

// `first` is the position of the top colour's stop; the bottom colour sits at 1.
ui::Gradient twoStops(const ui::Color& top, const ui::Color& bottom, double first = 0)
{
    return ui::Gradient({top, bottom}, {first, 1});
}

} // namespace

void GroupButtonDrawing::drawGroupButtonActiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                           const ui::Color& main)
{
    drawButton(ctx, frame, twoStops(main, atBrightness(main, 0.91)));
}

void GroupButtonDrawing::drawGroupButtonInactivePlayingWithPadFrame(ui::GraphicsContext& ctx,
                                                                    const ui::Rect& frame,
                                                                    const ui::Color& main)
{
    // Both stops start from the dimmed base, and the larger step toward black (0.1 against 0.07)
    // makes the bottom slightly darker than the top.
    const ui::Color base = atBrightness(main, 0.85);
    drawButton(ctx, frame, twoStops(towardBlack(base, 0.07), towardBlack(base, 0.1)));
}

void GroupButtonDrawing::drawGroupButtonInactiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                             const ui::Color& main)
{
    // Both stops reach brightness 0.7 through their chains, so the face is flat.
    const ui::Color top = atBrightness(atBrightness(main, 0.85), 0.7);
    const ui::Color bottom = atBrightness(atBrightness(atBrightness(main, 0.91), 0.85), 0.7);
    drawButton(ctx, frame, twoStops(top, bottom));
}

void GroupButtonDrawing::drawGroupButtonMuteActiveWithPadFrame(ui::GraphicsContext& ctx,
                                                               const ui::Rect& frame)
{
    const ui::Color grey{0.921, 0.921, 0.921, 1};
    drawButton(ctx, frame, twoStops(grey, towardBlack(grey, 0.03)));
}

void GroupButtonDrawing::drawGroupButtonMuteInactiveWithPadFrame(ui::GraphicsContext& ctx,
                                                                 const ui::Rect& frame)
{
    const ui::Color grey{0.67, 0.67, 0.67, 1};
    // Starts its gradient at 0.01, where the other looks use 0.
    drawButton(ctx, frame, twoStops(grey, towardBlack(grey, 0.03), 0.01));
}

ui::Ref<ui::Image> GroupButtonDrawing::imageOfGroupButtonActiveWithPadFrame(const ui::Rect& frame,
                                                                            const ui::Color& main)
{
    // Capturing by reference is fine because renderImage runs the lambda before it returns. The
    // canvas takes only the frame's size while the drawing keeps its origin, so a frame at x = 10
    // puts the well at x = 13; pass a zero origin to get the whole button.
    return artwork::renderImage(
        frame.size, [&](ui::GraphicsContext& c) { drawGroupButtonActiveWithPadFrame(c, frame, main); });
}

ui::Ref<ui::Image> GroupButtonDrawing::imageOfGroupButtonInactivePlayingWithPadFrame(const ui::Rect& frame,
                                                                                     const ui::Color& main)
{
    return artwork::renderImage(frame.size, [&](ui::GraphicsContext& c) {
        drawGroupButtonInactivePlayingWithPadFrame(c, frame, main);
    });
}

ui::Ref<ui::Image> GroupButtonDrawing::imageOfGroupButtonInactiveWithPadFrame(const ui::Rect& frame,
                                                                              const ui::Color& main)
{
    return artwork::renderImage(
        frame.size, [&](ui::GraphicsContext& c) { drawGroupButtonInactiveWithPadFrame(c, frame, main); });
}

ui::Ref<ui::Image> GroupButtonDrawing::imageOfGroupButtonMuteActiveWithPadFrame(const ui::Rect& frame)
{
    return artwork::renderImage(
        frame.size, [&](ui::GraphicsContext& c) { drawGroupButtonMuteActiveWithPadFrame(c, frame); });
}

ui::Ref<ui::Image> GroupButtonDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(const ui::Rect& frame)
{
    return artwork::renderImage(
        frame.size, [&](ui::GraphicsContext& c) { drawGroupButtonMuteInactiveWithPadFrame(c, frame); });
}
