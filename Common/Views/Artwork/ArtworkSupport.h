#pragma once
// Drawing steps the generated artwork shares: rendering a drawing into an image at the screen's scale, the
// inner-shadow recipe, vertical gradients, glows and level bars.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

#include <functional>

namespace artwork {

struct ShadowSpec
{
    ui::Color color;
    ui::Size offset;
    double blur = 0;
};

// The shadows of pads and group buttons.
inline const ShadowSpec kDropShadow{ui::Color::black().withAlpha(0.7), {0.1, 1.1}, 4};
inline const ShadowSpec kHighlightShadow{ui::Color::white().withAlpha(0.129), {0.1, 0.6}, 0};
inline const ShadowSpec kBottomLineShadow{ui::Color::black().withAlpha(0.09), {0.1, -1.1}, 0};

// A non-opaque image of `size` points at the main screen's scale holding what `draw` paints.
ui::Ref<ui::Image> renderImage(ui::Size size, const std::function<void(ui::GraphicsContext&)>& draw);

// Inside the path, the part the path moved by the offset (and softened by the blur) does not cover, painted
// in the colour at its alpha. The drawings were designed with a layer recipe for it (clip to the path's
// bounds, a layer at the colour's alpha, and inside it the path filled in the opaque colour through a second
// layer composited source-out under an opaque shadow); this paints the same pixels directly.
void paintInnerShadow(ui::GraphicsContext& ctx, const ui::Path& path, const ShadowSpec& shadow);

// A two-or-more-stop linear gradient from the top centre to the bottom centre of `rect`, not extended,
// clipped to `path`.
void fillVerticalGradient(ui::GraphicsContext& ctx, const ui::Path& path, const ui::Rect& rect,
                          const ui::Gradient& gradient);

// The path filled in `fill` under a glow: a shadow of offset (0.1, -0.1), the blur and the glow colour,
// set for this one fill.
void fillWithGlow(ui::GraphicsContext& ctx, const ui::Path& path, const ui::Color& fill,
                  const ui::Color& glow, double blur);

// A level bar: the slot (rounded rectangle in main toward black by 0.9 with alpha 0.9) and the bar (1 pt
// inside) in the main colour under a glow.
void drawLevelBar(ui::GraphicsContext& ctx, const ui::Color& main, const ui::Rect& slot, double radiusX,
                  double radiusY, const ui::Color& glow, double blur);

} // namespace artwork
