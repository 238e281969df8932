#pragma once
// Property lists (XML or binary) to and from Value, through libplist. Reading detects the format.
// Bad input gives false and an error text, never a crash, and leaves the output untouched.
// XML dates keep whole seconds (the XML form's own precision); binary keeps microseconds.
// All functions may be called from any thread.
#include "platform/foundation/Value.h"

#include <string>

namespace foundation {

enum class PlistFormat { Xml, Binary };

bool readPropertyList(const void* bytes, std::size_t size, Value& out, std::string* errorOut = nullptr,
                      PlistFormat* formatOut = nullptr);
bool readPropertyList(const Data& bytes, Value& out, std::string* errorOut = nullptr,
                      PlistFormat* formatOut = nullptr);
bool readPropertyListFile(const std::string& path, Value& out, std::string* errorOut = nullptr,
                          PlistFormat* formatOut = nullptr);

// Fails for a value that a property list cannot hold (null anywhere in the tree).
bool writePropertyList(const Value& value, PlistFormat format, Data& out, std::string* errorOut = nullptr);
// Written atomically (see writeFileAtomically): a failed write keeps the previous file. mode: the new
// file's permissions.
bool writePropertyListFile(const std::string& path, const Value& value, PlistFormat format,
                           std::string* errorOut = nullptr, unsigned mode = 0644);

} // namespace foundation
