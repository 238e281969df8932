/*
 * Converts between RGB and hue, saturation and brightness, with hue as a fraction of a full turn
 * split into six sectors.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>

namespace ui {

Color Color::fromHsb(double hue, double saturation, double brightness, double alpha)
{
    // Hue wraps instead of clamping: -0.25 becomes 0.75.
    double h = hue - std::floor(hue);
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double v = std::clamp(brightness, 0.0, 1.0);
    if (s == 0) return {v, v, v, alpha};
    h *= 6;
    // A tiny negative hue can round up to exactly 1 when wrapped, making h 6; the remainder brings
    // it back to sector 0.
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

Hsba Color::hsba() const
{
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue) || !std::isfinite(alpha))
        return {};
    const double mx = std::max({red, green, blue});
    const double mn = std::min({red, green, blue});
    const double delta = mx - mn;
    Hsba out;
    out.alpha = alpha;
    out.brightness = mx;
    out.saturation = mx > 0 ? delta / mx : 0;
    if (delta > 0) {
        double h;
        if (mx == red)
            h = (green - blue) / delta;
        else if (mx == green)
            h = 2 + (blue - red) / delta;
        else
            h = 4 + (red - green) / delta;
        h /= 6;
        // Red as the maximum with more blue than green gives a negative hue: (1, 0, 0.5) yields
        // about -0.083, which becomes 0.917.
        if (h < 0) h += 1;
        out.hue = h;
    }
    return out;
}

} // namespace ui
