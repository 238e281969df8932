#pragma once
// MD5 digests as 32 lower-case hexadecimal digits, first byte first. They check that downloaded sound packs
// arrived intact. Any thread.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace NSDataMD5 {
// The digest of the bytes.
std::string MD5(const foundation::Data& data);
} // namespace NSDataMD5

namespace NSStringMD5 {
// The digest of the text's UTF-8 bytes up to the first zero byte.
std::string MD5(std::string_view text);
} // namespace NSStringMD5

namespace NSFileHandleMD5 {
// The digest of an open file read from its current position to its end, 4096 bytes at a time (memory stays
// flat for large files). nullopt when a read fails.
std::optional<std::string> MD5(int fileDescriptor);
} // namespace NSFileHandleMD5
