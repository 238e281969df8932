#pragma once
// The colour rules every drawing of the artwork derives its colours by, from one main colour. Components
// are read as red, green, blue and alpha or as hue, saturation, brightness and alpha, each 0 to 1.
#include "platform/ui/Color.h"

namespace UIColorColorBlendAdditions {

// Each of red, green, blue and alpha becomes (1 - f) x self + f x other; f is not clamped.
ui::Color blendedColorWithFraction(const ui::Color& self, double fraction, const ui::Color& other);

} // namespace UIColorColorBlendAdditions

namespace artwork {

// Red, green and blue times (1 - f); alpha becomes alpha x (1 - f) + f.
inline ui::Color towardBlack(const ui::Color& c, double f)
{
    return {c.red * (1 - f), c.green * (1 - f), c.blue * (1 - f), c.alpha * (1 - f) + f};
}

// Red, green and blue become value x (1 - f) + f; alpha becomes alpha x (1 - f) + f.
inline ui::Color towardWhite(const ui::Color& c, double f)
{
    return {c.red * (1 - f) + f, c.green * (1 - f) + f, c.blue * (1 - f) + f, c.alpha * (1 - f) + f};
}

// The colour's hue, saturation and alpha at brightness b.
inline ui::Color atBrightness(const ui::Color& c, double b)
{
    const ui::Hsba h = c.hsba();
    return ui::Color::fromHsb(h.hue, h.saturation, b, h.alpha);
}

// The colour's hue, brightness and alpha at saturation s.
inline ui::Color atSaturation(const ui::Color& c, double s)
{
    const ui::Hsba h = c.hsba();
    return ui::Color::fromHsb(h.hue, s, h.brightness, h.alpha);
}

inline ui::Color blend(const ui::Color& x, const ui::Color& y, double f)
{
    return UIColorColorBlendAdditions::blendedColorWithFraction(x, f, y);
}

} // namespace artwork
