/*
 * Mixes two colours component by component, reading any component that is not finite as 0.
 */
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"

#include <cmath>

namespace UIColorColorBlendAdditions {

namespace {
// A component that cannot be read counts as 0.
double readable(double v)
{
    // Without this even a fraction of 0 could fail, as 0 times infinity is not a number.
    return std::isfinite(v) ? v : 0;
}
} // namespace

ui::Color blendedColorWithFraction(const ui::Color& self, double f, const ui::Color& other)
{
    // A fraction of 0 gives self and 1 gives other; halfway between 0.5 and 0.6 is 0.55.
    const auto mix = [f](double a, double b) { return (1 - f) * readable(a) + f * readable(b); };
    return {mix(self.red, other.red), mix(self.green, other.green), mix(self.blue, other.blue),
            mix(self.alpha, other.alpha)};
}

} // namespace UIColorColorBlendAdditions
