#include "platform/foundation/TextUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace foundation {

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::string markupEscaped(std::string_view text, bool quotes)
{
    // The quotes come last: without `quotes` only the first three are written as references.
    static constexpr std::pair<char, std::string_view> kReferences[] = {
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#x27;"}};
    const std::size_t count = quotes ? 5 : 3;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto* end = kReferences + count;
        const auto* found = std::find_if(kReferences, end, [c](const auto& r) { return r.first == c; });
        if (found != end)
            out += found->second;
        else
            out += c;
    }
    return out;
}

namespace utf8 {

bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void append(std::string& out, char32_t c)
{
    if (!isScalarValue(c)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// Calls emit(code point) for every character; malformed input as decode describes.
template <typename Emit> void decodeLeniently(std::string_view text, Emit emit)
{
    int pending = 0;    // continuation bytes still expected
    int length = 0;     // bytes of the sequence being decoded
    char32_t value = 0; // code point built so far
    // The smallest value each sequence length may encode; anything below is an overlong form.
    const auto finish = [&](char32_t c, int bytes) {
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        emit(c < kMinimum[bytes] || !isScalarValue(c) ? kReplacement : c);
    };
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            if (pending > 0) emit(kReplacement);
            emit(b);
            pending = 0;
        } else if (b >= 0xC0 && b <= 0xDF) {
            pending = 1, length = 2, value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            pending = 2, length = 3, value = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF7) {
            pending = 3, length = 4, value = b & 0x07;
        } else if (b >= 0xF8) {
            emit(kReplacement);
            pending = 0;
        } else if (pending > 0) { // 0x80..0xBF
            value = (value << 6) | (b & 0x3F);
            if (--pending == 0) finish(value, length);
        } else {
            emit(kReplacement);
        }
    }
    if (pending > 0) emit(kReplacement);
}

// The length of the valid sequence at text[i] and its code point, or 0 when none starts there.
int validSequence(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b = static_cast<unsigned char>(text[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > text.size()) return 0;
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::u32string decode(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    decodeLeniently(text, [&out](char32_t c) { out.push_back(c); });
    return out;
}

std::vector<char32_t> decodeKeepingBytes(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int len = validSequence(text, i, cp);
        if (len == 0) {
            out.push_back(0xDC00 +
                          static_cast<unsigned char>(text[i])); // a stray byte, written back as itself
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void appendKeepingBytes(std::string& out, char32_t c)
{
    if (c >= 0xDC80 && c <= 0xDCFF)
        out.push_back(static_cast<char>(c - 0xDC00));
    else
        append(out, c);
}

bool isValid(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of a document, are checked eight bytes at a time.
        std::uint64_t eight = 0;
        if (i + sizeof eight <= text.size()) {
            std::memcpy(&eight, text.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080ull) == 0) {
                i += sizeof eight;
                continue;
            }
        }
        char32_t cp = 0;
        const int len = validSequence(text, i, cp);
        if (len == 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

std::size_t codePointCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t byteOffset(std::string_view text, std::size_t index)
{
    std::size_t i = 0;
    for (std::size_t cp = 0; i < text.size() && cp < index; ++cp) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::string_view prefix(std::string_view text, std::size_t count)
{
    return text.substr(0, byteOffset(text, count));
}

std::string fromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) append(out, static_cast<char32_t>(static_cast<std::uint32_t>(w)));
    return out;
}

std::wstring toWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    decodeLeniently(text, [&out](char32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

} // namespace utf8
} // namespace foundation
