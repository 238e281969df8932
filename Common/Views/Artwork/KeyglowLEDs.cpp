/*
 * Every light goes through drawLight, which paints a black rim, then a flat lamp, then an optional
 * sheen, so the public draw methods differ only in the lamp colour and sheen they pass. The
 * coloured states derive both from the caller's main colour; the grey states start from one fixed
 * grey and have no sheen. The image methods are generated by two macros at the end, and each runs
 * the draw method of the same name on a canvas of the frame's size.
 */
#include "Common/Views/Artwork/KeyglowLEDs.h"

#include "Common/Views/Artwork/ArtworkSupport.h"
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"

#include <optional>

namespace {

using artwork::atBrightness;
using artwork::blend;
using artwork::towardBlack;
using artwork::towardWhite;

// The grey every Grey drawing starts from instead of the main colour.
const ui::Color kGreyBase{0.513, 0.513, 0.513, 1};

// The shading laid over a lamp. An empty glow means the gradient is filled directly, with no
// shadow and no transparency layer.
struct Sheen
{
    ui::Gradient gradient;
    std::optional<ui::Color> glow;
};

// For a 20 by 20 frame at the origin the rim covers 2 to 18 and the lamp 3 to 17, which leaves a 1
// pt black edge showing around the lamp.
void drawLight(ui::GraphicsContext& ctx, const ui::Rect& frame, const ui::Color& lamp,
               const std::optional<Sheen>& sheen)
{
    const ui::Rect rimRect{frame.x() + 2, frame.y() + 2, frame.width() - 4, frame.height() - 4};
    const ui::Rect lampRect{frame.x() + 3, frame.y() + 3, frame.width() - 6, frame.height() - 6};
    // This test comes before any fill, so a frame 6 pt or less wide or high draws nothing at all,
    // not even its rim.
    if (lampRect.width() <= 0 || lampRect.height() <= 0) return;
    const ui::Path lampPath = ui::Path::roundedRect(lampRect, 1);
    ctx.setFillColor(ui::Color::black());
    ctx.fill(ui::Path::roundedRect(rimRect, 2));
    ctx.setFillColor(lamp);
    ctx.fill(lampPath);
    // Leaving here, before save, keeps save and restore paired for lights without a sheen.
    if (!sheen) return;
    ctx.save();
    if (sheen->glow) {
        // The shadow is set before the layer opens, so the glow is cast by the finished gradient
        // as one shape.
        ctx.setShadow({0.1, -0.1}, 4, *sheen->glow);
        ctx.beginTransparencyLayer();
    }
    artwork::fillVerticalGradient(ctx, lampPath, lampRect, sheen->gradient);
    // The layer has to close before restore, which then drops the shadow so that it does not reach
    // later drawing.
    if (sheen->glow) ctx.endTransparencyLayer();
    ctx.restore();
}

// White sheen stops with the intermediate stops blended by 0.5 from their neighbours.
ui::Gradient rootSheen()
{
    // Only alpha varies, as both ends of every blend are white: the stops run 0.5, 0.55, 0.6, 0.6,
    // 0.6, 0.55, 0.5. Blending b with itself gives b again, which makes the flat stretch from 0.47
    // to 0.54.
    const ui::Color a = ui::Color::white().withAlpha(0.5), b = ui::Color::white().withAlpha(0.6);
    const ui::Color ab = blend(a, b, 0.5), bb = blend(b, b, 0.5);
    return ui::Gradient({a, ab, bb, bb, bb, ab, a}, {0, 0.28, 0.47, 0.5, 0.54, 0.74, 1});
}

// Alpha runs 0.7, 0.825, 0.95, 0.825, 0.7, so much less of the lamp colour shows through than with
// rootSheen, and the peak is a single stop in the middle.
ui::Gradient rootPlayingSheen()
{
    const ui::Color a = ui::Color::white().withAlpha(0.7), b = ui::Color::white().withAlpha(0.95);
    const ui::Color ab = blend(a, b, 0.5);
    return ui::Gradient({a, ab, b, ab, a}, {0, 0.23, 0.5, 0.76, 1});
}

// Red, green and blue fall to 0.8, 0.72 and 0.64 of the main colour. Alpha stays 1 for an opaque
// main colour, so the lamp fill beneath does not show through this sheen.
ui::Gradient activeSheen(const ui::Color& main)
{
    const ui::Color a = towardBlack(main, 0.2);
    const ui::Color b = towardBlack(a, 0.2);
    return ui::Gradient({a, blend(a, b, 0.5), b}, {0, 0.84, 1});
}

// Shared by the root and the playing active light, so a change here alters both. The glow is the
// main colour at 0.8 of its red, green and blue.
void drawRootLook(ui::GraphicsContext& ctx, const ui::Rect& frame, const ui::Color& main)
{
    drawLight(ctx, frame, main, Sheen{rootSheen(), towardBlack(main, 0.2)});
}

} // namespace

void KeyglowLEDs::drawKeyglowRootWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                  const ui::Color& main)
{
    drawRootLook(ctx, frame, main);
}

void KeyglowLEDs::drawKeyglowActiveWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                    const ui::Color& main)
{
    drawLight(ctx, frame, main, Sheen{activeSheen(main), std::nullopt});
}

// Mixing with white lowers the saturation, then the brightness is fixed at 0.4 however light the
// main colour was. Pure red (1, 0, 0) becomes (1, 0.4, 0.4) and ends as (0.4, 0.16, 0.16).
void KeyglowLEDs::drawKeyglowInactiveWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                      const ui::Color& main)
{
    drawLight(ctx, frame, atBrightness(towardWhite(main, 0.4), 0.4), std::nullopt);
}

// The glow is darkened first and lightened second, so pure red gives 0.8, 0, 0 and then 0.9, 0.5,
// 0.5, a paler glow than the resting root has.
void KeyglowLEDs::drawKeyglowRootPlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                         const ui::Color& main)
{
    drawLight(ctx, frame, main, Sheen{rootPlayingSheen(), towardWhite(towardBlack(main, 0.2), 0.5)});
}

void KeyglowLEDs::drawKeyglowActivePlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                           const ui::Color& main)
{
    // A light in the scale looks like the root while it plays.
    drawRootLook(ctx, frame, main);
}

// Same steps as the resting inactive light with brightness 0.6 in place of 0.4, so pure red ends
// as (0.6, 0.24, 0.24).
void KeyglowLEDs::drawKeyglowInactivePlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                             const ui::Color& main)
{
    drawLight(ctx, frame, atBrightness(towardWhite(main, 0.4), 0.6), std::nullopt);
}

// 0.513 rises to 0.708 toward white and falls to about 0.495 toward black; swapping the two steps
// would give a different grey.
void KeyglowLEDs::drawKeyglowActiveGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame)
{
    drawLight(ctx, frame, towardBlack(towardWhite(kGreyBase, 0.4), 0.3), std::nullopt);
}

// The steps give 0.410, 0.587 and then about 0.352, lighter than the resting inactive grey.
void KeyglowLEDs::drawKeyglowInactivePlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx,
                                                                 const ui::Rect& frame, const ui::Color&)
{
    drawLight(ctx, frame, towardBlack(towardWhite(towardBlack(kGreyBase, 0.2), 0.3), 0.4), std::nullopt);
}

// Half of the base, about 0.257, the darkest of the grey lamps.
void KeyglowLEDs::drawKeyglowInactiveGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                          const ui::Color&)
{
    drawLight(ctx, frame, towardBlack(kGreyBase, 0.5), std::nullopt);
}

// 0.513 x 0.6 + 0.4 gives about 0.708.
void KeyglowLEDs::drawKeyglowRootGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame)
{
    drawLight(ctx, frame, towardWhite(kGreyBase, 0.4), std::nullopt);
}

// Starts from the resting active grey of about 0.495 and lightens it to about 0.647.
void KeyglowLEDs::drawKeyglowActivePlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx,
                                                               const ui::Rect& frame)
{
    drawLight(ctx, frame, towardWhite(towardBlack(towardWhite(kGreyBase, 0.4), 0.3), 0.3), std::nullopt);
}

// Starts from the resting root grey of about 0.708 and lightens it to about 0.854, the lightest of
// the grey lamps.
void KeyglowLEDs::drawKeyglowRootPlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame)
{
    drawLight(ctx, frame, towardWhite(towardWhite(kGreyBase, 0.4), 0.5), std::nullopt);
}

// The name is pasted into both the image method and the draw method it calls, so the two must be
// spelled alike. The lambda holds the parameters by reference and is valid only until the method
// returns.
#define DV_KEYGLOW_IMAGE_COLOR(name)                                                                         \
    ui::Ref<ui::Image> KeyglowLEDs::imageOfKeyglow##name##WithKeyglowFrame(const ui::Rect& frame,            \
                                                                           const ui::Color& main)            \
    {                                                                                                        \
        return artwork::renderImage(frame.size, [&](ui::GraphicsContext& c) {                                \
            drawKeyglow##name##WithKeyglowFrame(c, frame, main);                                             \
        });                                                                                                  \
    }
#define DV_KEYGLOW_IMAGE(name)                                                                               \
    ui::Ref<ui::Image> KeyglowLEDs::imageOfKeyglow##name##WithKeyglowFrame(const ui::Rect& frame)            \
    {                                                                                                        \
        return artwork::renderImage(                                                                         \
            frame.size, [&](ui::GraphicsContext& c) { drawKeyglow##name##WithKeyglowFrame(c, frame); });     \
    }

// The macro must match the parameters declared in the class, or the definition does not compile.
// That is why two of the grey lights use the colour version.
DV_KEYGLOW_IMAGE_COLOR(Root)
DV_KEYGLOW_IMAGE_COLOR(Active)
DV_KEYGLOW_IMAGE_COLOR(Inactive)
DV_KEYGLOW_IMAGE_COLOR(RootPlaying)
DV_KEYGLOW_IMAGE_COLOR(ActivePlaying)
DV_KEYGLOW_IMAGE_COLOR(InactivePlaying)
DV_KEYGLOW_IMAGE(ActiveGrey)
DV_KEYGLOW_IMAGE_COLOR(InactivePlayingGrey)
DV_KEYGLOW_IMAGE_COLOR(InactiveGrey)
DV_KEYGLOW_IMAGE(RootGrey)
DV_KEYGLOW_IMAGE(ActivePlayingGrey)
DV_KEYGLOW_IMAGE(RootPlayingGrey)

#undef DV_KEYGLOW_IMAGE_COLOR
#undef DV_KEYGLOW_IMAGE
