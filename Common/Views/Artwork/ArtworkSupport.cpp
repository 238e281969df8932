#include "Common/Views/Artwork/ArtworkSupport.h"

#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"
#include "platform/ui/ImageContext.h"

namespace artwork {

ui::Ref<ui::Image> renderImage(ui::Size size, const std::function<void(ui::GraphicsContext&)>& draw)
{
    ui::ImageContext ic(size, false);
    draw(ic.context());
    return ic.image();
}

void paintInnerShadow(ui::GraphicsContext& ctx, const ui::Path& path, const ShadowSpec& shadow)
{
    // The direct form of the layer recipe (same pixels up to 8-bit rounding, a test compares them), without
    // its four intermediate layers.
    ctx.innerShadow(path, shadow.offset, shadow.blur, shadow.color);
}

void fillVerticalGradient(ui::GraphicsContext& ctx, const ui::Path& path, const ui::Rect& rect,
                          const ui::Gradient& gradient)
{
    ctx.save();
    ctx.clip(path);
    ctx.drawLinearGradient(gradient, {rect.midX(), rect.minY()}, {rect.midX(), rect.maxY()},
                           ui::GradientExtend::None);
    ctx.restore();
}

void fillWithGlow(ui::GraphicsContext& ctx, const ui::Path& path, const ui::Color& fill,
                  const ui::Color& glow, double blur)
{
    ctx.save();
    ctx.setShadow({0.1, -0.1}, blur, glow);
    ctx.setFillColor(fill);
    ctx.fill(path);
    ctx.restore();
}

void drawLevelBar(ui::GraphicsContext& ctx, const ui::Color& main, const ui::Rect& slot, double radiusX,
                  double radiusY, const ui::Color& glow, double blur)
{
    // Corners with different horizontal and vertical radii: a rounded rectangle scaled about the slot.
    ui::Path slotPath;
    if (radiusX == radiusY) {
        slotPath = ui::Path::roundedRect(slot, radiusX);
    } else {
        const double k = radiusX / radiusY;
        const ui::Rect unit{slot.x() / k, slot.y(), slot.width() / k, slot.height()};
        slotPath = ui::Path::roundedRect(unit, radiusY).transformed(ui::AffineTransform::scaling(k, 1));
    }
    ctx.setFillColor(towardBlack(main, 0.9).withAlpha(0.9));
    ctx.fill(slotPath);
    fillWithGlow(ctx, ui::Path::rect(slot.insetBy(1, 1)), main, glow, blur);
}

} // namespace artwork
