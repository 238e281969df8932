/*
 * Computes hexadecimal MD5 digests of three kinds of input, leaving the hashing to the platform.
 */
#include "Common/Additional/MD5.h"

#include "platform/foundation/Md5.h"

namespace NSDataMD5 {
std::string MD5(const foundation::Data& data)
{
    return foundation::md5Hex(data.data(), data.size());
}
} // namespace NSDataMD5

namespace NSStringMD5 {
std::string MD5(std::string_view text)
{
    // With no zero byte, find gives npos and substr(0, npos) keeps the whole text; "ab\0cd" is
    // hashed as "ab".
    const auto zero = text.find('\0');
    return foundation::md5Hex(text.substr(0, zero));
}
} // namespace NSStringMD5

namespace NSFileHandleMD5 {
std::optional<std::string> MD5(int fileDescriptor)
{
    return foundation::md5HexOfFileDescriptor(fileDescriptor);
}
} // namespace NSFileHandleMD5
