#pragma once
// MD5 digest of data as 32 lower-case hexadecimal digits, first byte first. Any thread.

#include "platform/foundation/Value.h"

#include <string>

namespace NSDataMD5 {
std::string MD5(const foundation::Data& data);
} // namespace NSDataMD5
