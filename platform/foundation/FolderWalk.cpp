/*
 * Lists folders in a fixed order, either as a recursive walk that calls a visitor or as a flat
 * list of names. The walk reads and sorts one folder completely, then visits its entries, going
 * down into each subfolder right after visiting it. A folder that cannot be read makes the result
 * false but does not stop the rest of the walk.
 */
#include "platform/foundation/FolderWalk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace foundation {

namespace {

bool walkInto(const fs::path& folder, const std::string& prefix,
              const std::function<void(const WalkEntry& entry)>& visit)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    struct Item
    {
        std::string name;
        fs::file_type type;
    };
    std::vector<Item> items;
    bool complete = true;
    // A failed increment also makes the iterator equal to end, so only ec, tested after the loop,
    // tells a broken listing from a finished one.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code statError;
        // symlink_status looks at the link itself, so a link to a folder is visited but not
        // entered.
        items.push_back({it->path().filename().string(), it->symlink_status(statError).type()});
    }
    if (ec) complete = false; // the listing broke off part way
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    for (const Item& item : items) {
        const std::string relative = prefix.empty() ? item.name : prefix + "/" + item.name;
        const bool isDirectory = item.type == fs::file_type::directory;
        // The entry refers to strings of this loop; a visitor that keeps them must copy.
        visit(WalkEntry{relative, item.name, isDirectory, item.type == fs::file_type::regular});
        // The recursive call stands first: after an earlier failure, && would otherwise skip this
        // subfolder.
        if (isDirectory) complete = walkInto(folder / item.name, relative, visit) && complete;
    }
    return complete;
}

} // namespace

bool walkFolder(const std::string& folder, const std::string& prefix,
                const std::function<void(const WalkEntry& entry)>& visit)
{
    return walkInto(fs::path(folder), prefix, visit);
}

std::vector<std::string> folderEntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace foundation
