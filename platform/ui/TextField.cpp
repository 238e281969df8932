/*
 * Edits one line of UTF-8 text, with a selection counted in code points, and draws it with its
 * caret and clear button. Typing, deleting, cutting and pasting go through replace, which asks the
 * delegate, changes the text, moves the caret and sends kEditingChanged. Focus comes in through
 * becomeFirstResponder and goes out through endEditingNow. m_editing follows it and decides
 * whether input is taken and the caret drawn.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"
#include "platform/ui/UiConstants.h"

#include <algorithm>

namespace ui {

namespace {

// The begin frame is where the keyboard starts from: its own frame when hiding, one keyboard
// height lower when about to show.
void postKeyboard(std::string_view name)
{
    Rect begin = keyboardFrame();
    if (name == kKeyboardWillShowNotification) begin = begin.offsetBy(0, begin.height()); // below the screen
    foundation::Dictionary info;
    info.set(std::string(kKeyboardFrameBeginUserInfoKey), keyboardRectValue(begin));
    foundation::NotificationCenter::defaultCenter().post(std::string(name), nullptr, {}, std::move(info));
}

// Set while a text field takes over first responder from another: the keyboard stays, so the one giving
// up posts no will-hide.
const TextField* g_takingOver = nullptr;

} // namespace

TextField::TextField(Rect frame) : Control(frame)
{
    m_style.font = Font::system(kTextFieldFontSize);
    m_style.lineBreak = LineBreakMode::Clip;
    m_style.numberOfLines = 1;
}

// Calls the base version directly, so a field being destroyed cannot be kept in focus by its
// delegate and sends no editing callbacks.
TextField::~TextField()
{
    if (isFirstResponder()) Responder::resignFirstResponder();
}

// Setting the text from code asks no delegate and sends no kEditingChanged, unlike replace. The
// caret goes to the end, so the text must be stored before length is read.
void TextField::setText(std::string text)
{
    m_text = std::move(text);
    m_selection = {length(), 0};
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    m_style.font = font;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_style.color = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_style.alignment = alignment;
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text, std::optional<Color> color)
{
    m_placeholder = std::move(text);
    if (color) m_placeholderColor = *color;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    setNeedsDisplay();
}

// Counts code points, not bytes: two letters of which one takes two bytes give 2, not 3. Positions
// need byteOffset before they index m_text.
std::size_t TextField::length() const
{
    return foundation::utf8::codePointCount(m_text);
}

void TextField::setSelectedRange(TextRange r)
{
    const std::size_t n = length();
    // The location is limited first, because the room left for the length depends on it. With 5
    // characters, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    m_selection = r;
    setNeedsDisplay();
}

// Returns false, with the text unchanged here, if the range starts past the end or the delegate
// refuses. The delegate sees the range already cut to the text. Replacing {1, 2} of "abcd" with
// "X" gives "aXd" and puts the caret at 2.
bool TextField::replace(TextRange r, std::string_view replacement)
{
    const std::size_t n = length();
    if (r.location > n) return false;
    r.length = std::min(r.length, n - r.location);
    if (delegate && !delegate->shouldChangeCharacters(*this, r, replacement)) return false;
    const std::size_t a = foundation::utf8::byteOffset(m_text, r.location);
    const std::size_t b = foundation::utf8::byteOffset(m_text, r.location + r.length);
    m_text.replace(a, b - a, replacement);
    m_selection = {r.location + foundation::utf8::codePointCount(replacement), 0};
    setNeedsDisplay();
    sendActions(kEditingChanged);
    return true;
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || (delegate && !delegate->shouldBeginEditing(*this))) return false;
    // The field that has focus resigns during the base call and finds this mark in endEditingNow.
    // It is cleared right after, so later resignations post will-hide again. The editing state and
    // the callbacks follow only if focus was gained.
    g_takingOver = this;
    const bool ok = Responder::becomeFirstResponder();
    g_takingOver = nullptr;
    if (!ok) return false;
    m_editing = true;
    m_selection = {length(), 0};
    setNeedsDisplay();
    sendActions(kEditingDidBegin);
    if (delegate) delegate->didBeginEditing(*this);
    // Also when focus moves from another field: the keyboard stays and the observers see it again.
    postKeyboard(kKeyboardWillShowNotification);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder()) return true;
    if (delegate && !delegate->shouldEndEditing(*this)) return false;
    endEditingNow();
    return true;
}

void TextField::forceResignFirstResponder()
{
    if (isFirstResponder()) endEditingNow();
}

// Shared end of editing, reached after the delegate has agreed or without asking it. The state
// changes before the action and the delegate call, so both see a field that is no longer editing.
void TextField::endEditingNow()
{
    Responder::resignFirstResponder();
    m_editing = false;
    m_selection = {length(), 0};
    setNeedsDisplay();
    sendActions(kEditingDidEnd);
    if (delegate) delegate->didEndEditing(*this);
    if (!g_takingOver) postKeyboard(kKeyboardWillHideNotification);
}

void TextField::insertText(std::string_view text)
{
    if (!m_editing) return;
    replace(m_selection, text);
}

void TextField::handleKey(Key key)
{
    if (!m_editing) return;
    const std::size_t n = length();
    // A copy, because replace and setSelectedRange change m_selection.
    const TextRange sel = m_selection;
    switch (key) {
    case Key::Backspace:
        if (sel.length > 0)
            replace(sel, {});
        else if (sel.location > 0)
            replace({sel.location - 1, 1}, {});
        break;
    case Key::Delete:
        if (sel.length > 0)
            replace(sel, {});
        else if (sel.location < n)
            replace({sel.location, 1}, {});
        break;
    // With a selection, Left and Right do not step but collapse it to its start or its end.
    case Key::Left:
        setSelectedRange({sel.length > 0 ? sel.location : (sel.location > 0 ? sel.location - 1 : 0), 0});
        break;
    case Key::Right:
        setSelectedRange({sel.length > 0 ? sel.location + sel.length : std::min(n, sel.location + 1), 0});
        break;
    case Key::Home:
        setSelectedRange({0, 0});
        break;
    case Key::End:
        setSelectedRange({n, 0});
        break;
    case Key::SelectAll:
        setSelectedRange({0, n});
        break;
    case Key::Copy:
    case Key::Cut:
        // A secure field never gives its text away.
        if (sel.length == 0 || m_secure) break;
        Clipboard::general().setString(
            m_text.substr(foundation::utf8::byteOffset(m_text, sel.location),
                          foundation::utf8::byteOffset(m_text, sel.location + sel.length) -
                              foundation::utf8::byteOffset(m_text, sel.location)));
        // The delegate may refuse the removal; the clipboard has the text by then, so the cut acts
        // as a copy.
        if (key == Key::Cut) replace(sel, {});
        break;
    case Key::Paste:
        if (auto s = Clipboard::general().string()) replace(sel, *s);
        break;
    case Key::Return:
        if (!delegate || delegate->shouldReturn(*this)) sendActions(kEditingDidEndOnExit);
        break;
    case Key::Escape:
        break;
    }
}

bool TextField::isClearButtonVisible() const
{
    if (m_text.empty()) return false;
    switch (clearButtonMode) {
    case ClearButtonMode::Never:
        return false;
    case ClearButtonMode::WhileEditing:
        return m_editing;
    case ClearButtonMode::UnlessEditing:
        return !m_editing;
    case ClearButtonMode::Always:
        return true;
    }
    return false;
}

Rect TextField::clearButtonRect() const
{
    const Rect b = bounds();
    const double s = kTextFieldClearButtonSize;
    return {b.maxX() - s - kTextFieldClearButtonInset, b.midY() - s / 2, s, s};
}

// The delegate is asked twice, first about clearing and then about removing the whole range, so a
// filter on changes also covers the button.
void TextField::clear()
{
    if (delegate && !delegate->shouldClear(*this)) return;
    if (delegate && !delegate->shouldChangeCharacters(*this, {0, length()}, {})) return;
    m_text.clear();
    m_selection = {};
    setNeedsDisplay();
    sendActions(kEditingChanged);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Both tests come before the base call, whose actions may change the text and with it the
    // button's visibility. The button accepts touches up to 6 points outside its edges.
    const bool inside = !touches.empty() && bounds().contains(touches.front()->locationIn(this));
    const bool onClear = inside && isClearButtonVisible() &&
                         clearButtonRect().insetBy(-6, -6).contains(touches.front()->locationIn(this));
    Control::touchesEnded(touches, event);
    if (!inside || !isEnabled()) return;
    if (onClear) {
        clear();
        return;
    }
    becomeFirstResponder();
}

Rect TextField::textRect() const
{
    Rect r = bounds();
    if (isClearButtonVisible()) r.size.width = clearButtonRect().minX() - r.x();
    return r;
}

// One bullet per code point keeps selection positions valid for the shown string. Byte offsets
// differ, as a bullet takes three bytes, so draw computes them on this string.
std::string TextField::displayText() const
{
    if (!m_secure) return m_text;
    std::string dots;
    for (std::size_t i = 0; i < length(); ++i) dots += "\u2022";
    return dots;
}

void TextField::draw(GraphicsContext& ctx, const Rect&)
{
    const Rect area = textRect();
    const bool empty = m_text.empty();
    TextStyle style = m_style;
    if (empty) style.color = m_placeholderColor;
    const std::string shown = empty ? m_placeholder : displayText();
    const double lineH = m_style.font.lineHeight();
    double y = area.y();
    if (verticalAlignment == VerticalAlignment::Center) y = area.midY() - lineH / 2;
    if (verticalAlignment == VerticalAlignment::Bottom) y = area.maxY() - lineH;
    const Rect line{area.x(), y, area.width(), lineH};
    if (!shown.empty()) ctx.drawText(shown, line, style);
    if (m_editing) {
        const std::string shownText = displayText();
        const std::string before =
            shownText.substr(0, foundation::utf8::byteOffset(shownText, m_selection.location));
        // The caret stands after the width of the text before it, plus the shift alignment gives
        // the line: centred text 80 wide in 200 moves by 60. An empty text measures 0, whatever
        // the placeholder.
        double x = line.x() + measureText(before, m_style).width;
        if (m_style.alignment == TextAlignment::Center)
            x += (line.width() - measureText(shownText, m_style).width) / 2;
        else if (m_style.alignment == TextAlignment::Right)
            x += line.width() - measureText(shownText, m_style).width;
        ctx.setFillColor(tintColor);
        // Held inside the text area, so the caret stays visible at the right edge when the text is
        // longer.
        ctx.fillRect({std::min(x, area.maxX() - 2), line.y(), 2, lineH});
    }
    if (isClearButtonVisible()) {
        const Rect c = clearButtonRect();
        ctx.setFillColor(Color::fromWhite(0.7));
        ctx.fill(Path::oval(c));
        ctx.setStrokeColor(Color::white());
        ctx.setLineWidth(1.5);
        const Rect x = c.insetBy(c.width() * 0.3, c.height() * 0.3);
        Path cross;
        cross.moveTo({x.minX(), x.minY()});
        cross.lineTo({x.maxX(), x.maxY()});
        cross.moveTo({x.maxX(), x.minY()});
        cross.lineTo({x.minX(), x.maxY()});
        ctx.stroke(cross);
    }
}

} // namespace ui
