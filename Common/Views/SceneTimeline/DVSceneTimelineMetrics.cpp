/*
 * Holds one set of strip measurements for tablets and one for phones, picks the set for a device,
 * and turns a scene's length in bars into points along the strip.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelineMetrics.h"

#include "platform/ui/Layouts.h"

#include <cmath>

namespace {

constexpr DVSceneTimelineMetrics kTablet{
    .stripHeight = 90,
    .cellSide = 80,
    .loopButtonWidth = 60,
    .addButtonWidth = 64,
    .cellPaddingTop = 4,
    .loopSwitchSide = 44,
    .addTitleSize = 32,
    .autoScrollRateLimit = 10,
    .loopImagePrefix = "arranger_loop_",
    .barWidths = {{{1, 52}, {2, 100}, {4, 195}, {8, 384}, {12, 572}, {16, 762}, {32, 1518}}},
    .pointsPerBar = 48,
    .trimPer32Bars = 22,
};
constexpr DVSceneTimelineMetrics kPhone{
    .stripHeight = 62,
    .cellSide = 52,
    .loopButtonWidth = 66,
    .addButtonWidth = 67,
    .cellPaddingTop = 5,
    .loopSwitchSide = 32,
    .addTitleSize = 26,
    .autoScrollRateLimit = 5,
    .loopImagePrefix = "iph_arranger_loop_",
    .barWidths = {{{1, 56}, {2, 108}, {4, 211}, {8, 417}, {12, 624}, {16, 828}, {32, 1650}}},
    .pointsPerBar = 52,
    .trimPer32Bars = 18,
};

} // namespace

// Listed lengths win over the formula, which can differ: 16 bars on a tablet are 762 by the table,
// but 761 by the formula.
double DVSceneTimelineMetrics::pointsForBar(int bars) const
{
    for (const BarWidth& w : barWidths)
        if (w.bars == bars) return w.points;
    // In single precision, as the widths always were.
    const float b = static_cast<float>(bars);
    // For 3 bars on a tablet: 144 - floor(66 / 32) + 4 = 146.
    return b * static_cast<float>(pointsPerBar) - std::floor(b * static_cast<float>(trimPer32Bars) / 32.0f) +
           4.0f;
}

DVSceneTimelineMetrics sceneTimelineMetrics(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<DVSceneTimelineMetrics>(profile, ui::tabletAndPhones(kTablet, kPhone));
}
