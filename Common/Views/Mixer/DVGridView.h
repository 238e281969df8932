#pragma once
// A rounded background (square top corners) with a grid of evenly spread lines: behind the effect pad (a
// full grid) and behind the velocity bars (horizontal lines only). Main thread only.
#include "platform/ui/View.h"

#include <optional>
#include <vector>

class DVGridView : public ui::View
{
public:
    explicit DVGridView(ui::Rect frame = {});

    void turnOnHorizontalLines();
    void turnOnVerticalLines();
    void turnOnGrid();
    void setWithMarginForLinePlacement(float placement, float lineLength, float distance, float thickness);
    void setGridDistance(float distance);
    // Redraws only when the colour changes.
    void setGridColor(const ui::Color& color);
    // These two do not redraw: the owner calls setNeedsDisplay afterwards.
    void setBgColor(const ui::Color& color) { m_bgColor = color; }
    void setFirstLastGridColor(const ui::Color& color) { m_firstLastGridColor = color; }
    const std::optional<ui::Color>& bgColor() const { return m_bgColor; }
    const std::optional<ui::Color>& gridColor() const { return m_gridColor; }

    struct Line
    {
        ui::Rect rect;
        bool firstOrLast;
    };
    // The lines the view draws at its current size, horizontal ones first.
    std::vector<Line> lines() const;

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    void addLines(std::vector<Line>& out, bool horizontal) const;

    bool m_hasHorizontalLines = true;
    bool m_hasVerticalLines = true;
    float m_marginPlacement = 23;
    float m_marginLenght = 2;
    float m_lineDistance = 23;
    float m_lineThickness = 1;
    std::optional<ui::Color> m_bgColor;
    std::optional<ui::Color> m_gridColor;
    std::optional<ui::Color> m_firstLastGridColor;
};
