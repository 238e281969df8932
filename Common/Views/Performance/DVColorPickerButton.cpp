/*
 * Paints one cell of a colour grid from its index alone: the index picks the fill colour, the
 * rounded corner and the sides the inner shadow falls on. The setters store state, and draw()
 * works out the rest afresh each time. roundedCorners and shadowOffset depend on nothing but their
 * argument, so no derived value has to be kept in step with the index.
 */
#include "Common/Views/Performance/DVColorPickerButton.h"

#include "Common/Consts/DVColorConsts.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"

DVColorPickerButton::DVColorPickerButton(ui::Rect frame) : ui::Button(frame) {}

void DVColorPickerButton::setColorIndex(int index)
{
    m_colorIndex = index;
    setBackgroundColor(std::nullopt);
    setNeedsDisplay();
}

void DVColorPickerButton::setHighlighted(bool highlighted)
{
    // The base class is told first, even when the state is unchanged, because m_isHighlighted is a
    // separate copy that only the drawing uses.
    ui::Button::setHighlighted(highlighted);
    if (highlighted == m_isHighlighted) return;
    m_isHighlighted = highlighted;
    setNeedsDisplay();
}

unsigned DVColorPickerButton::roundedCorners(int index)
{
    switch (index) {
    case 0:
        return ui::kCornerBottomLeft;
    case 3:
        return ui::kCornerBottomRight;
    case 12:
        return ui::kCornerTopLeft;
    case 15:
        return ui::kCornerTopRight;
    default:
        return 0;
    }
}

ui::Size DVColorPickerButton::shadowOffset(int index)
{
    // Column 0 casts from the left edge, column 3 from the right; the bottom row (cells 0..3) from the
    // bottom edge, the top row (12..15) from the top.
    const int column = index % 4;
    const int row = index / 4;
    // Cell 12 (column 0, row 3) gets (1, 1), cell 13 gets (0, 1) and cell 5 gets (0, 0).
    const double x = column == 0 ? 1 : column == 3 ? -1 : 0;
    const double y = row == 0 ? -1 : row == 3 ? 1 : 0;
    return {x, y};
}

void DVColorPickerButton::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    const ui::Rect r = bounds();
    const unsigned corners = roundedCorners(m_colorIndex);
    const ui::Path shape = corners ? ui::Path::roundedRect(r, kCornerRadius, corners) : ui::Path::rect(r);
    const ui::Color fill = m_isHighlighted ? DVColorConsts::getColorAlpha(m_colorIndex, kHighlightAlpha)
                                           : DVColorConsts::getColor(m_colorIndex);
    ctx.save();
    ctx.setFillColor(fill);
    ctx.fill(shape);
    const ui::Size offset = shadowOffset(m_colorIndex);
    if (offset.width != 0 || offset.height != 0)
        ctx.innerShadow(shape, offset, 0, ui::Color::black().withAlpha(kShadowAlpha));
    ctx.restore();
}
