#pragma once
// The 4 x 4 grid of the step-mode switch icon: square cells with 1-point gaps from the rectangle's origin,
// flags 12..15 in the top row and 0..3 in the bottom row, as the pads lie on the pads page.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GraphicsContext.h"

#include <array>

namespace DVStepModeSwitchIconDrawing {

using StepFlags = std::array<bool, 16>;

void drawActiveSteps(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& onColor,
                     const ui::Color& offColor, const StepFlags& steps);
// Pad 0..15 lit, the others unlit.
void drawSelectedPad(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& onColor,
                     const ui::Color& offColor, int index);

} // namespace DVStepModeSwitchIconDrawing
