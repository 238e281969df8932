#pragma once
// The one-line text field: text, font, colours, caret tint, placeholder, clear button, secure entry,
// vertical centring and the keyboard hints (stored only). It takes typed text and editing keys from the
// host while it is first responder, asks its delegate before every change, sends Editing Changed after one,
// and posts the keyboard notifications when editing begins and ends. Ranges count Unicode code points.
// Main thread only.
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {

class TextField;

// A range of code points.
struct TextRange
{
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) {}
    virtual bool shouldEndEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) {}
    virtual bool shouldChangeCharacters(TextField&, TextRange range, std::string_view replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool shouldReturn(TextField&) { return true; }
    virtual bool shouldClear(TextField&) { return true; }
};

enum class ClearButtonMode { Never, WhileEditing, UnlessEditing, Always };
enum class ReturnKeyType { Default, Done, Go, Search };
enum class KeyboardType { Default, NumberPad, EmailAddress, Url };
enum class Capitalization { None, Words, Sentences, AllCharacters };
enum class VerticalAlignment { Center, Top, Bottom };

class TextField : public Control, public TextInput
{
public:
    explicit TextField(Rect frame = {});
    ~TextField() override;

    const std::string& text() const { return m_text; }
    // Sets the text from code: no delegate question, no Editing Changed; the caret goes to the end.
    void setText(std::string text);
    const Font& font() const { return m_style.font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color);
    void setTextAlignment(TextAlignment alignment);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string text, std::optional<Color> color = std::nullopt);
    Color tintColor = Color::from255(0, 122, 255);
    ClearButtonMode clearButtonMode = ClearButtonMode::Never;
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    VerticalAlignment verticalAlignment = VerticalAlignment::Center;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    KeyboardType keyboardType = KeyboardType::Default;
    Capitalization autocapitalization = Capitalization::Sentences;
    TextFieldDelegate* delegate = nullptr;

    bool isEditing() const { return m_editing; }
    // The caret (a zero-length range) or the selection.
    TextRange selectedRange() const { return m_selection; }
    void setSelectedRange(TextRange range);
    // Replaces the range as typing would: asks the delegate, then sends Editing Changed. False if refused.
    bool replace(TextRange range, std::string_view replacement);
    // Where the clear button sits when it shows, in the field's coordinates.
    Rect clearButtonRect() const;
    bool isClearButtonVisible() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void forceResignFirstResponder() override;
    void insertText(std::string_view text) override;
    void handleKey(Key key) override;

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    std::size_t length() const;
    Rect textRect() const;
    std::string displayText() const;
    void clear();
    void endEditingNow();

    std::string m_text;
    TextStyle m_style;
    std::string m_placeholder;
    Color m_placeholderColor = Color::fromWhite(0.7);
    bool m_secure = false;
    bool m_editing = false;
    TextRange m_selection;
};

} // namespace ui
