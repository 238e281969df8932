#include "io/src/utils/StringHelper.h"

#include <cstdint>

namespace KV::DVIO {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendUtf8(std::string& out, char32_t c)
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

} // namespace

std::string StringHelper::convertWStringToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        if (c == U'\\') c = U'/';
        appendUtf8(out, c);
    }
    return out;
}

std::wstring StringHelper::convertUtf8ToWString(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    int pending = 0;    // continuation bytes still expected
    int length = 0;     // bytes of the sequence being decoded
    char32_t value = 0; // code point built so far
    const auto emit = [&out](char32_t c) { out.push_back(static_cast<wchar_t>(c)); };
    // The smallest value each sequence length may encode; anything below is an overlong form.
    const auto finish = [&](char32_t c, int bytes) {
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        emit(c < kMinimum[bytes] || !isScalarValue(c) ? kReplacement : c);
    };
    for (unsigned char b : text) {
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
    return out;
}

} // namespace KV::DVIO
