#pragma once

#include <string>

// Small helpers the project importers share.
namespace importhelpers {

// A stored wide string as UTF-8.
std::string utf8(const std::wstring& text);

// The file at path exists and may be read.
bool readable(const std::string& path);

} // namespace importhelpers
