#pragma once
// MD5 digest of an open file as 32 lower-case hexadecimal digits; checks that a downloaded sound pack arrived
// intact. Any thread.

#include <optional>
#include <string>

namespace NSFileHandleMD5 {
// Reads the file from its current position to its end, 4096 bytes at a time (memory stays flat for large
// files). nullopt when a read fails.
std::optional<std::string> MD5(int fileDescriptor);
} // namespace NSFileHandleMD5
