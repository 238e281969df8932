/*
 * Computes evenly spread lines from the view's bounds and paints them over an optional background.
 * The setters store values and ask for a redraw; no line is cached, so draw calls lines(), which
 * runs addLines for each direction switched on against the current size. Each line carries a flag
 * for being first or last, and draw picks its colour by it.
 */
#include "Common/Views/Mixer/DVGridView.h"

#include <cmath>

DVGridView::DVGridView(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
}

void DVGridView::turnOnHorizontalLines()
{
    m_hasHorizontalLines = true;
    m_hasVerticalLines = false;
    setNeedsDisplay();
}

void DVGridView::turnOnVerticalLines()
{
    m_hasHorizontalLines = false;
    m_hasVerticalLines = true;
    setNeedsDisplay();
}

void DVGridView::turnOnGrid()
{
    m_hasHorizontalLines = true;
    m_hasVerticalLines = true;
    setNeedsDisplay();
}

void DVGridView::setWithMarginForLinePlacement(float placement, float lineLength, float distance,
                                               float thickness)
{
    m_marginPlacement = placement;
    m_marginLenght = lineLength;
    m_lineDistance = distance;
    m_lineThickness = thickness;
    setNeedsDisplay();
}

void DVGridView::setGridDistance(float distance)
{
    m_lineDistance = distance;
    setNeedsDisplay();
}

void DVGridView::setGridColor(const ui::Color& color)
{
    if (m_gridColor == color) return;
    m_gridColor = color;
    setNeedsDisplay();
}

void DVGridView::addLines(std::vector<Line>& out, bool horizontal) const
{
    const ui::Size size = bounds().size;
    const float extent = static_cast<float>(horizontal ? size.height : size.width);
    // The range for the lines' leading edges: the placement comes off both ends, the thickness
    // once. With the defaults and an extent of 200 this is 200 - 46 - 1 = 153; 153 / 23 gives 6
    // gaps, stretched to 25.5 each, so 7 lines start from 23 to 176 and the last ends 23 short of
    // the edge.
    const float avail = extent - 2 * m_marginPlacement - m_lineThickness;
    // No room for even one line (a view smaller than both placements and a line) draws none.
    if (!(m_lineDistance > 0) || !(avail >= 0)) return;
    const float countF = std::trunc(avail / m_lineDistance);
    // A tiny distance can make the quotient infinite, and converting that to int is undefined.
    if (!(countF >= 0) || !std::isfinite(countF)) return;
    const int count = static_cast<int>(countF);
    // Room for less than one spacing: only the first line, the spacing being undefined.
    const float d = count > 0 ? avail / countF : 0;
    for (int i = 0; i <= count; ++i) {
        const double at = std::round(static_cast<double>(d * static_cast<float>(i))) + m_marginPlacement;
        // With a count of 0 the single line is both first and last.
        const bool edge = i == 0 || i == count;
        if (horizontal)
            out.push_back({{m_marginLenght, at, size.width - 2 * m_marginLenght, m_lineThickness}, edge});
        else
            out.push_back({{at, m_marginLenght, m_lineThickness, size.height + 2 * m_marginLenght}, edge});
    }
}

std::vector<DVGridView::Line> DVGridView::lines() const
{
    std::vector<Line> out;
    if (m_hasHorizontalLines) addLines(out, true);
    if (m_hasVerticalLines) addLines(out, false);
    return out;
}

void DVGridView::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    const ui::Rect b = bounds();
    if (m_bgColor) {
        ctx.setFillColor(*m_bgColor);
        ctx.fill(ui::Path::roundedRect(b, 3));
        // Painting the top 20 units again as a plain rectangle fills in the two upper rounded
        // corners.
        ctx.fillRect({0, 0, b.width(), 20});
    }
    for (const Line& line : lines()) {
        // Edge lines fall back to the grid colour while no colour of their own is set; a line with
        // neither is skipped.
        const std::optional<ui::Color>& c =
            line.firstOrLast && m_firstLastGridColor ? m_firstLastGridColor : m_gridColor;
        if (!c) continue;
        ctx.setFillColor(*c);
        ctx.fillRect(line.rect);
    }
}
