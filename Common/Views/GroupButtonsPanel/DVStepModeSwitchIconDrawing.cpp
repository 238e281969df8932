/*
 * Paints 16 squares from a flag array; a selected pad goes the same way, as an array with at most
 * one flag set.
 */
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIconDrawing.h"

#include <cmath>

namespace DVStepModeSwitchIconDrawing {

void drawActiveSteps(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& onColor,
                     const ui::Color& offColor, const StepFlags& steps)
{
    // At a width of 19 the three gaps leave 16 points, so each cell is 4 wide.
    const double cell = std::floor((rect.width() - 3) / 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Row 0 is the top one: r 0, c 0 reads flag 12, and r 3, c 0 reads flag 0.
            ctx.setFillColor(steps[static_cast<std::size_t>((3 - r) * 4 + c)] ? onColor : offColor);
            ctx.fillRect({(cell + 1) * c, (cell + 1) * r, cell, cell});
        }
}

void drawSelectedPad(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& onColor,
                     const ui::Color& offColor, int index)
{
    StepFlags flags{};
    if (index >= 0 && index < 16) flags[static_cast<std::size_t>(index)] = true;
    drawActiveSteps(ctx, rect, onColor, offColor, flags);
}

} // namespace DVStepModeSwitchIconDrawing
