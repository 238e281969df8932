#pragma once
// MD5 digest of a text as 32 lower-case hexadecimal digits. Any thread.

#include <string>
#include <string_view>

namespace NSStringMD5 {
// The digest of the text's UTF-8 bytes up to the first zero byte.
std::string MD5(std::string_view text);
} // namespace NSStringMD5
