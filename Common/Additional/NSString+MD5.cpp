/*
 * Hashes a text's bytes, stopping before the first zero byte.
 */
#include "Common/Additional/NSString+MD5.h"

#include "platform/foundation/Md5.h"

std::string NSStringMD5::MD5(std::string_view text)
{
    return foundation::md5Hex(text.substr(0, text.find('\0')));
}
