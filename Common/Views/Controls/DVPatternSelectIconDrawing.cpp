/*
 * Lays out note cells as plain filled rectangles, one per note, in one of two colours. Both
 * functions derive a whole-number cell size from the rectangle, cap it, centre the result and then
 * walk the cells in note order, without keeping any state.
 */
#include "Common/Views/Controls/DVPatternSelectIconDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace DVPatternSelectIconDrawing {

namespace {

bool sounds(const std::vector<bool>& notes, std::size_t i)
{
    // The bound is tested first, since indexing a vector past its end is undefined.
    return i < notes.size() && notes[i];
}

// The sizes are worked out in single precision, as the miniature always was.
double floorF(double v)
{
    // Narrowing first lifts a value that double arithmetic left a hair short: 6.9999999999 becomes
    // 7 and not 6.
    return std::floor(static_cast<float>(v));
}

double roundF(double v)
{
    return std::round(static_cast<float>(v));
}

} // namespace

void drawPads(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& on, const ui::Color& off,
              const std::vector<bool>& notes)
{
    const double w = rect.width(), h = rect.height();
    // Four cells and three one-point gaps span 4a + 3. A side of 27 gives 5.75, so a = 5 and left
    // = 2; a side of 41 gives 9, capped at 7, and left = 5.
    const double a = std::min(floorF((w - 4) * 0.25), 7.0);
    const double b = a + 1;
    const double left = std::max(0.0, roundF((w - 4 * a - 3) * 0.5));
    const double top = std::max(0.0, roundF((h - 4 * a - 4) * 0.5));
    for (std::size_t i = 0; i < 16; ++i) {
        const double column = static_cast<double>(i % 4), row = static_cast<double>(i / 4);
        ctx.setFillColor(sounds(notes, i) ? on : off);
        // Rows are flipped because y grows downwards: note 0 lands at the bottom left, note 15 at
        // the top right.
        ctx.fillRect({rect.x() + left + column * b, rect.y() + top + (3 - row) * b, a, a});
    }
}

void drawKeys(ui::GraphicsContext& ctx, const ui::Rect& rect, const ui::Color& on, const ui::Color& off,
              const std::vector<bool>& notes)
{
    const double w = rect.width(), h = rect.height();
    // Seven lower keys and six gaps fill the width. For 27 x 27, d = 3, a = 8, the rows start at y
    // 5 and 14, g = 4 and f = 2.
    const double d = floorF((w - 6) / 7);
    const double a = std::min(floorF(h / 3.1), 11.0);
    const double top = floorF(h * 0.5 - (2 * a + 1) * 0.5);
    const double upper = rect.y() + top, lower = upper + a + 1;
    const double g = d + 1, f = floorF(2 * d / 3);
    // In semitone order, as an octave from C. At width 27 the lower keys start at 0, 4, 8, 12, 16,
    // 20 and 24 and the upper ones at 2, 6, 14, 18 and 22, so no upper key falls between the third
    // and fourth lower keys.
    const struct
    {
        bool upperRow;
        double x;
    } keys[12] = {{false, 0},
                  {true, f},
                  {false, g},
                  {true, g + f},
                  {false, 2 * g},
                  {false, 3 * g},
                  {true, 2 * g + 3 * f},
                  {false, 4 * g},
                  {true, 3 * g + 3 * f},
                  {false, 5 * g},
                  {true, 4 * g + 3 * f},
                  {false, 6 * g}};
    for (std::size_t note = 0; note < 12; ++note) {
        ctx.setFillColor(sounds(notes, note) ? on : off);
        ctx.fillRect({keys[note].x, keys[note].upperRow ? upper : lower, d, a});
    }
}

} // namespace DVPatternSelectIconDrawing
