#include "Common/Utils/LibraryFileNames.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace libraryfilenames {

namespace {

bool isTaken(const std::string& path)
{
    struct stat st
    {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A rename that never replaces: the kernel refuses a taken target itself; a file system that cannot
// (EINVAL: some network file systems) gets the check before the rename.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    if (isTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string numberedName(std::string_view name, unsigned n)
{
    const std::string extension = foundation::pathExtension(name);
    const std::string_view stem =
        extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string out(stem);
    out += ' ';
    out += std::to_string(n);
    if (!extension.empty()) out += "." + extension;
    return out;
}

std::string freeName(const std::string& folder, const std::string& name)
{
    std::string candidate = name;
    for (unsigned n = 1; isTaken(foundation::appendingPathComponent(folder, candidate)); ++n)
        candidate = numberedName(name, n);
    return candidate;
}

std::string renameToUtf8Name(const std::string& folder, const std::string& name)
{
    const std::string utf8 = foundation::utf8::fromUtf8OrWindows1252(name);
    if (utf8 == name) return {};
    const std::string from = foundation::appendingPathComponent(folder, name);
    std::string candidate = utf8;
    for (unsigned n = 1;; ++n) {
        if (renameNoReplace(from, foundation::appendingPathComponent(folder, candidate))) {
            foundation::logMessage("%s is now called %s: its name was not UTF-8",
                                   foundation::escapedForLog(from).c_str(), candidate.c_str());
            return candidate;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) break;
        candidate = numberedName(utf8, n);
    }
    foundation::logMessage("%s keeps its name, which is not UTF-8: %s",
                           foundation::escapedForLog(from).c_str(), std::strerror(errno));
    return {};
}

} // namespace libraryfilenames
