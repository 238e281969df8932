#pragma once
// Text input from the host: the keys a text field handles, the keyboard notifications (the dialog manager
// moves dialogs out of the keyboard's way) and the clipboard. The on-screen keyboard's height comes from the
// device profile: 0 for a desktop keyboard, so the notifications still come but nothing needs to move.
// Main thread only.
#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

enum class Key { Return, Backspace, Delete, Left, Right, Home, End, Escape, SelectAll, Copy, Cut, Paste };

// Posted on the default centre when a text field becomes or stops being first responder.
inline constexpr std::string_view kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// The user-info entry holding the keyboard's rectangle before it moves, in window points.
inline constexpr std::string_view kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";

// The rectangle as a user-info value and back (a missing or malformed entry reads as an empty rectangle).
foundation::Value keyboardRectValue(const Rect& r);
Rect keyboardRect(const foundation::Dictionary& userInfo);

// Where the keyboard of the current device sits: the screen's width, the profile's keyboard height, at
// the bottom edge.
Rect keyboardFrame();

// Receives typed text and editing keys while it is first responder (text fields).
class TextInput
{
public:
    virtual ~TextInput() = default;
    virtual void insertText(std::string_view text) = 0;
    virtual void handleKey(Key key) = 0;
};

// Hands text or a key to the first responder when it takes text input; false when none does.
bool sendText(std::string_view text);
bool sendKey(Key key);

// The system clipboard (text only). The window host connects it to the desktop's clipboard; without a
// host it keeps the text in the process.
class Clipboard
{
public:
    static Clipboard& general();
    std::optional<std::string> string() const;
    void setString(std::string text);
    // The host's clipboard: read and write calls. Unset, the clipboard is in-process.
    void connect(std::function<std::optional<std::string>()> read,
                 std::function<void(const std::string&)> write);

private:
    std::optional<std::string> m_text;
    std::function<std::optional<std::string>()> m_read;
    std::function<void(const std::string&)> m_write;
};

} // namespace ui
