#pragma once
// The scene strip's numbers on each device, in one table the strip, its cells and the loop switch read from
// the profile they are built for. Widths are along the strip (the turned table's row heights).
#include "platform/ui/DeviceProfile.h"

#include <array>

struct DVSceneTimelineMetrics
{
    // A scene of these many bars has its drawn width (the lengths the pattern menu offers); other lengths
    // follow the formula of pointsForBar.
    struct BarWidth
    {
        int bars;
        double points;
    };

    double stripHeight;          // the brick plus the cell's top and bottom padding
    double cellSide;             // a cell as built, before the table sizes it
    double loopButtonWidth;      // the loop cell before the scenes
    double addButtonWidth;       // the add cell after them
    double cellPaddingTop;       // between the strip's edge and a cell's content
    double loopSwitchSide;       // the loop switch in its cell
    double addTitleSize;         // the "+" of the add cell
    double autoScrollRateLimit;  // points a frame at most while a dragged scene is held at an end
    const char* loopImagePrefix; // the loop switch's images: prefix + "on.png" ...
    std::array<BarWidth, 7> barWidths;
    double pointsPerBar; // the formula: bars * pointsPerBar - floor(bars * trimPer32Bars / 32) + 4
    double trimPer32Bars;

    // The drawn width of a scene of `bars` bars.
    double pointsForBar(int bars) const;
};

// The profile's entry of the strip's table: one for the tablets, one for every phone.
DVSceneTimelineMetrics sceneTimelineMetrics(const ui::DeviceProfile& profile);
