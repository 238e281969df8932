/*
 * Wraps a platform text field with a background, a clear button of its own and checks on the text.
 * Typing passes shouldChangeCharacters before it lands; once text has changed, textFieldDidChange
 * judges the whole value and tells the delegate. Both the change and the return key go through
 * isTextValid, which also stores the error code. The constructor builds and places the parts, and
 * a later change of bounds needs another call of prepareTextField.
 */
#include "Common/Views/Controls/TextField/DVTextField.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Used by the typing filter, the check of the whole value and cleanedGeneralName(), so the three
// agree on what a general name may hold.
constexpr std::u32string_view kGeneralRefused = U"./\\:*?\"<>|^\n";
// Invisible marks that change how a name reads without showing themselves: the bidirectional embeddings,
// overrides, isolates and marks, and the zero-width spaces and joiners.
bool isInvisibleFormatMark(char32_t c)
{
    return c == 0x061C || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}
constexpr std::u32string_view kEMailRefused = U"/\n";
constexpr std::u32string_view kRestrictedMarks = U" !,-;()`~@'{}[]#%+=_$&";
// Compared with lowered text, so the entries must be lower case.
constexpr std::array<std::string_view, 21> kReservedNames = {
    "com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2",
    "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9", "con",  "nul",  "prn"};

bool restrictedAllows(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           kRestrictedMarks.find(c) != std::u32string_view::npos;
}

// Strips only the blank character, at both ends: "  con " has its first other character at 2 and
// its last at 4, so three characters are kept. Text of blanks alone gives an empty string.
std::string trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace

DVTextField::DVTextField(ui::Rect frame) : ui::View(frame)
{
    initTextField();
}

std::string DVTextField::cleanedGeneralName(std::string_view text)
{
    std::string blanked;
    for (char32_t c : foundation::utf8::decode(text)) {
        // A mark is dropped without a trace, while a control character becomes a blank so that the
        // words around it stay apart: "A", tab, "B" gives "A B".
        if (isInvisibleFormatMark(c)) continue;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        foundation::utf8::append(blanked,
                                 control || kGeneralRefused.find(c) != std::u32string_view::npos ? U' ' : c);
    }
    // Trimming before the cut keeps leading blanks from using up the 50 characters; the second
    // trim removes a blank the cut may have left at the end. A name of refused characters alone
    // comes out empty.
    const std::string trimmedName = foundation::trimmed(blanked);
    return foundation::trimmed(foundation::utf8::prefix(trimmedName, kMaxLength));
}

DVTextField::~DVTextField()
{
    // The observer's closure uses this, so it must not outlive the field.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_textField) m_textField->delegate = nullptr;
}

void DVTextField::initTextField()
{
    m_backgroundImage =
        ui::make<ui::ImageView>(UIImageDVAdditional::stretchableImageNamed("TextFieldBkg.png"));
    m_backgroundImage->setBackgroundColor(ui::Color::clear());
    m_backgroundImage->setFrame(bounds());
    addSubview(m_backgroundImage);

    const ui::Ref<ui::Image> clear = ui::Image::named("ClearButton");
    // If the image is not found the button gets a zero size instead of reading through null.
    const ui::Size size = clear ? clear->size() : ui::Size{};
    const ui::Rect b = bounds();
    m_clearButton = ui::make<ui::Button>(ui::Rect{
        b.width() - size.width, std::round((b.height() - size.height) * 0.5), size.width, size.height});
    m_clearButton->setImage(clear, ui::kStateNormal);
    m_clearButton->setImage(ui::Image::named("ClearButtonTouch"), ui::kStateHighlighted);
    m_clearButton->accessibilityLabel = "Clear";
    // A raw pointer is enough: the button is this view's own subview and dies with it.
    m_clearButton->addTarget([this](ui::Control&, const ui::Event*) { clickClear(); }, ui::kTouchUpInside);
    addSubview(m_clearButton);

    m_textField = ui::make<ui::TextField>(b);
    m_textField->tintColor = UIColorDVAdditional::textFieldTextColor();
    addSubview(m_textField);
    // Must follow the creation of m_textField, which setType() writes to.
    setType(Restricted);
    m_textField->setBackgroundColor(ui::Color::clear());
    m_textField->setTextColor(UIColorDVAdditional::textFieldTextColor());
    m_textField->verticalAlignment = ui::VerticalAlignment::Center;
    m_textField->delegate = this;
    m_textField->addTarget([this](ui::Control&, const ui::Event*) { textFieldDidChange(); },
                           ui::kEditingChanged);
    updateClearButton();
    // Changes the typeface and keeps the size the platform field came with.
    m_textField->setFont(ui::Font::named("HelveticaNeue-Light", m_textField->font().size));
    foundation::NotificationCenter::defaultCenter().addObserver(
        kDismissAnyQwertyKeyboard,
        [this](const foundation::Notification&) { m_textField->resignFirstResponder(); }, this);
    prepareTextField();
}

// The margin is a fifth of the height. For 300 x 40 and a 30 x 30 button, the button goes to 270,
// 5 and the margin is 8; the text starts at 8 and is 254 wide, ending 8 before the button. On a
// very narrow field the width stops at 0.
void DVTextField::prepareTextField()
{
    const ui::Rect b = bounds();
    m_backgroundImage->setFrame({0, 0, b.width(), b.height()});
    const ui::Size size = m_clearButton->frame().size;
    const ui::Point at{b.width() - size.width, std::round((b.height() - size.height) * 0.5)};
    const double e = std::round(b.height() * 0.2);
    m_textField->setFrame({e, 0, std::max(0.0, at.x - 2 * e), b.height()});
    m_clearButton->setFrame({at.x, at.y, size.width, size.height});
}

void DVTextField::setType(int type)
{
    if (type == EMail) {
        m_textField->keyboardType = ui::KeyboardType::EmailAddress;
        m_textField->autocapitalization = ui::Capitalization::None;
    } else {
        m_textField->keyboardType = ui::KeyboardType::Default;
    }
    // Text already in the field is not judged here; the new type counts from the next check.
    m_type = type;
}

void DVTextField::setText(std::string_view text)
{
    // Cut on whole characters: a name never ends in half of one.
    m_textField->setText(std::string(foundation::utf8::prefix(text, kMaxLength)));
    // Refused characters are not taken out of text set in code; the delegate hears of them through
    // the error code.
    textFieldDidChange();
    updateClearButton();
}

std::string DVTextField::text() const
{
    return foundation::trimmed(m_textField->text());
}

void DVTextField::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    m_textField->setPlaceholder(placeholder, UIColorDVAdditional::textFieldPlaceholderColor());
}

void DVTextField::setSecureTextEntry(bool on)
{
    m_secureTextEntry = on;
    m_textField->setSecureTextEntry(on);
}

// Also refreshes the stored error code, which is why it is not const.
bool DVTextField::isTextAvailable()
{
    return isTextValid(m_textField->text());
}

void DVTextField::clickClear()
{
    m_textField->setText("");
    m_clearButton->setHidden(true);
    textFieldDidChange();
}

void DVTextField::textFieldDidChange()
{
    const bool available = isTextValid(m_textField->text());
    if (m_delegate) m_delegate->textAvailable(*this, available, m_validationError);
}

// The delta is the change in length still to come, for a call made before the text is altered.
// Deleting the only character gives 1 - 1 = 0 and hides the button.
void DVTextField::updateClearButton(long delta)
{
    const long length = static_cast<long>(foundation::utf8::codePointCount(m_textField->text()));
    m_clearButton->setHidden(length + delta <= 0);
}

// A restricted field has an empty refused set here, so this passes any text for it; its characters
// are judged in isTextValueValid().
bool DVTextField::isTextInputValid(std::string_view text) const
{
    const std::u32string_view refused = m_type == General ? kGeneralRefused
                                        : m_type == EMail ? kEMailRefused
                                                          : std::u32string_view{};
    for (char32_t c : foundation::utf8::decode(text))
        if (refused.find(c) != std::u32string_view::npos) return false;
    return true;
}

bool DVTextField::isTextLengthValid(std::string_view text) const
{
    // The count includes blanks at the ends: 48 letters and 3 blanks are too long, although they
    // would trim to 48.
    return foundation::utf8::codePointCount(text) <= kMaxLength && !foundation::trimmed(text).empty();
}

bool DVTextField::isTextValueValid(std::string_view text) const
{
    if (m_type == General || m_type == EMail) {
        // The keystroke filter does not see text set in code (a host's prefilled name): a refused
        // character there would still reach a file name, so the whole value is checked too.
        return isTextInputValid(text);
    }
    // " CON " becomes "con" and is refused. Only a full match counts, so "com10" or "console"
    // pass.
    std::string lowered = trimBlanks(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(kReservedNames.begin(), kReservedNames.end(), lowered) != kReservedNames.end())
        return false;
    // Checked by code point, so a letter outside ASCII fails as one character.
    const std::u32string decoded = foundation::utf8::decode(text);
    return std::all_of(decoded.begin(), decoded.end(), restrictedAllows);
}

bool DVTextField::isTextValid(std::string_view text)
{
    const bool lengthValid = isTextLengthValid(text);
    const bool valueValid = isTextValueValid(text);
    // An empty restricted field has no refused character, so it reports WrongLength.
    m_validationError = !valueValid ? RefusedValue : !lengthValid ? WrongLength : Valid;
    return lengthValid && valueValid;
}

bool DVTextField::shouldChangeCharacters(ui::TextField&, ui::TextRange range, std::string_view replacement)
{
    // A pasted text is taken or refused as a whole: one refused character turns all of it down.
    if (!replacement.empty() && (m_type == General || m_type == EMail) && !isTextInputValid(replacement))
        return false;
    // Stops a single blank typed at the start; a longer replacement that begins with a blank
    // passes this test.
    if (replacement == " " && range.location == 0) return false;
    const std::size_t current = foundation::utf8::codePointCount(m_textField->text());
    const std::size_t added = foundation::utf8::codePointCount(replacement);
    // The min keeps the unsigned subtraction from wrapping round. With 50 characters and 3
    // selected, 3 new ones fit and 4 make 51, which is refused.
    if (current - std::min(current, range.length) + added > kMaxLength) return false;
    // The field still holds the old text, so the coming difference is passed along.
    updateClearButton(static_cast<long>(added) - static_cast<long>(range.length));
    return true;
}

bool DVTextField::shouldReturn(ui::TextField&)
{
    const bool valid = isTextValid(m_textField->text());
    // The delegate is told of the return key for invalid text too, with false.
    if (m_delegate) m_delegate->shouldReturn(valid);
    return valid;
}
