/*
 * A button whose image, background, title and title colour are stored per control state. Setters
 * change one state's entry and ask for a redraw; nothing is resolved at that point. Drawing and
 * sizing read the current state and resolve each property separately through the same fallback, so
 * one state may combine its own image with the normal title.
 */
#include "platform/ui/Button.h"

namespace ui {

Button::Button(Rect frame) : Control(frame) {}

// Tries the exact state, then selected for selected plus highlighted, then normal; null when none
// is set. With images for normal and selected, pressing a selected button therefore keeps the
// selected image. The pointer refers into the map, so it must not be kept across a change to that
// entry.
template <class T> const T* Button::lookup(const std::map<unsigned, T>& m, unsigned state)
{
    auto find = [&](unsigned s) -> const T* {
        auto it = m.find(s);
        return it == m.end() ? nullptr : &it->second;
    };
    if (const T* v = find(state)) return v;
    if (state == (kStateSelected | kStateHighlighted))
        if (const T* v = find(kStateSelected)) return v;
    return find(kStateNormal);
}

void Button::setImage(Ref<Image> image, unsigned state)
{
    // A null image removes the entry, so the state falls back again instead of showing nothing.
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    setNeedsDisplay();
}

void Button::setBackgroundImage(Ref<Image> image, unsigned state)
{
    if (image)
        m_backgrounds[state] = std::move(image);
    else
        m_backgrounds.erase(state);
    setNeedsDisplay();
}

void Button::setTitle(std::optional<std::string> title, unsigned state)
{
    // An empty string is stored, unlike nullopt, which erases: it blanks the title for this state
    // without falling back to normal.
    if (title)
        m_titles[state] = std::move(*title);
    else
        m_titles.erase(state);
    setNeedsDisplay();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state)
{
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    setNeedsDisplay();
}

Ref<Image> Button::imageForState(unsigned state) const
{
    const auto* v = lookup(m_images, state);
    return v ? *v : nullptr;
}

Ref<Image> Button::backgroundImageForState(unsigned state) const
{
    const auto* v = lookup(m_backgrounds, state);
    return v ? *v : nullptr;
}

// No fallback here: null tells the caller that this exact state has no image of its own.
Ref<Image> Button::ownImageForState(unsigned state) const
{
    auto it = m_images.find(state);
    return it == m_images.end() ? nullptr : it->second;
}

std::string Button::titleForState(unsigned state) const
{
    const auto* v = lookup(m_titles, state);
    return v ? *v : std::string();
}

Color Button::titleColorForState(unsigned state) const
{
    const auto* v = lookup(m_titleColors, state);
    return v ? *v : Color::white();
}

const Ref<Image>& Button::currentImage() const
{
    // Resolved anew on each call and kept in a member so that a reference can be returned; a later
    // call may change what an earlier reference shows.
    m_current = imageForState(state());
    return m_current;
}

void Button::setTitleFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Button::setTitleEdgeInsets(EdgeInsets insets)
{
    m_titleInsets = insets;
    setNeedsDisplay();
}

void Button::setImageEdgeInsets(EdgeInsets insets)
{
    m_imageInsets = insets;
    setNeedsDisplay();
}

void Button::setImageContentMode(ContentMode mode)
{
    m_imageMode = mode;
    setNeedsDisplay();
}

void Button::setImageAlpha(double alpha)
{
    m_imageAlpha = alpha;
    setNeedsDisplay();
}

Size Button::sizeThatFits(Size) const
{
    const unsigned s = state();
    Size out;
    if (auto bg = backgroundImageForState(s)) out = bg->size();
    Size content;
    if (auto img = imageForState(s)) content = img->size();
    const std::string title = titleForState(s);
    if (!title.empty()) {
        TextStyle style;
        style.font = m_font;
        const Size t = measureText(title, style);
        // Image and title widths add up, while heights take the larger. With a 20x20 image, a
        // 50x16 title, a left title inset of 5 and a 40x30 background, the content is 75x20 and
        // the result 75x30.
        content.width += t.width + m_titleInsets.left + m_titleInsets.right;
        content.height = std::fmax(content.height, t.height + m_titleInsets.top + m_titleInsets.bottom);
    }
    return {std::fmax(out.width, content.width), std::fmax(out.height, content.height)};
}

void Button::draw(GraphicsContext& ctx, const Rect&)
{
    const unsigned s = state();
    const Rect b = bounds();
    if (auto bg = backgroundImageForState(s)) ctx.drawImage(*bg, b);
    if (auto img = imageForState(s)) {
        const Rect area = b.inset(m_imageInsets);
        // A resizable image fills the whole inset area; others are placed by the content mode.
        const Rect r = img->isResizable() ? area : contentRect(m_imageMode, img->size(), area);
        // The saved state confines the alpha to the image, so the title is drawn without it.
        ctx.save();
        ctx.setAlpha(m_imageAlpha);
        ctx.drawImage(*img, r);
        ctx.restore();
    }
    const std::string title = titleForState(s);
    if (!title.empty()) {
        TextStyle style;
        style.font = m_font;
        style.color = titleColorForState(s);
        style.alignment = TextAlignment::Center;
        style.numberOfLines = 1;
        style.lineBreak = LineBreakMode::TruncateMiddle;
        const Rect area = b.inset(m_titleInsets);
        const double h = measureText(title, style).height;
        // Centres the line vertically by hand: a height of 20 in an area of 44 starts 12 below its
        // top. The area ignores the image, so the title insets alone shift the title away from it.
        ctx.drawText(title, {area.x(), area.y() + (area.height() - h) / 2, area.width(), h}, style);
    }
}

} // namespace ui
