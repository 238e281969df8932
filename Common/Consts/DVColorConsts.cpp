/*
 * Turns a palette index and a brightness level into a colour, and tints images with the result.
 * The colour lookups meet in getColorSaturation, which scales a palette entry by levelFactor; the
 * image methods pass that colour on to UIImageDVAdditional.
 */
#include "Common/Consts/DVColorConsts.h"

#include "Common/Additional/UIImage+DVAdditional.h"

#include <array>

namespace {

struct Rgb
{
    double r, g, b;
};

// The position in the table is the colour index, so reordering rows recolours whatever stores an
// index.
constexpr std::array<Rgb, DVColorConsts::kPaletteSize> kPalette{{
    {255, 78, 74},
    {249, 138, 62},
    {252, 168, 36},
    {255, 221, 26},
    {255, 255, 32},
    {170, 255, 83},
    {83, 255, 88},
    {25, 234, 163},
    {25, 234, 235},
    {24, 206, 255},
    {98, 161, 255},
    {140, 123, 255},
    {182, 110, 255},
    {215, 116, 232},
    {255, 120, 239},
    {255, 77, 136},
    {46, 46, 46},
    {233, 233, 233},
}};

// The factors do not fall steadily with the level: level 1 is 0.6, yet level 2 is 0.85.
constexpr std::array<double, 7> kLevelFactors{1.0, 0.6, 0.85, 0.425, 0.5, 0.3, 0.65};

} // namespace

double DVColorConsts::levelFactor(int level)
{
    return level >= 0 && level < static_cast<int>(kLevelFactors.size())
               ? kLevelFactors[static_cast<std::size_t>(level)]
               : 1.0;
}

ui::Color DVColorConsts::getColorSaturation(int index, int level)
{
    if (index < 0 || index >= kPaletteSize) return ui::Color::black();
    const Rgb& c = kPalette[static_cast<std::size_t>(index)];
    const double f = levelFactor(level);
    // Scales from 0..255 to 0..1: index 1 at level 1 has red 249 * 0.6 / 255, about 0.586.
    return {c.r * f / 255.0, c.g * f / 255.0, c.b * f / 255.0, 1};
}

ui::Color DVColorConsts::abletonLinkColor()
{
    return ui::Color::from255(53, 212, 178);
}

ui::Ref<ui::Image> DVColorConsts::colorizeImageInt(const ui::Ref<ui::Image>& image, const ui::Color& color)
{
    return UIImageDVAdditional::colorizeImage(image, color);
}

ui::Ref<ui::Image> DVColorConsts::colorizeImage(const ui::Ref<ui::Image>& image, int index)
{
    return colorizeImageInt(image, getColor(index));
}

ui::Ref<ui::Image> DVColorConsts::colorizeImageSaturation(const ui::Ref<ui::Image>& image, int index,
                                                          int level)
{
    return colorizeImageInt(image, getColorSaturation(index, level));
}
