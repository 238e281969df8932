#pragma once
// The single-line name field of the dialogs. Three types: 0 general file names (refuses . / \ : * ? " < > |
// ^ and newline), 1 restricted ASCII names (the type a field starts with: letters, digits, blank and 21
// marks; not the reserved device names com1..9, lpt1..9, con, nul, prn in any case or padding), 2 e-mail
// addresses (refuses / and newline). After every change, a change made in code included, it tells its
// delegate whether the text is acceptable, with a code: 0 valid, 1 wrong length (empty after trimming or
// over 50 characters), 2 refused value (a reserved name or a refused character; wins over 1). Lengths and
// ranges count code points; text is UTF-8. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <string>
#include <string_view>

class DVTextField;

class DVTextFieldDelegate
{
public:
    virtual ~DVTextFieldDelegate() = default;
    virtual void textAvailable(DVTextField& field, bool available, int validationError)
    {
        (void)field;
        (void)available;
        (void)validationError;
    }
    virtual void shouldReturn(bool valid) { (void)valid; }
};

class DVTextField : public ui::View, private ui::TextFieldDelegate
{
public:
    enum Type { General = 0, Restricted = 1, EMail = 2 };
    enum ValidationError { Valid = 0, WrongLength = 1, RefusedValue = 2 };
    static constexpr std::size_t kMaxLength = 50;
    // The application's request to put every on-screen keyboard away.
    static constexpr const char* kDismissAnyQwertyKeyboard = "DVDismissAnyQwertyKeyboard";

    explicit DVTextField(ui::Rect frame = {});
    // A name from outside (song tags, another program's name) made fit for a general name field: every
    // refused character and control character becomes a blank, the invisible bidirectional and
    // zero-width marks (which can make a name read as another) are dropped, the ends are trimmed and the
    // result is cut to kMaxLength code points (and trimmed again).
    static std::string cleanedGeneralName(std::string_view text);
    ~DVTextField() override;

    void prepareTextField();
    int type() const { return m_type; }
    void setType(int type);
    void setText(std::string_view text);
    // The text trimmed of blanks and newlines.
    std::string text() const;
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    bool secureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool on);
    void setFont(const ui::Font& font) { m_textField->setFont(font); }
    const ui::Font& font() const { return m_textField->font(); }
    void setReturnKeyType(ui::ReturnKeyType t) { m_textField->returnKeyType = t; }
    bool editing() const { return m_textField->isEditing(); }
    bool becomeFirstResponder() override { return m_textField->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_textField->resignFirstResponder(); }
    DVTextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVTextFieldDelegate* d) { m_delegate = d; }
    int validationError() const { return m_validationError; }
    bool isTextAvailable();
    void clickClear();

    bool isTextValid(std::string_view text);
    bool isTextInputValid(std::string_view text) const;
    bool isTextLengthValid(std::string_view text) const;
    bool isTextValueValid(std::string_view text) const;

    const ui::Ref<ui::TextField>& textField() const { return m_textField; }
    const ui::Ref<ui::Button>& clearButton() const { return m_clearButton; }
    const ui::Ref<ui::ImageView>& backgroundImage() const { return m_backgroundImage; }

private:
    void initTextField();
    void textFieldDidChange();
    void updateClearButton(long delta = 0);
    bool shouldChangeCharacters(ui::TextField&, ui::TextRange range, std::string_view replacement) override;
    bool shouldReturn(ui::TextField&) override;
    bool shouldClear(ui::TextField&) override { return true; }

    DVTextFieldDelegate* m_delegate = nullptr;
    int m_type = Restricted;
    ui::Ref<ui::ImageView> m_backgroundImage;
    ui::Ref<ui::TextField> m_textField;
    ui::Ref<ui::Button> m_clearButton;
    bool m_secureTextEntry = false;
    int m_validationError = Valid;
    std::string m_placeholder;
};
