#include "platform/foundation/TemporaryFiles.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace foundation {

FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FileLock::release()
{
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}

namespace {

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The open descriptor, locked, while path still names what it opened; -1 otherwise (closed).
int lockIfStillThere(int fd, const std::string& path)
{
    if (fd < 0) return -1;
    if (!lockWhileNamed(fd, path)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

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
    static auto* folders = new std::map<std::string, FileLock>;
    return *folders;
}

} // namespace

bool lockWhileNamed(int fd, const std::string& path)
{
    struct stat opened
    {};
    struct stat named
    {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
           ::lstat(path.c_str(), &named) == 0 && sameEntry(opened, named);
}

FileLock FileLock::tryTake(const std::string& path, bool create)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    return FileLock(lockIfStillThere(::open(path.c_str(), flags, 0644), path));
}

bool isTemporaryFileName(std::string_view name)
{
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

bool isTemporaryFolderName(std::string_view name, std::string_view prefix)
{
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
    // Another process's clearing may take a fresh folder between its making and its locking: then it is
    // gone or no longer ours, and another one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = parent + "/" + prefix + std::string(kUniqueLetters, 'X');
        if (::mkdtemp(path.data()) == nullptr) return {};
        FileLock lock(
            lockIfStillThere(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW), path));
        if (!lock.held()) continue;
        const std::lock_guard<std::mutex> guard(foldersMutex());
        foldersInUse()[path] = std::move(lock);
        return path;
    }
    errno = EAGAIN;
    return {};
}

void releaseTemporaryFolder(const std::string& path)
{
    const std::lock_guard<std::mutex> guard(foldersMutex());
    foldersInUse().erase(path);
}

bool removeIfUnused(const std::string& path, bool wantFolder)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (wantFolder ? O_DIRECTORY : 0);
    const FileLock lock(lockIfStillThere(::open(path.c_str(), flags), path));
    if (!lock.held()) return false;
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0 || (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return false;
    std::error_code ec;
    if (wantFolder) return std::filesystem::remove_all(path, ec) > 0 && !ec;
    return ::unlink(path.c_str()) == 0;
}

int removeUnusedTemporaryFolders(const std::string& folder, std::string_view prefix)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryFolderName(it->path().filename().string(), prefix)) continue;
        if (removeIfUnused(it->path().string(), true)) ++removed;
    }
    return removed;
}

} // namespace foundation
