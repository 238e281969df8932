#include "Common/Utils/LibraryFileNames.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace libraryfilenames {

namespace {

// 0 when nothing has that path, EEXIST when something has (a dangling link too), else the errno of a check
// that cannot tell: a name is free only when the file system says there is nothing of that name.
int takenState(const std::string& path)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// `name` cut to fit `limit` when it does not, leaving room for a number.
std::string baseName(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit) return name;
    return fittedName(name, limit > kCounterRoom ? limit - kCounterRoom : limit);
}

// Candidate n for base (0: base itself); a numbered one cut as far as its number needs to fit `limit`.
std::string candidateName(const std::string& base, unsigned n, std::size_t limit)
{
    if (n == 0) return base;
    std::string numbered = numberedName(base, n);
    if (numbered.size() <= limit) return numbered;
    const std::size_t counter = numbered.size() - base.size();
    return numberedName(fittedName(base, limit > counter ? limit - counter : 0), n);
}

// A rename that never replaces: the kernel refuses a taken target itself; a file system that cannot
// (EINVAL: some network file systems) gets the check before the rename.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    if (const int state = takenState(to); state != 0) {
        errno = state;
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

std::size_t nameMax(const std::string& folder)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    for (;;) {
        errno = 0;
        const long max = ::pathconf(path.c_str(), _PC_NAME_MAX);
        if (max > 0) return static_cast<std::size_t>(max);
        if (errno != ENOENT) return kDefaultNameMax;
        std::string parent = foundation::deletingLastPathComponent(path);
        if (parent.empty() || parent == path) return kDefaultNameMax;
        path = std::move(parent);
    }
}

std::string fittedName(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit) return std::string(name);
    const std::string extension = foundation::pathExtension(name);
    // An extension that leaves no room for a stem is cut with the rest.
    const std::size_t tail = extension.size() + 1 < limit && !extension.empty() ? extension.size() + 1 : 0;
    const std::string_view stem = name.substr(0, name.size() - tail);
    std::size_t end = limit - tail;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end; // inside a sequence
    std::string out(stem.substr(0, end));
    out += name.substr(name.size() - tail);
    return out;
}

FreeName freeName(const std::string& folder, const std::string& name)
{
    const std::size_t limit = nameMax(folder);
    const std::string base = baseName(name, limit);
    for (unsigned n = 0;; ++n) {
        std::string candidate = candidateName(base, n, limit);
        const int state = takenState(foundation::appendingPathComponent(folder, candidate));
        if (state == 0) return {std::move(candidate), 0};
        if (state != EEXIST) return {{}, state};
    }
}

std::string renameToUtf8Name(const std::string& folder, const std::string& name)
{
    const std::string utf8 = foundation::utf8::fromUtf8OrWindows1252(name);
    if (utf8 == name) return {};
    const std::string from = foundation::appendingPathComponent(folder, name);
    const std::size_t limit = nameMax(folder);
    const std::string base = baseName(utf8, limit);
    for (unsigned n = 0;; ++n) {
        const std::string candidate = candidateName(base, n, limit);
        if (renameNoReplace(from, foundation::appendingPathComponent(folder, candidate))) {
            foundation::logMessage("%s is now called %s: its name was not UTF-8",
                                   foundation::escapedForLog(from).c_str(), candidate.c_str());
            return candidate;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) break;
    }
    foundation::logMessage("%s keeps its name, which is not UTF-8: %s",
                           foundation::escapedForLog(from).c_str(), std::strerror(errno));
    return {};
}

} // namespace libraryfilenames
