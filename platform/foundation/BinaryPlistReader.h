#pragma once
// Reads the binary property-list form ("bplist00") straight into a Value. Our own reader rather than the
// library's: it refuses what the library mishandles (NUL in strings aborts it, deep nesting exhausts its
// stack, dates between -1 and 0 seconds lose their sign) and keeps dates at full double precision.
// Internal to the foundation library; any thread.
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation::detail {

// Containers nested deeper than this are refused by both the reader and the writer.
constexpr int kMaxPlistDepth = 256;

// True when the bytes start like a binary property list.
bool looksLikeBinaryPlist(const std::uint8_t* bytes, std::size_t size);

// False with an error text for anything damaged or that a Value cannot hold; out is untouched then.
bool readBinaryPlist(const std::uint8_t* bytes, std::size_t size, Value& out, std::string& error);

} // namespace foundation::detail
