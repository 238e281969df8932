/*
 * Passes host text and keys to the first responder, packs keyboard rectangles into user info and
 * back, and keeps the shared clipboard.
 */
#include "platform/ui/Keyboard.h"

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/View.h"

namespace ui {

foundation::Value keyboardRectValue(const Rect& r)
{
    return foundation::Dictionary{{"X", r.x()}, {"Y", r.y()}, {"Width", r.width()}, {"Height", r.height()}};
}

// Reads back what keyboardRectValue packs; each absent field falls back to 0 on its own.
Rect keyboardRect(const foundation::Dictionary& userInfo)
{
    const foundation::Dictionary* d = userInfo.getDictionary(kKeyboardFrameBeginUserInfoKey);
    if (!d) return {};
    return {d->get("X").doubleOr(0), d->get("Y").doubleOr(0), d->get("Width").doubleOr(0),
            d->get("Height").doubleOr(0)};
}

Rect keyboardFrame()
{
    const DeviceProfile& p = DeviceProfile::current();
    // With a 480-point-high screen and a 216-point keyboard, y is 264.
    return {0, p.screen.height - p.keyboardHeight, p.screen.width, p.keyboardHeight};
}

bool sendText(std::string_view text)
{
    // A null first responder also casts to null, so the result is then false.
    auto* input = dynamic_cast<TextInput*>(Responder::firstResponder());
    if (input) input->insertText(text);
    return input != nullptr;
}

bool sendKey(Key key)
{
    auto* input = dynamic_cast<TextInput*>(Responder::firstResponder());
    if (input) input->handleKey(key);
    return input != nullptr;
}

Clipboard& Clipboard::general()
{
    static Clipboard clipboard;
    return clipboard;
}

std::optional<std::string> Clipboard::string() const
{
    return m_read ? m_read() : m_text;
}

void Clipboard::setString(std::string text)
{
    // With a host writer set, m_text keeps its old value.
    if (m_write)
        m_write(text);
    else
        m_text = std::move(text);
}

// The getter and setter each test their own callback, so pass both or neither to keep reads and
// writes on the same store.
void Clipboard::connect(std::function<std::optional<std::string>()> read,
                        std::function<void(const std::string&)> write)
{
    m_read = std::move(read);
    m_write = std::move(write);
}

} // namespace ui
