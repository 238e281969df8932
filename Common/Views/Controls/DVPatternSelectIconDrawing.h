#pragma once
// The miniatures of a pattern's notes: a 4 x 4 grid of pads (row 0 at the bottom, as on the pad grid) or one
// octave of 12 keys in two rows. A note list shorter than the cells counts the missing notes as silent.
#include "platform/ui/GraphicsContext.h"

#include <vector>

namespace DVPatternSelectIconDrawing {

void drawPads(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& on, const ui::Color& off,
              const std::vector<bool>& notes);
// The x positions are measured from the view's left edge.
void drawKeys(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& on, const ui::Color& off,
              const std::vector<bool>& notes);

} // namespace DVPatternSelectIconDrawing
