#pragma once
// Text helpers for UTF-8 strings: encoding and decoding code points (strictly, leniently, or keeping
// stray bytes), validation, code-point counts and offsets, wide strings, trimming white space, and text
// written into markup.
// Pure functions; any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The text without the ASCII white space (" \t\n\v\f\r") at either end.
std::string trimmed(std::string_view text);

// The text as character data of HTML or XML: "&", "<" and ">" as references. With `quotes`, '"' and "'"
// too ("&quot;", "&#x27;"), so that it can also stand in a quoted attribute value.
std::string markupEscaped(std::string_view text, bool quotes = false);

namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
bool isScalarValue(char32_t c);

// Appends the UTF-8 form of c; a value that is not a scalar value is written as U+FFFD.
void append(std::string& out, char32_t c);

// Lenient decoding: every malformed sequence, overlong form, surrogate or value above U+10FFFF becomes
// U+FFFD (a truncated sequence once), so decoded text never gains a character its bytes did not spell.
std::u32string decode(std::string_view text);

// Decoding that loses nothing: a byte that starts no valid sequence (a stray continuation byte, a cut or
// overlong sequence, an encoded surrogate) becomes U+DC80 + (byte - 0x80), which appendKeepingBytes
// writes back as that byte.
std::vector<char32_t> decodeKeepingBytes(std::string_view text);
void appendKeepingBytes(std::string& out, char32_t c);

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or value above U+10FFFF).
bool isValid(std::string_view text);

// Names from outside that may not be UTF-8 (a file copied from an old disk or archive, a music folder), as
// UTF-8 text that names the same thing. A valid name comes back as it is; in another, each valid UTF-8
// sequence is kept and each other byte is read as Windows-1252 (Latin-1 with printable characters at 0x80
// to 0x9F; the five bytes it leaves open as the C1 controls of the same value). Never adds "/" or ".".
std::string fromUtf8OrWindows1252(std::string_view text);
// Text in code page 437, as zip archives store names without their UTF-8 flag: ASCII as it is, every
// byte from 0x80 up as its CP437 character.
std::string fromCodePage437(std::string_view text);

// Code points, counted by their lead bytes (a continuation byte belongs to the code point before it).
std::size_t codePointCount(std::string_view text);
// The byte offset where code point `index` starts (the size of the text when it has fewer).
std::size_t byteOffset(std::string_view text, std::size_t index);
// The first `count` code points; a sequence is never cut.
std::string_view prefix(std::string_view text, std::size_t count);

// Wide strings hold UTF-32 code units: to UTF-8 as append does, from UTF-8 as decode does.
std::string fromWide(std::wstring_view text);
std::wstring toWide(std::string_view text);

} // namespace utf8
} // namespace foundation
