#pragma once
// Image additions: colourising an image with a colour.
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace UIImageDVAdditional {

// A new image of the same size at the main screen's scale: the colour filled through the image's alpha,
// with the image multiplied over it, so shape and shading stay and white turns into the colour. Our
// contexts are y-down, so the image is drawn upright without the flip a y-up context needs. nullptr for
// nullptr.
ui::Ref<ui::Image> colorizeImage(const ui::Ref<ui::Image>& image, const ui::Color& color);

} // namespace UIImageDVAdditional
