/*
 * Cleans and escapes text and converts it between UTF-8, code points, wide strings and two
 * single-byte encodings. There are two decoders: decodeLeniently runs byte by byte for decode and
 * toWide, while validSequence judges one sequence at a given offset for decodeKeepingBytes,
 * isValid and fromUtf8OrWindows1252. Code points are turned into bytes by append. The counting
 * functions look only at which bytes are continuation bytes and do not validate, so their results
 * are meaningful for valid text.
 */
#include "platform/foundation/TextUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace foundation {

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kSpace);
    // Empty text and text of nothing but white space end here, so the search from the back below
    // is sure to find something.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::string markupEscaped(std::string_view text, bool quotes)
{
    // The quotes come last: without `quotes` only the first three are written as references.
    static constexpr std::pair<char, std::string_view> kReferences[] = {
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#x27;"}};
    // These counts are tied to the table's order and size: a new reference needed without quotes
    // must go before '"', and both numbers must follow.
    const std::size_t count = quotes ? 5 : 3;
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked up once and the output is not scanned again, so the "&"
        // of a written reference stays. Text that is already escaped is escaped again: "&lt;"
        // becomes "&amp;lt;".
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
    // Replacing first means that the branches below see no surrogate and nothing above U+10FFFF,
    // so four bytes are enough.
    if (!isScalarValue(c)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four, six and six bits: U+20AC becomes 0xE2 0x82 0xAC.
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
        // Indexed by the sequence's length in bytes; only 2 to 4 are passed in. The bytes 0xC0
        // 0xAF build 0x2F, which is below 0x80, so U+FFFD is emitted instead of "/".
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        emit(c < kMinimum[bytes] || !isScalarValue(c) ? kReplacement : c);
    };
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            // An ASCII byte cannot continue a sequence: the unfinished one is reported first, then
            // the byte stands for itself.
            if (pending > 0) emit(kReplacement);
            emit(b);
            pending = 0;
        } else if (b >= 0xC0 && b <= 0xDF) {
            pending = 1, length = 2, value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            pending = 2, length = 3, value = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF7) {
            // Leads 0xF5 to 0xF7 are let in here; their values exceed U+10FFFF and finish replaces
            // them once the sequence is complete.
            pending = 3, length = 4, value = b & 0x07;
        } else if (b >= 0xF8) {
            emit(kReplacement);
            pending = 0;
        } else if (pending > 0) { // 0x80..0xBF
            // Each continuation byte adds six bits below those gathered so far.
            value = (value << 6) | (b & 0x3F);
            if (--pending == 0) finish(value, length);
        } else {
            emit(kReplacement);
        }
    }
    // Text that ends inside a sequence gives one replacement, however many bytes are lacking.
    if (pending > 0) emit(kReplacement);
}

// The length of the valid sequence at text[i] and its code point, or 0 when none starts there.
int validSequence(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b = static_cast<unsigned char>(text[i]);
    // The leading bits 0, 110, 1110 and 11110 give lengths 1 to 4; a continuation byte or one from
    // 0xF8 up gives 0.
    const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // The whole sequence must fit, or the loop below would read past the end of the text.
    if (len == 0 || i + static_cast<std::size_t>(len) > text.size()) return 0;
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The bit pattern alone is not enough: 0xED 0xA0 0x80 is well shaped but builds the surrogate
    // 0xD800. cp may have been written by now, so callers use it only when the length is not 0.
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
            // An ASCII byte is a valid sequence by itself, so a byte that gets here is at least
            // 0x80 and lands in U+DC80 to U+DCFF: 0xE9 becomes U+DCE9. validSequence accepts no
            // surrogates, so these marks cannot be confused with real characters.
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
    // Exactly the range decodeKeepingBytes uses for stray bytes; other surrogates go to append and
    // come out as U+FFFD.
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
            // memcpy because the position need not be aligned for a 64-bit read. The mask tests
            // the top bit of every byte, so byte order does not matter.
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

namespace {

// The characters of bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCodePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252 at 0x80 to 0x9F; from 0xA0 up it is Latin-1, the byte's own value.
constexpr std::array<char16_t, 32> kWindows1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::string fromUtf8OrWindows1252(std::string_view text)
{
    if (isValid(text)) return std::string(text);
    std::string out;
    // Only a starting size: a single byte can grow to three, and the string then grows by itself.
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int len = validSequence(text, i, cp);
        if (len > 0) {
            out.append(text.substr(i, static_cast<std::size_t>(len)));
            i += static_cast<std::size_t>(len);
            continue;
        }
        // Only this one byte is consumed, so the bytes after a broken lead are judged afresh. In
        // "caf" followed by 0xE9, the last byte becomes U+00E9, written 0xC3 0xA9.
        const auto b = static_cast<unsigned char>(text[i++]);
        // ASCII is always valid and was copied above, so b is at least 0x80 and the index stays
        // within 0 to 31.
        append(out, b < 0xA0 ? kWindows1252C1[b - 0x80] : b);
    }
    return out;
}

std::string fromCodePage437(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The upper half starts at entry 0, so byte 0x82 picks entry 2.
        append(out, b < 0x80 ? b : kCodePage437[b - 0x80]);
    }
    return out;
}

std::size_t codePointCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t byteOffset(std::string_view text, std::size_t index)
{
    std::size_t i = 0;
    // Each round steps over one byte and the continuation bytes behind it. For "a", 0xC3 0xA9, "b"
    // and index 2, i goes from 0 to 1 to 3, where "b" starts.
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
    // A negative wchar_t turns into a value far above U+10FFFF, which append writes as U+FFFD.
    for (const wchar_t w : text) append(out, static_cast<char32_t>(static_cast<std::uint32_t>(w)));
    return out;
}

std::wstring toWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // The cast keeps every code point only where wchar_t has 32 bits, as on Linux.
    decodeLeniently(text, [&out](char32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

} // namespace utf8
} // namespace foundation
