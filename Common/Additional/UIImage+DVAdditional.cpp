/*
 * Derives new images from existing ones by tinting, stretching or masking. A missing input yields
 * nullptr, so a failed lookup by name can be passed straight through.
 */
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
    // The saved state confines the mask clip to the colour fill. Without the restore, the multiply
    // drawing would be clipped by the mask as well.
    ctx.save();
    ctx.clipToMask(rect, *image);
    ctx.setFillColor(color);
    ctx.fillRect(rect);
    ctx.restore();
    // Multiplying scales each channel: a grey of 0.5 over a colour channel of 0.8 gives 0.4, and
    // black stays black.
    ctx.setBlendMode(ui::BlendMode::Multiply);
    ctx.drawImage(*image, rect);
    return ic.image();
}

} // namespace UIImageDVAdditional

#include <cmath>

namespace UIImageDVAdditional {

ui::Ref<ui::Image> stretchableImageFromImage(const ui::Ref<ui::Image>& image)
{
    if (!image) return nullptr;
    const float halfW = float(image->size().width) / 2.0f;
    const float halfH = float(image->size().height) / 2.0f;
    // An odd size puts the extra point at the bottom or right: a width of 5 splits into 2 and 3.
    const ui::EdgeInsets caps{std::floor(halfH), std::floor(halfW), std::ceil(halfH), std::ceil(halfW)};
    return image->resizable(caps, ui::ResizingMode::Stretch);
}

ui::Ref<ui::Image> stretchableImageNamed(std::string_view name)
{
    return stretchableImageFromImage(ui::Image::named(name));
}

ui::Ref<ui::Image> maskImage(const ui::Ref<ui::Image>& image, const ui::Ref<ui::Image>& mask)
{
    if (!image || !mask) return nullptr;
    return image->masked(*mask, ui::MaskMode::InverseLuminance);
}

} // namespace UIImageDVAdditional
