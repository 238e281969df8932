#pragma once
// The waveform's drawing surface: the model's vertex buffer as one line strip of two vertices per column,
// optionally with the part outside a sample's start and end shaded and drawn in the brace colour. It keeps
// its own copy of the last buffer it was given, so drawing never reads the model that an import may be
// filling. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <vector>

class WaveformDrawingView : public ui::View
{
public:
    explicit WaveformDrawingView(ui::Rect frame);

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int pointsPerBuffer() const { return m_pointsPerBuffer; }
    void setPointsPerBuffer(int points) { m_pointsPerBuffer = points; }
    const ui::Color& sampleColor() const { return m_sampleColor; }
    void setSampleColor(const ui::Color& color);
    const ui::Color& braceColor() const { return m_braceColor; }
    void setBraceColor(const ui::Color& color);

    // Buffers hold x, min, x, max per column, pointsPerBuffer / 2 columns. Nothing happens while inactive.
    void render(const float* buffer);
    // startColumn .. endColumn in the sample colour, the rest in the brace colour over a shaded ground.
    void renderWithBrace(const float* buffer, int startColumn, int endColumn);
    // Shows nothing, active or not.
    void clear();

    bool isCleared() const { return m_cleared; }
    bool hasBraces() const { return m_braces; }
    int braceStart() const { return m_start; }
    int braceEnd() const { return m_end; }
    const std::vector<float>& vertices() const { return m_vertices; }

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    void copyBuffer(const float* buffer);
    void strokeStrip(ui::GraphicsContext& ctx, int firstVertex, int endVertex, const ui::Color& color) const;
    ui::Point vertex(int index) const;

    bool m_active = true;
    int m_pointsPerBuffer = 0;
    ui::Color m_sampleColor;
    ui::Color m_braceColor;
    std::vector<float> m_vertices;
    bool m_cleared = true;
    bool m_braces = false;
    int m_start = 0;
    int m_end = 0;
};
