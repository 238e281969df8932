#pragma once
// What the phone main view's set-up and its timeline, count-in and note-repeat code share. Main thread only.
#include "platform/ui/Animation.h"

#include <cmath>
#include <limits>

namespace mainviewparts {

// The catchers lie over everything else in their views.
inline constexpr float kFrontMost = std::numeric_limits<float>::max();

// The part of the timeline that hangs above the edge while it is up.
inline double hiddenTimelineY(double h)
{
    return std::floor(-0.6 * static_cast<float>(h));
}

inline ui::AnimationOptions fade(double duration, ui::Curve curve)
{
    ui::AnimationOptions o;
    o.duration = duration;
    o.curve = curve;
    return o;
}

} // namespace mainviewparts
