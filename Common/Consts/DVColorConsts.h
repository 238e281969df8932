#pragma once
// The colours groups and pads can take (the song's DVColorHueEnum index), each in seven brightness levels,
// the Ableton Link colour, and colourising an image with one of them. Main thread (images); the colour
// lookups are pure and may run anywhere.
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

class DVColorConsts
{
public:
    // Number of palette colours, indexes 0 to 17; any other index gives black.
    static constexpr int kPaletteSize = 18;
    // The level meaning "full brightness" (any level outside 0 to 6 is full brightness).
    static constexpr int kFullLevel = 7;

    // The index's colour with each component times the level's factor; alpha 1. The second argument is a
    // brightness level, not a saturation.
    static ui::Color getColorSaturation(int index, int level);
    static ui::Color getColor(int index) { return getColorSaturation(index, kFullLevel); }
    static ui::Color getPadBaseColor(int index) { return getColor(index); }
    static ui::Color getColorAlpha(int index, double alpha) { return getColor(index).withAlpha(alpha); }
    static ui::Color abletonLinkColor();
    // The level's factor (1.0 for any level outside 0 to 6).
    static double levelFactor(int level);

    // The image tinted by the colour (multiply over a fill clipped to the image's shape); nullptr stays
    // nullptr.
    static ui::Ref<ui::Image> colorizeImageInt(const ui::Ref<ui::Image>& image, const ui::Color& color);
    static ui::Ref<ui::Image> colorizeImage(const ui::Ref<ui::Image>& image, int index);
    static ui::Ref<ui::Image> colorizeImageSaturation(const ui::Ref<ui::Image>& image, int index, int level);
};
