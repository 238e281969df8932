/*
 * Paints pad pictures from a few shared layers and keeps the finished images for reuse. An image
 * method picks a cache slot, and cachedImage returns the picture in it or renders a new one
 * through the matching draw method. The draw methods choose only colours and glow radii and leave
 * the painting to drawPad. The slots are shared by all pads in the program, and each holds one
 * image at a time, so pads of different sizes that need the same look and colour replace each
 * other's image there.
 */
#include "Common/Views/Input/Pads/DVPadButtonDrawing.h"

#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/Artwork/ArtworkSupport.h"
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using artwork::atBrightness;
using artwork::atSaturation;
using artwork::blend;
using artwork::towardBlack;
using artwork::towardWhite;

// The face is either one colour or a top-to-bottom gradient.
struct Face
{
    // One of the two must be set: drawPad tries solid first and otherwise reads gradient without
    // checking it.
    std::optional<ui::Color> solid;
    std::optional<ui::Gradient> gradient;
};

// The glow: a radial gradient about the face's centre, radii k1 r and k2 r with r = face side / 122.
struct Glow
{
    ui::Gradient gradient;
    // Radii for a face of 122 points; a face of 61 points halves them.
    double k1, k2;
};

constexpr double kGlowUnit = 122;

// The face lies 4 points inside the frame, so a frame of 130 has a face of 122.
ui::Rect faceRectOf(const ui::Rect& frame)
{
    return {frame.x() + 4, frame.y() + 4, frame.width() - 8, frame.height() - 8};
}

void drawGlow(ui::GraphicsContext& ctx, const ui::Path& facePath, const ui::Rect& face, const Glow& glow)
{
    // The shorter side sets the scale, so the glow stays circular on a pad that is not square.
    const double r = std::min(face.width() / kGlowUnit, face.height() / kGlowUnit);
    ctx.save();
    ctx.clip(facePath);
    // Extending both ends fills the middle with the first colour and everything past the outer
    // radius with the last. The corners need this: on a face of 122 they lie about 86 from the
    // centre, beyond the 80.65 of the larger glows.
    ctx.drawRadialGradient(glow.gradient, face.center(), glow.k1 * r, face.center(), glow.k2 * r,
                           ui::GradientExtend::Both);
    ctx.restore();
}

// Paints from back to front: the dark well, the face with its drop shadow and inner highlight, the
// glow, then the bottom line. Without a face, the well and the shadows that go with it are left
// out too, so whatever lies beneath shows through.
void drawPad(ui::GraphicsContext& ctx, const ui::Rect& frame, const std::optional<Face>& face,
             const std::optional<Glow>& glow)
{
    const ui::Rect faceRect = faceRectOf(frame);
    // A frame of 8 points or less on either side has no face left, so nothing is drawn.
    if (faceRect.width() <= 0 || faceRect.height() <= 0) return;
    const ui::Path facePath = ui::Path::roundedRect(faceRect, 3);
    if (face) {
        // One point wider than the face on each side, which leaves a thin dark rim around it.
        const ui::Rect wellRect{frame.x() + 3, frame.y() + 3, frame.width() - 6, frame.height() - 6};
        artwork::fillVerticalGradient(
            ctx, ui::Path::roundedRect(wellRect, 4), wellRect,
            ui::Gradient({ui::Color::black().withAlpha(0.667), ui::Color::black()}, {0, 1}));
        ctx.save();
        const artwork::ShadowSpec& drop = artwork::kDropShadow;
        ctx.setShadow(drop.offset, drop.blur, drop.color);
        if (face->solid) {
            ctx.setFillColor(*face->solid);
            ctx.fill(facePath);
        } else {
            // The layer makes the finished gradient cast the drop shadow as one shape.
            ctx.beginTransparencyLayer();
            artwork::fillVerticalGradient(ctx, facePath, faceRect, *face->gradient);
            ctx.endTransparencyLayer();
        }
        artwork::paintInnerShadow(ctx, facePath, artwork::kHighlightShadow);
        // Ends the drop shadow, so that the glow painted next does not cast one.
        ctx.restore();
    }
    if (glow) drawGlow(ctx, facePath, faceRect, *glow);
    artwork::paintInnerShadow(ctx, facePath, artwork::kBottomLineShadow);
}

Face shadedFace(const ui::Color& base)
{
    return {std::nullopt, ui::Gradient({base, atBrightness(base, 0.91)}, {0, 1})};
}

// Shared by both muted looks, which differ only in the centre colour of their glow.
ui::Color mutedFace(const ui::Color& base)
{
    return atBrightness(atSaturation(base, 0.15), 0.57);
}

// The slots of one look: one per palette colour, valid while the size matches.
enum Look { kInactive, kUnselected, kUnselectedActive, kMuted, kPad, kMutedPlaying, kColouredLooks };
using Slots = std::array<ui::Ref<ui::Image>, DVColorConsts::kPaletteSize>;

// Created on first use and kept until the program ends, so pointers to its slots stay valid.
std::array<Slots, kColouredLooks>& colouredCache()
{
    static std::array<Slots, kColouredLooks> cache;
    return cache;
}

// One slot is enough, because the empty look is the same for each colour index.
ui::Ref<ui::Image>& emptySlot()
{
    static ui::Ref<ui::Image> slot;
    return slot;
}

ui::Ref<ui::Image>& overlaySlot()
{
    static ui::Ref<ui::Image> slot;
    return slot;
}

// A null slot means the image is drawn on each call and not kept. Replacing a slot's image does
// not harm views that hold the old one, as they share its ownership. Only the size is compared and
// passed to the renderer, while draw uses the whole frame; DVPadButton passes frames that start at
// 0, 0.
template <class Draw>
ui::Ref<ui::Image> cachedImage(ui::Ref<ui::Image>* slot, const ui::Rect& frame, Draw draw)
{
    // A slot drawn at another screen scale (the window moved to another display) is redrawn too.
    if (slot && *slot && DVPadButtonDrawing::validFrameSize(frame, slot->get()) &&
        (*slot)->scale() == ui::Screen::main().scale)
        return *slot;
    ui::Ref<ui::Image> img = artwork::renderImage(frame.size, draw);
    if (slot) *slot = img;
    return img;
}

ui::Ref<ui::Image>* colouredSlot(Look look, int colorIndex)
{
    // Keeps an index outside the palette from reaching past the array.
    if (colorIndex < 0 || colorIndex >= DVColorConsts::kPaletteSize) return nullptr;
    return &colouredCache()[look][static_cast<std::size_t>(colorIndex)];
}

} // namespace

ui::Color DVPadButtonDrawing::getPadBaseColor(int colorIndex)
{
    return DVColorConsts::getPadBaseColor(colorIndex);
}

bool DVPadButtonDrawing::validFrameSize(const ui::Rect& frame, const ui::Image* image)
{
    return image && frame.width() == image->size().width && frame.height() == image->size().height;
}

void DVPadButtonDrawing::drawPadInactiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                     int colorIndex)
{
    drawPad(ctx, frame, shadedFace(getPadBaseColor(colorIndex)), std::nullopt);
}

void DVPadButtonDrawing::drawPadUnselectedWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                       int colorIndex)
{
    drawPad(ctx, frame, Face{towardBlack(getPadBaseColor(colorIndex), 0.45), std::nullopt}, std::nullopt);
}

void DVPadButtonDrawing::drawPadUnselectedActiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                             int colorIndex)
{
    const ui::Color base = getPadBaseColor(colorIndex);
    const ui::Color u = towardBlack(base, 0.45);
    const ui::Color l = atBrightness(base, 0.9).withAlpha(0.9);
    // The last stop is the face colour itself, so the glow fades out without a visible edge.
    drawPad(ctx, frame, Face{u, std::nullopt},
            Glow{ui::Gradient({l, blend(l, u, 0.5), u}, {0, 0.43, 1}), 19.79, 80.65});
}

void DVPadButtonDrawing::drawPadMutedWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                  int colorIndex)
{
    const ui::Color base = getPadBaseColor(colorIndex);
    const ui::Color m = mutedFace(base);
    const ui::Color centre = atBrightness(atSaturation(base, 0.5), 0.9);
    drawPad(ctx, frame, Face{m, std::nullopt}, Glow{ui::Gradient({centre, m}, {0, 1}), 8.89, 62.26});
}

// The same face as the inactive look with a glow on top. The outer stop is a little lighter than
// the base, so the whole face brightens and not just its centre.
void DVPadButtonDrawing::drawPadWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int colorIndex)
{
    const ui::Color base = getPadBaseColor(colorIndex);
    const ui::Color s = atSaturation(base, 0.2);
    const ui::Color w = towardWhite(base, 0.1);
    drawPad(ctx, frame, shadedFace(base),
            Glow{ui::Gradient({s, blend(s, w, 0.5), w}, {0, 0.49, 1}), 19.79, 80.65});
}

void DVPadButtonDrawing::drawPadMutedPlayingWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                         int colorIndex)
{
    const ui::Color base = getPadBaseColor(colorIndex);
    const ui::Color m = mutedFace(base);
    const ui::Color centre = towardWhite(atBrightness(atSaturation(base, 0.5), 0.9), 0.3);
    drawPad(ctx, frame, Face{m, std::nullopt}, Glow{ui::Gradient({centre, m}, {0, 1}), 8.89, 62.26});
}

void DVPadButtonDrawing::drawPadEmptyWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int)
{
    const ui::Gradient g({{0.49, 0.49, 0.494, 1}, {0.498, 0.502, 0.502, 1}}, {0, 1});
    drawPad(ctx, frame, Face{std::nullopt, g}, std::nullopt);
}

// Has no face, so it can lie over any pad image. The white keeps an alpha of 0.2 out to the
// corners.
void DVPadButtonDrawing::drawPadOverlayWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame)
{
    const ui::Gradient g({ui::Color::white().withAlpha(0.8), ui::Color::white().withAlpha(0.2)}, {0, 1});
    drawPad(ctx, frame, std::nullopt, Glow{g, 19.79, 80.65});
}

// Writes the image method for one coloured look. The lambda captures by reference, which relies on
// the drawing being finished before cachedImage returns.
#define DV_PAD_IMAGE(method, look)                                                                           \
    ui::Ref<ui::Image> DVPadButtonDrawing::imageOf##method##WithPadFrame(const ui::Rect& frame,              \
                                                                         int colorIndex)                     \
    {                                                                                                        \
        return cachedImage(colouredSlot(look, colorIndex), frame, [&](ui::GraphicsContext& c) {              \
            draw##method##WithPadFrame(c, frame, colorIndex);                                                \
        });                                                                                                  \
    }

// Each drawing needs a look of its own: two that shared one would be handed each other's cached
// images.
DV_PAD_IMAGE(PadInactive, kInactive)
DV_PAD_IMAGE(PadUnselected, kUnselected)
DV_PAD_IMAGE(PadUnselectedActive, kUnselectedActive)
DV_PAD_IMAGE(PadMuted, kMuted)
DV_PAD_IMAGE(Pad, kPad)
DV_PAD_IMAGE(PadMutedPlaying, kMutedPlaying)

#undef DV_PAD_IMAGE

ui::Ref<ui::Image> DVPadButtonDrawing::imageOfPadEmptyWithPadFrame(const ui::Rect& frame, int colorIndex)
{
    return cachedImage(&emptySlot(), frame,
                       [&](ui::GraphicsContext& c) { drawPadEmptyWithPadFrame(c, frame, colorIndex); });
}

ui::Ref<ui::Image> DVPadButtonDrawing::imageOfPadOverlayWithPadFrame(const ui::Rect& frame)
{
    return cachedImage(&overlaySlot(), frame,
                       [&](ui::GraphicsContext& c) { drawPadOverlayWithPadFrame(c, frame); });
}
