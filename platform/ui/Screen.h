#pragma once
// The main screen as the drawing code sees it: its size in points and its scale (device pixels per
// point). Image contexts opened with scale 0 and named images use this scale. The window host (or a test)
// sets it at start-up; the default is a 1024 x 768 tablet at scale 2. Main thread only.
#include "platform/ui/Geometry.h"

namespace ui {

struct Screen
{
    Size bounds{1024, 768};
    double scale = 2;

    bool operator==(const Screen&) const = default;

    static Screen main();
    // A scale of 0 or less is refused (the old screen stays). Named images drawn at another scale are dropped
    // from the cache.
    static void setMain(const Screen& screen);
};

} // namespace ui
