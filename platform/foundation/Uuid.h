#pragma once
// Random (version 4) UUIDs as upper-case text, 8-4-4-4-12 hex digits.
#include <string>

namespace foundation {

std::string makeUuidString(); // any thread
// True for 36-character 8-4-4-4-12 hex text (either case).
bool isUuidString(const std::string& s);

} // namespace foundation
