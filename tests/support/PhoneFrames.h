#pragma once
// Where the phones put their parts, as the tests of the phone root, of its performance view and of the
// program's start-up expect them: the performance view between the two toolbars (46 points each on the
// 480-point phone, 50 on the others) with its pager and group buttons, and the rectangles the root gives its
// panels. One row per phone, stated once.
#include "platform/ui/Geometry.h"

#include <stdexcept>
#include <string_view>

namespace dvtest {

struct PhoneFrames
{
    const char* device;
    // The performance view (at the root's origin) and its parts.
    ui::Size main;
    ui::Rect pager, groups;
    // The root's panel rectangles: without the top toolbar, without the bottom one, without both, without
    // both and the timeline, without both and the timeline where it shows at rest, and the short panel
    // over the bottom toolbar.
    ui::Rect top, bottom, both, timeline, hiddenTimeline, shortBottom;
};

inline constexpr PhoneFrames kPhoneFrames[] = {
    {.device = "iphone4s",
     .main = {320, 388},
     .pager = {0, 24, 320, 320},
     .groups = {0, 344, 320, 44},
     .top = {0, 43, 320, 437},
     .bottom = {0, 0, 320, 435},
     .both = {0, 43, 320, 392},
     .timeline = {0, 110, 320, 325},
     .hiddenTimeline = {0, 43, 320, 392},
     .shortBottom = {0, 384, 320, 50}},
    {.device = "iphone5",
     .main = {320, 468},
     .pager = {0, 68, 320, 334},
     .groups = {0, 416, 320, 44},
     .top = {0, 47, 320, 521},
     .bottom = {0, 0, 320, 519},
     .both = {0, 47, 320, 472},
     .timeline = {0, 114, 320, 405},
     .hiddenTimeline = {0, 114, 320, 405},
     .shortBottom = {0, 453, 320, 62}},
    {.device = "iphone6",
     .main = {375, 567},
     .pager = {0, 68, 375, 433},
     .groups = {0, 515, 375, 44},
     .top = {0, 47, 375, 620},
     .bottom = {0, 0, 375, 618},
     .both = {0, 47, 375, 571},
     .timeline = {0, 114, 375, 504},
     .hiddenTimeline = {0, 114, 375, 504},
     .shortBottom = {0, 552, 375, 62}},
    {.device = "iphone6plus",
     .main = {414, 636},
     .pager = {0, 68, 414, 502},
     .groups = {0, 584, 414, 44},
     .top = {0, 47, 414, 689},
     .bottom = {0, 0, 414, 687},
     .both = {0, 47, 414, 640},
     .timeline = {0, 114, 414, 573},
     .hiddenTimeline = {0, 114, 414, 573},
     .shortBottom = {0, 621, 414, 62}},
};

inline const PhoneFrames& phoneFrames(std::string_view device)
{
    for (const PhoneFrames& f : kPhoneFrames)
        if (device == f.device) return f;
    throw std::invalid_argument("no frames for this device");
}

} // namespace dvtest
