/*
 * Formats times, makes texts fit for file names, cuts texts at spaces, and wraps the platform's
 * Base64 and text measuring. The functions share no state. Cutting works on decoded code points,
 * which encode turns back into bytes, while the file-name form works directly on UTF-8 bytes.
 */
#include "Common/Additional/NSString+DVAdditional.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/TextUtils.h"

#include <cmath>
#include <cstdio>

namespace NSStringDVAdditional {
namespace {

// Covers from up to but not including to, so a caller passes the index of a space to leave that
// space out.
std::string encode(const std::vector<char32_t>& cps, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) foundation::utf8::appendKeepingBytes(out, cps[i]);
    return out;
}

} // namespace

std::string timeString(double seconds)
{
    if (!std::isfinite(seconds)) return "00:00.00";
    // The sign is kept apart so that the arithmetic below sees only positive values; -5.5 gives
    // "-00:05.50".
    const bool negative = seconds < 0;
    double t = std::fabs(seconds);
    if (t > 2e9) t = 2e9; // keeps the minutes within an int
    const int minutes = static_cast<int>(t / 60);
    const double rest = t - minutes * 60.0;
    const int wholeSeconds = static_cast<int>(rest);
    // The small bias keeps a fraction such as .29, stored as .28999..., from showing as 28.
    int hundredths = static_cast<int>((rest - wholeSeconds) * 100 + 1e-7);
    // A fraction of .9999999999 reaches 100.00000009 with the bias and truncates to 100, which
    // would print three digits.
    if (hundredths > 99) hundredths = 99;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%.2d:%.2d.%.2d", negative ? "-" : "", minutes, wholeSeconds,
                  hundredths);
    return buf;
}

std::string base64EncodeStringForData(const foundation::Data& data)
{
    return foundation::base64Encode(data);
}

std::string fileSystemAcceptableString(std::string_view text)
{
    // Only an exact match is special; "..." or ".a" passes through unchanged.
    if (text == ".") return "_";
    if (text == "..") return "__";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of 0x80 and above do not match here, so multi-byte UTF-8 characters stay whole.
        if (c == '/' || c < 0x20 || c == 0x7F) {
            out.push_back('_');
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out.push_back('_'); // a C1 control character, U+0080 to U+009F
            // Skips the second byte, so C2 85 becomes a single "_" and leaves no stray 85 behind.
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// With n = 5, "one two three" finds the space at 3 and yields "one", then the space at 7 and
// yields "two"; the 5 characters left fit and go out as "three".
std::optional<std::vector<std::string>> cutWithSubstringLength(const std::optional<std::string>& text, int n)
{
    if (!text) return std::nullopt;
    // A byte that starts no valid sequence stands for itself, so nothing is lost.
    const std::vector<char32_t> cps = foundation::utf8::decodeKeepingBytes(*text);
    const long len = static_cast<long>(cps.size());
    std::vector<std::string> pieces;
    if (len < n) {
        pieces.push_back(*text);
        return pieces;
    }
    long start = 0;
    for (;;) {
        long space = -1;
        // Searches backwards through the next n characters, so the cut falls at the last space
        // among them. The space itself is dropped, which leaves at most n - 1 characters.
        for (long i = std::min(start + n - 1, len - 1); i >= start; --i) {
            if (cps[static_cast<std::size_t>(i)] == U' ') {
                space = i;
                break;
            }
        }
        // Without a space in that window, all the remaining text becomes one piece, even if it has
        // spaces further on.
        if (space < 0) {
            pieces.push_back(encode(cps, static_cast<std::size_t>(start), cps.size()));
            break;
        }
        pieces.push_back(encode(cps, static_cast<std::size_t>(start), static_cast<std::size_t>(space)));
        start = space + 1;
        // A text ending in the space just cut adds no empty last piece.
        if (start >= len) break;
        if (len - start <= n) {
            pieces.push_back(encode(cps, static_cast<std::size_t>(start), cps.size()));
            break;
        }
    }
    return pieces;
}

ui::Size sizeOfStringForFont(std::string_view text, const ui::Font& font)
{
    ui::TextStyle style;
    style.font = font;
    return ui::measureText(text, style);
}

} // namespace NSStringDVAdditional
