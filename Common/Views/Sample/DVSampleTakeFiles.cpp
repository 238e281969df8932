/*
 * Turns a take's relative path into a file on disk, and erases that file on request. The path is
 * first matched as text against the unsaved recordings folder, then walked on disk from the user
 * content root. Erasing resolves the path the same way, so a refused path removes nothing.
 */
#include "Common/Views/Sample/DVSampleTakeFiles.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/Log.h"

#include <system_error>

namespace fs = std::filesystem;

namespace dvsampletakes {

std::optional<fs::path> resolveUnsavedTake(const std::string& relativePath)
{
    if (relativePath.empty()) return std::nullopt;
    const fs::path relative(relativePath);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return std::nullopt;
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;

    const ConstStrings& strings = ConstStrings::sharedString();
    const fs::path folder = fs::path(strings.unsavedRecordingsPath()).lexically_normal();
    // Resolves "." parts before matching, so "A/./B/x.wav" matches a folder "A/B".
    const fs::path normal = relative.lexically_normal();
    // The take must lie strictly below the folder: its relative path starts with every part of the folder.
    auto take = normal.begin();
    for (const fs::path& part : folder) {
        // A trailing slash on the folder yields an empty last part, which would match no file
        // name.
        if (part.empty()) continue;
        if (take == normal.end() || *take != part) return std::nullopt;
        ++take;
    }
    if (take == normal.end()) return std::nullopt;

    // Walk from the content root down, refusing any link on the way and at the end.
    std::error_code ec;
    fs::path at(strings.userContentPath());
    for (const fs::path& part : normal) {
        if (part.empty() || part == ".") continue;
        at /= part;
        // Reports a link itself; status() would follow it to its target.
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || fs::is_symlink(status)) return std::nullopt;
    }
    // Also refuses directories, such as the folder itself written with a trailing slash.
    if (fs::symlink_status(at, ec).type() != fs::file_type::regular || ec) return std::nullopt;
    return at;
}

bool eraseUnsavedTake(const std::string& relativePath)
{
    const std::optional<fs::path> file = resolveUnsavedTake(relativePath);
    if (!file) {
        foundation::logMessage("not erasing take %s: not a recording in the unsaved folder",
                               foundation::escapedForLog(relativePath).c_str());
        return false;
    }
    std::error_code ec;
    // remove() returns false without an error when the file is already gone; that counts as
    // failure too.
    if (!fs::remove(*file, ec) || ec) {
        foundation::logMessage("failed erasing take %s", file->c_str());
        return false;
    }
    return true;
}

} // namespace dvsampletakes
