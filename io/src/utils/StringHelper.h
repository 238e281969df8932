#pragma once

#include <string>

namespace KV::DVIO {

// Converts the wide strings the file records keep names and paths in to and from UTF-8.
class StringHelper
{
public:
    // UTF-32 code units to UTF-8, every backslash turned into a slash. A unit that is not a Unicode
    // scalar value (a surrogate or a value above U+10FFFF) becomes U+FFFD.
    static std::string convertWStringToUtf8(const std::wstring& text);
    // Lenient UTF-8 decoding: every malformed sequence, overlong form, surrogate or value above U+10FFFF
    // becomes U+FFFD, so a decoded path never gains a "/" or "." the bytes did not spell plainly.
    static std::wstring convertUtf8ToWString(const std::string& text);
};

} // namespace KV::DVIO
