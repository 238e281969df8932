#pragma once
// Finger pressure choosing a group's note-repeat rate: the helper maps a pressure to a rate and the alphas of
// the rate widget's two neighbouring highlights, sets the rate in the engine and announces the widget. It
// keeps no state; the rate lives in the engine's per-group settings. A channel is group x 18 + index (the pad
// index for pads, 16 for the keyboard). Main thread only.
#include "platform/ui/Geometry.h"

#include <string_view>

// userInfo "PosX", "PosY" (doubles, only when shown), "Channel" (int), "Show" (bool).
inline constexpr std::string_view kDVShowNoteRepeatWidgetNotification = "DVShowNoteRepeatWidget";
// userInfo "Channel" (int), "Beat" (the rate the engine now reports, int), "LAlpha", "RAlpha" (floats).
inline constexpr std::string_view kDVUpdateNoteRepeatWidgetNotification = "DVUpdateNoteRepeatWidget";

struct DVNoteRepeatBand
{
    int rate = 4;    // notes per bar
    float left = 0;  // the highlight of the next lower rate
    float right = 0; // the highlight of the next higher rate
};

class DVNoteRepeatWidgetHelper
{
public:
    static void showWidget(int channel, ui::Point point);
    static void hideWidget(int channel);
    // Pressure is the touch force divided by the maximum possible force, 0 to 1.
    static void updateNoteRepeat(int channel, double pressure);

    // The band of a pressure: at each threshold the highlight of the rate being left reaches 0.8 and that
    // of the rate being entered drops to 0.
    static DVNoteRepeatBand bandForPressure(double pressure);
};
