#include "Common/Additional/UIImage+DVAdditional.h"

#include "platform/ui/ImageContext.h"

namespace UIImageDVAdditional {

ui::Ref<ui::Image> colorizeImage(const ui::Ref<ui::Image>& image, const ui::Color& color)
{
    if (!image) return nullptr;
    const ui::Size size = image->size();
    const ui::Rect rect{{0, 0}, size};
    ui::ImageContext ic(size, false);
    ui::GraphicsContext& ctx = ic.context();
    ctx.save();
    ctx.clipToMask(rect, *image);
    ctx.setFillColor(color);
    ctx.fillRect(rect);
    ctx.restore();
    ctx.setBlendMode(ui::BlendMode::Multiply);
    ctx.drawImage(*image, rect);
    return ic.image();
}

} // namespace UIImageDVAdditional
