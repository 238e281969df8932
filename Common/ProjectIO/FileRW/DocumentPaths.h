#pragma once

#include <string>
#include <string_view>

// Paths read from documents name files below a content root: they must be relative and may not climb out
// of the root. Main thread.
namespace documentpaths {

// Non-empty, not absolute, no "." or ".." component, no NUL or backslash.
bool isSafeRelativePath(std::string_view path);
// The last path component without its extension.
std::string stem(std::string_view path);
// The last path component.
std::string lastComponent(std::string_view path);

} // namespace documentpaths
