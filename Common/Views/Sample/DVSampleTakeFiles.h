#pragma once
// The files behind a channel's recorded takes. A take's path comes from the sampling history, which a
// loaded project file can fill with anything; only a plain relative path naming a regular file inside the
// unsaved-recordings folder of the user library, reached without following any link, is ever deleted.
// Main thread.
#include <filesystem>
#include <optional>
#include <string>

namespace dvsampletakes {

// The absolute file of a take given relative to the user content root, or nothing when the path is empty,
// absolute, climbs with "..", passes through a link, is itself a link, leaves the unsaved-recordings folder
// or names no regular file.
std::optional<std::filesystem::path> resolveUnsavedTake(const std::string& relativePath);

// Deletes the take's file when resolveUnsavedTake accepts it. True when a file was deleted; failures are
// logged and otherwise ignored, as an erase goes on regardless.
bool eraseUnsavedTake(const std::string& relativePath);

} // namespace dvsampletakes
