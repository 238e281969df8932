#pragma once
// The one folder walk of the content code: depth first, a folder before its contents, entries of each
// folder in byte order of their names (directory order differs between file systems, and lists built from
// a walk are shown to the user and cached), never following a link into another folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

struct WalkEntry
{
    const std::string& relative; // below the walked folder, joined to the prefix with "/"
    std::string_view name;       // the entry's own name
    bool isDirectory;            // a real folder (not a link to one)
    bool isRegularFile;          // a real file (not a link to one)
};

// Visits every entry below folder, each path given as prefix + "/" + its path below folder (just that
// path when prefix is empty). Returns false when a folder at or below folder exists but cannot be read
// completely; a missing folder is an empty, complete walk. any thread
bool walkFolder(const std::string& folder, const std::string& prefix,
                const std::function<void(const WalkEntry& entry)>& visit);

// The names of the entries directly in folder, in byte order; empty when it cannot be read. any thread
std::vector<std::string> folderEntryNames(const std::string& folder);

// Whether a name is a dot entry (hidden on the desktop, skipped by every listing).
inline bool isDotEntry(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace foundation
