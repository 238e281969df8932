/*
 * Keeps a string with its text style and paints it vertically centred in the view, either plainly
 * or with an outline and shadow. The setters store a value and ask for a redraw; measuring waits
 * for a query or a draw, so it uses the bounds of that moment. Both draw methods change a copy of
 * the stored style, so a colour or stroke applied for one pass does not carry into the next.
 */
#include "platform/ui/Label.h"

namespace ui {

Label::Label(Rect frame) : View(frame)
{
    m_style.font = Font::system(17);
    m_style.lineBreak = LineBreakMode::TruncateTail;
    m_style.numberOfLines = 1;
    setUserInteractionEnabled(false);
}

// A kern given earlier through the two-argument overload stays in the style and applies to the new
// text as well.
void Label::setText(std::string text)
{
    if (text == m_text) return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setText(std::string text, double kern)
{
    m_style.kern = kern;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_style.font = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    if (color == m_style.color) return;
    m_style.color = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (alignment == m_style.alignment) return;
    m_style.alignment = alignment;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (mode == m_style.lineBreak) return;
    m_style.lineBreak = mode;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    if (lines == m_style.numberOfLines) return;
    m_style.numberOfLines = lines;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color)
{
    if (color == m_highlightedColor) return;
    m_highlightedColor = color;
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    setNeedsDisplay();
}

// Measures with the line limit set to 0 and a height of 1e9, to get the height the text asks for
// at the current width. Text needing 60 in bounds 40 high gives true; exactly 40 gives false.
bool Label::textWillTruncate() const
{
    TextStyle style = m_style;
    style.numberOfLines = 0;
    const Rect r = boundingRectForText(m_text, style, {bounds().width(), 1e9});
    return r.height() > bounds().height();
}

Size Label::sizeThatFits(Size size) const
{
    if (m_style.numberOfLines == 1) return measureText(m_text, m_style);
    // A width of zero or less counts as unlimited; the offered height is ignored.
    const double width = size.width > 0 ? size.width : 1e9;
    return boundingRectForText(m_text, m_style, {width, 1e9}).size;
}

Rect Label::textRect(const TextStyle& style) const
{
    const Rect b = bounds();
    const Rect used = boundingRectForText(m_text, style, b.size);
    // The cap keeps tall text from starting above the bounds: in bounds 40 high, text of 20 starts
    // 10 down, while text of 60 gets height 40 and offset 0.
    const double h = std::fmin(used.height(), b.height());
    return {b.x(), b.y() + (b.height() - h) / 2, b.width(), h};
}

void Label::draw(GraphicsContext& ctx, const Rect&)
{
    if (m_text.empty()) return;
    TextStyle style = m_style;
    if (m_highlighted && m_highlightedColor) style.color = *m_highlightedColor;
    // Dimming follows the highlight so that it halves whichever colour was chosen: alpha 0.8
    // becomes 0.4.
    if (!m_enabled) style.color = style.color.withAlpha(style.color.alpha * 0.5);
    ctx.drawText(m_text, textRect(style), style);
}

OutlinedLabel::OutlinedLabel(Rect frame) : Label(frame) {}

void OutlinedLabel::setStrokeColor(const Color& c)
{
    if (c == m_strokeColor) return;
    m_strokeColor = c;
    setNeedsDisplay();
}

void OutlinedLabel::setStrokeSize(double size)
{
    if (size == m_strokeSize) return;
    m_strokeSize = size;
    setNeedsDisplay();
}

void OutlinedLabel::setStrokePosition(StrokePosition p)
{
    if (p == m_strokePosition) return;
    m_strokePosition = p;
    setNeedsDisplay();
}

void OutlinedLabel::setShadowColor(std::optional<Color> c)
{
    if (c == m_shadowColor) return;
    m_shadowColor = c;
    setNeedsDisplay();
}

void OutlinedLabel::setShadowOffset(Size offset)
{
    if (offset == m_shadowOffset) return;
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void OutlinedLabel::setShadowBlur(double blur)
{
    if (blur == m_shadowBlur) return;
    m_shadowBlur = blur;
    setNeedsDisplay();
}

void OutlinedLabel::draw(GraphicsContext& ctx, const Rect&)
{
    if (text().empty()) return;
    TextStyle style = textStyle();
    // The stroke goes into the style before textRect gets it, so measuring and drawing use the
    // same style.
    if (m_strokeSize > 0 && m_strokeColor.alpha > 0) {
        style.strokeColor = m_strokeColor;
        style.strokeWidth = m_strokeSize;
        style.strokeOutside = m_strokePosition == StrokePosition::Outside;
    }
    ctx.save();
    if (m_shadowColor && m_shadowColor->alpha > 0)
        ctx.setShadow(m_shadowOffset, m_shadowBlur, *m_shadowColor);
    // The shadow is set before the layer opens, so that fill and outline cast it as one shape;
    // restore then drops it for later drawing.
    ctx.beginTransparencyLayer();
    ctx.drawText(text(), textRect(style), style);
    ctx.endTransparencyLayer();
    ctx.restore();
}

} // namespace ui
