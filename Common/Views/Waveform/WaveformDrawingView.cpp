/*
 * Holds a copy of the vertices in a -1 to 1 space and strokes them as a line scaled to the bounds
 * at drawing time. The render methods and clear just record what to show and ask for a redraw;
 * draw does the work later. The point count must be set before rendering, because it decides how
 * much of the caller's buffer is read.
 */
#include "Common/Views/Waveform/WaveformDrawingView.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

WaveformDrawingView::WaveformDrawingView(ui::Rect frame)
    : ui::View(frame), m_sampleColor(UIColorDVAdditional::waveFormLineEnabledColor()),
      m_braceColor(UIColorDVAdditional::waveFormLineBraceColor())
{
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void WaveformDrawingView::setSampleColor(const ui::Color& color)
{
    m_sampleColor = color;
}

void WaveformDrawingView::setBraceColor(const ui::Color& color)
{
    m_braceColor = color;
}

void WaveformDrawingView::copyBuffer(const float* buffer)
{
    // Each point is two floats: 1280 points, or 640 columns, copy 2560 floats, and the buffer must
    // hold that many. A null buffer leaves the copy empty.
    const auto floats = static_cast<std::size_t>(std::max(m_pointsPerBuffer, 0)) * 2;
    m_vertices.assign(buffer, buffer + (buffer ? floats : 0));
}

void WaveformDrawingView::render(const float* buffer)
{
    if (!m_active) return;
    copyBuffer(buffer);
    m_cleared = false;
    m_braces = false;
    setNeedsDisplay();
}

void WaveformDrawingView::renderWithBrace(const float* buffer, int startColumn, int endColumn)
{
    if (!m_active) return;
    copyBuffer(buffer);
    m_cleared = false;
    m_braces = true;
    m_start = startColumn;
    m_end = endColumn;
    setNeedsDisplay();
}

void WaveformDrawingView::clear()
{
    m_vertices.clear();
    m_cleared = true;
    setNeedsDisplay();
}

ui::Point WaveformDrawingView::vertex(int index) const
{
    // In bounds of 320 by 100, x = -1 maps to 0 and y = 0.5 maps to 25, since the view's y axis
    // points down.
    const ui::Rect b = bounds();
    const float x = m_vertices[static_cast<std::size_t>(index) * 2];
    const float y = m_vertices[static_cast<std::size_t>(index) * 2 + 1];
    // Model space is -1 .. 1 on both axes, +1 at the top.
    return {(x + 1.0) * 0.5 * b.size.width, (1.0 - y) * 0.5 * b.size.height};
}

void WaveformDrawingView::strokeStrip(ui::GraphicsContext& ctx, int firstVertex, int endVertex,
                                      const ui::Color& color) const
{
    const int vertices = static_cast<int>(m_vertices.size() / 2);
    // endVertex is exclusive. Clamping lets callers pass ends beyond the buffer, and a range of
    // fewer than two vertices draws nothing.
    firstVertex = std::clamp(firstVertex, 0, vertices);
    endVertex = std::clamp(endVertex, 0, vertices);
    if (endVertex - firstVertex < 2) return;
    ui::Path path;
    path.moveTo(vertex(firstVertex));
    for (int i = firstVertex + 1; i < endVertex; ++i) path.lineTo(vertex(i));
    ctx.setStrokeColor(color);
    ctx.stroke(path);
}

void WaveformDrawingView::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    if (m_cleared || m_vertices.empty()) return;
    const ui::Rect b = bounds();
    // One device pixel per whole scale step, as wide in points as the screen's integer scale allows.
    const double scale = ui::Screen::main().scale;
    ctx.setLineWidth(std::max(1.0, std::trunc(scale)) / scale);
    const int vertices = static_cast<int>(m_vertices.size() / 2);
    if (!m_braces) {
        ctx.setStrokeColor(UIColorDVAdditional::waveFormLineBraceColor());
        ui::Path centre;
        centre.moveTo({0, b.size.height / 2});
        centre.lineTo({b.size.width, b.size.height / 2});
        ctx.stroke(centre);
        strokeStrip(ctx, 0, vertices, m_sampleColor);
        return;
    }
    const int columns = vertices / 2;
    // The first and last columns sit on the edges, so five columns over 320 points are 80 apart.
    // The test avoids dividing by zero for a single column.
    const double columnWidth = columns > 1 ? b.size.width / (columns - 1) : b.size.width;
    ctx.setFillColor(UIColorDVAdditional::waveFormBraceColor());
    if (m_start > 0) ctx.fillRect({0, 0, m_start * columnWidth, b.size.height});
    if (m_end < columns)
        ctx.fillRect({m_end * columnWidth, 0, b.size.width - m_end * columnWidth, b.size.height});
    // Neighbouring strips share a vertex so the line has no gap: with m_start = 10 this one ends
    // at vertex 20 and the next begins there.
    strokeStrip(ctx, 0, 2 * m_start + 1, m_braceColor);
    strokeStrip(ctx, 2 * m_start, 2 * m_end + 1, m_sampleColor);
    strokeStrip(ctx, 2 * m_end, vertices, m_braceColor);
}
