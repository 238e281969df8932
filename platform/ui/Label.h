#pragma once
// Text views: Label (text, font, colour, alignment, line breaks, number of lines, kern, shadow through the
// layer) and OutlinedLabel (a stroke around the glyphs and a soft shadow of its own). A setter given the
// value the label already has does not draw it again (screens set their labels on every tick). Main thread
// only.
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

class Label : public View
{
public:
    explicit Label(Rect frame = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // The whole string with a kern (extra advance per character, points).
    void setText(std::string text, double kern);
    double kern() const { return m_style.kern; }
    const Font& font() const { return m_style.font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_style.lineBreak; }
    void setLineBreakMode(LineBreakMode mode);
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int lines);
    const std::optional<Color>& highlightedTextColor() const { return m_highlightedColor; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The style the text draws with (font, colour, kern, alignment, line breaks, lines).
    const TextStyle& textStyle() const { return m_style; }
    // True when the text needs more height than the bounds at the bounds' width.
    bool textWillTruncate() const;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

protected:
    TextStyle& mutableStyle() { return m_style; }
    // The rectangle the text is drawn in: vertically centred in the bounds, as labels draw.
    Rect textRect(const TextStyle& style) const;

private:
    std::string m_text;
    TextStyle m_style;
    std::optional<Color> m_highlightedColor;
    bool m_highlighted = false;
    bool m_enabled = true;
};

enum class StrokePosition { Centre, Outside };

class OutlinedLabel : public Label
{
public:
    explicit OutlinedLabel(Rect frame = {});

    const Color& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color& c);
    double strokeSize() const { return m_strokeSize; }
    void setStrokeSize(double size);
    StrokePosition strokePosition() const { return m_strokePosition; }
    void setStrokePosition(StrokePosition p);
    const std::optional<Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset);
    double shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(double blur);

    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    Color m_strokeColor = Color::clear();
    double m_strokeSize = 0;
    StrokePosition m_strokePosition = StrokePosition::Outside;
    std::optional<Color> m_shadowColor;
    Size m_shadowOffset;
    double m_shadowBlur = 0;
};

} // namespace ui
