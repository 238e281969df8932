/*
 * Tells temporaries by the form of their names, makes folders that are locked while in use, and
 * clears leftovers. The name checks are purely textual and only select candidates; removal also
 * needs the entry's lock. makeTemporaryFolderInUse parks its lock in a process-wide map behind a
 * mutex, where it stays until releaseTemporaryFolder erases it. removeUnusedTemporaryFolders walks
 * one folder level and hands each matching name to removeIfUnused.
 */
#include "platform/foundation/TemporaryFiles.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

bool allDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "<digits>-<digits>" or "<digits>-r<digits>".
bool isTemporaryTail(std::string_view tail)
{
    // The first dash splits the tail: "412-r7" gives "412" and "7", while "412-7-1" fails because
    // the counter "7-1" is not all digits.
    const std::size_t dash = tail.find('-');
    if (dash == std::string_view::npos || !allDigits(tail.substr(0, dash))) return false;
    std::string_view counter = tail.substr(dash + 1);
    if (counter.starts_with('r')) counter.remove_prefix(1);
    return allDigits(counter);
}

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kUniqueLetters = 6; // mkdtemp's "XXXXXX"

std::mutex& foldersMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The locks of the temporary folders this process made and has not removed; kept until the process ends.
std::map<std::string, FileLock>& foldersInUse()
{
    // The map is not destroyed at exit, so static destruction cannot drop a lock while other code
    // still works in its folder.
    static auto* folders = new std::map<std::string, FileLock>;
    return *folders;
}

} // namespace

bool isTemporaryFileName(std::string_view name)
{
    // The last infix decides, so "a.tmp-1-2.tmp-3-4" is judged by "3-4". A name that begins with
    // its only infix has nothing before it and is refused.
    const std::size_t at = name.rfind(kTemporaryInfix);
    return at != std::string_view::npos && at > 0 &&
           isTemporaryTail(name.substr(at + kTemporaryInfix.size()));
}

bool isTemporaryFileNameOf(std::string_view name, std::string_view fileName)
{
    return !fileName.empty() && name.size() > fileName.size() && name.starts_with(fileName) &&
           name.substr(fileName.size()).starts_with(kTemporaryInfix) &&
           isTemporaryTail(name.substr(fileName.size() + kTemporaryInfix.size()));
}

bool isReplacementFileNameOf(std::string_view name, std::string_view fileName)
{
    if (!isTemporaryFileNameOf(name, fileName)) return false;
    const std::string_view tail = name.substr(fileName.size() + kTemporaryInfix.size());
    // The check above has proved that the tail has a dash, so find cannot fail here.
    return tail.substr(tail.find('-') + 1).starts_with('r');
}

bool isTemporaryFolderName(std::string_view name, std::string_view prefix)
{
    // An empty prefix is refused, since every name starts with it and unrelated folders could then
    // match.
    if (prefix.empty() || !name.starts_with(prefix)) return false;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash))) return false;
    const std::string_view unique = rest.substr(dash + 1);
    if (unique.size() != kUniqueLetters) return false;
    for (const char c : unique)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    return true;
}

std::string makeTemporaryFolderInUse(const std::string& parent, const std::string& prefix)
{
    // Another process's clearing may take a fresh folder between its making and its locking: then that
    // clearing, which holds it, removes it (or it is gone already), and another one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // For clearing to recognise the folder later, prefix must already end in "<digits>-":
        // "job-412-" here goes with "job-" in isTemporaryFolderName. mkdtemp writes the chosen
        // letters over the X's in path itself.
        std::string path = parent + "/" + prefix + std::string(kUniqueLetters, 'X');
        if (::mkdtemp(path.data()) == nullptr) return {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // rmdir may change errno, and the caller is to see why the open failed.
            const int err = errno;
            ::rmdir(path.c_str());
            errno = err;
            return {};
        }
        switch (lockWhileNamed(fd, path)) {
        case LockOutcome::Taken: {
            const std::lock_guard<std::mutex> guard(foldersMutex());
            // The map entry keeps the lock beyond this return; its key is the exact string
            // releaseTemporaryFolder must be given.
            foldersInUse()[path] = FileLock(fd);
            return path;
        }
        case LockOutcome::NotSupported:
            // Used unlocked: no clearing on this file system can lock it either, so none removes it.
            ::close(fd);
            return path;
        case LockOutcome::HeldByAnother:
        case LockOutcome::Missing:
            ::close(fd);
            break;
        }
    }
    // Eight folders in a row were lost to other processes.
    errno = EAGAIN;
    return {};
}

void releaseTemporaryFolder(const std::string& path)
{
    const std::lock_guard<std::mutex> guard(foldersMutex());
    // Erasing a path that is not in the map does nothing, so a folder that was used unlocked can
    // be released the same way.
    foldersInUse().erase(path);
}

bool removeIfUnused(const std::string& path, bool wantFolder)
{
    // lstat does not follow a symbolic link, so a link counts as neither kind and is left alone.
    const auto isWanted = [&] {
        struct stat st
        {};
        return ::lstat(path.c_str(), &st) == 0 && (wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    };
    // Nothing else (a device, a pipe) is opened at all.
    if (!isWanted()) return false;
    const int fd =
        wantFolder ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW) : openToLock(path);
    if (fd < 0) return false;
    if (lockWhileNamed(fd, path) != LockOutcome::Taken) {
        ::close(fd);
        return false;
    }
    const FileLock lock(fd);
    // The first look came before the lock was held, and the path may have come to name something
    // else since.
    if (!isWanted()) return false;
    std::error_code ec;
    // On an error remove_all returns the largest value of its type, which is above zero, hence the
    // separate test of ec. Zero means there was nothing left to remove.
    if (wantFolder) return std::filesystem::remove_all(path, ec) > 0 && !ec;
    return ::unlink(path.c_str()) == 0;
}

int removeUnusedTemporaryFolders(const std::string& folder, std::string_view prefix)
{
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives 0; an error during the walk ends it with the count so
    // far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryFolderName(it->path().filename().string(), prefix)) continue;
        if (removeIfUnused(it->path().string(), true)) ++removed;
    }
    return removed;
}

std::string linkUnnamedFile(int fd, const std::function<std::string()>& makeName)
{
    // Following the /proc link lets linkat name the open file itself. linkat does not replace an
    // existing entry, so a taken name shows up as EEXIST.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = makeName();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        // Only a taken name is worth another try, so makeName has to give a different name on each
        // call.
        if (errno != EEXIST) break;
    }
    return {};
}

} // namespace foundation
