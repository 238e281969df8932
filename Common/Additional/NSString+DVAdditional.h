#pragma once
// Text helpers used by the screens: a time display, Base64 of data, a file-name-safe form of a text and
// cutting a text at spaces. Pure functions; any thread.

#include "platform/foundation/Value.h"
#include "platform/ui/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NSStringDVAdditional {

// "mm:ss.hh" from seconds: minutes are not wrapped into hours (3600 gives "60:00.00"), seconds and hundredths
// are truncated (83.456 gives "01:23.45"). A negative time gets a leading "-"; a time that is not finite
// gives "00:00.00".
std::string timeString(double seconds);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64EncodeStringForData(const foundation::Data& data);

// A form of the text that is safe as one file or folder name: "/" becomes "_", as do NUL and every other
// control character; a text that is exactly "." or ".." becomes "_" or "__". A name made by it never leaves
// the folder it is appended to.
std::string fileSystemAcceptableString(std::string_view text);

// Cuts the text into pieces at spaces so that each piece but the last has at most n - 1 characters and the
// last at most n (a piece with no space to cut at may be longer). Characters are Unicode code points of the
// UTF-8 text. nullopt text gives nullopt.
std::optional<std::vector<std::string>> cutWithSubstringLength(const std::optional<std::string>& text, int n);

// The size of the text laid out on one line in the font. Main thread (text layout).
ui::Size sizeOfStringForFont(std::string_view text, const ui::Font& font);

} // namespace NSStringDVAdditional
