#pragma once
// Image additions: colourising an image with a colour, stretchable images and masking one image by another.
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <string_view>

namespace UIImageDVAdditional {

// A new image of the same size at the main screen's scale: the colour filled through the image's alpha,
// with the image multiplied over it, so shape and shading stay and white turns into the colour. Our
// contexts are y-down, so the image is drawn upright without the flip a y-up context needs. nullptr for
// nullptr.
ui::Ref<ui::Image> colorizeImage(const ui::Ref<ui::Image>& image, const ui::Color& color);

// The image resizable from its middle: caps top floor(h/2), left floor(w/2), bottom ceil(h/2), right
// ceil(w/2) of its size in points (halved in single precision). nullptr for nullptr.
ui::Ref<ui::Image> stretchableImageFromImage(const ui::Ref<ui::Image>& image);
// The same for a named image; nullptr when the name is missing.
ui::Ref<ui::Image> stretchableImageNamed(std::string_view name);

// The image through an image mask made from the mask's pixels: white hides, black shows (the mask is
// stretched over the image). nullptr when either is missing.
ui::Ref<ui::Image> maskImage(const ui::Ref<ui::Image>& image, const ui::Ref<ui::Image>& mask);

} // namespace UIImageDVAdditional
