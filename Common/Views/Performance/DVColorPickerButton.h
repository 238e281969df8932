#pragma once
// One cell of the colour grid: a flat cell in a colour of the pad colour table that draws itself, with an
// inner shadow along the grid's outer edges and the grid's rounded corner where it has one. It draws
// lighter (alpha 0.88) while touched. Main thread only.
#include "platform/ui/Button.h"

class DVColorPickerButton : public ui::Button
{
public:
    static constexpr double kCornerRadius = 3;
    static constexpr double kHighlightAlpha = 0.88;
    static constexpr double kShadowAlpha = 0.1;

    explicit DVColorPickerButton(ui::Rect frame = {});

    int colorIndex() const { return m_colorIndex; }
    // Stores the index, clears the background colour and redraws.
    void setColorIndex(int index);
    bool isHighlighted() const { return m_isHighlighted; }
    // Stores the drawn state without redrawing.
    void setIsHighlighted(bool highlighted) { m_isHighlighted = highlighted; }
    // Redraws only when the drawn state changes.
    void setHighlighted(bool highlighted) override;

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

    // Which corners of the cell's shape are rounded: only the corner that is also a corner of the 4 × 4
    // grid (cell 0 bottom-left, 3 bottom-right, 12 top-left, 15 top-right).
    static unsigned roundedCorners(int index);
    // Where the inner shadow falls, y downwards: along the cell's outer grid edges; (0, 0) for inner cells.
    static ui::Size shadowOffset(int index);

private:
    int m_colorIndex = 0;
    bool m_isHighlighted = false;
};
