#include "platform/foundation/FileUtils.h"

#include "platform/foundation/FileLock.h"
#include "platform/foundation/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace foundation {

namespace {
template <typename Container> bool readWhole(const std::string& path, Container& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Container buf;
    struct stat st
    {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        buf.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        buf.insert(buf.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (ok) out = std::move(buf);
    return ok;
}

constexpr const char* kTemporarySuffix = ".tmp-";
// The longest name a file may have (NAME_MAX on Linux, and on every common file system) and the most that
// a temporary adds to the file name it is made from: ".tmp-", a 10-digit process id, "-r" and a 10-digit
// counter.
constexpr std::size_t kFileNameMax = 255;
constexpr std::size_t kTemporaryTailMax = 5 + 10 + 2 + 10;

void setError(std::string* errorOut, const std::string& what, int err)
{
    if (errorOut) *errorOut = what + ": " + std::strerror(err);
}

std::string parentFolder(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
} // namespace

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& out)
{
    return readWhole(path, out);
}

bool readFileText(const std::string& path, std::string& out)
{
    return readWhole(path, out);
}

namespace {
// Writes every byte and syncs; 0 or the errno of the failure.
int writeAllAndSync(int fd, const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const char*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::string temporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return temporaryPrefix(path) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

// Renames the written temporary tmp (open as fd) over path while fd still holds its lock, so that no
// clearing takes it for a leftover before it has its name, then closes fd; the fsync before has reported
// every write error the close could. A temporary that cannot be renamed goes.
bool renameAndClose(int fd, const std::string& tmp, const std::string& path, std::string* errorOut)
{
    const int renamed = ::rename(tmp.c_str(), path.c_str());
    const int err = errno;
    if (renamed != 0) ::unlink(tmp.c_str());
    ::close(fd);
    if (renamed != 0) setError(errorOut, "cannot replace " + path, err);
    return renamed == 0;
}

// The data goes into an unnamed file first, so a process killed while writing leaves nothing behind; only
// the moment between naming it and the rename can leave a temporary (removeStaleTemporaryFiles).
// Returns 1 on success, 0 on a failure (errorOut set), -1 when the file system has no unnamed files.
int writeThroughUnnamedFile(const std::string& path, const void* bytes, std::size_t size,
                            std::string* errorOut, unsigned mode)
{
    int fd = ::open(parentFolder(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        const int err = errno;
        if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) return -1;
        setError(errorOut, "cannot create a file beside " + path, err);
        return 0;
    }
    if (const int err = writeAllAndSync(fd, bytes, size); err != 0) {
        ::close(fd);
        setError(errorOut, "cannot write a temporary file for " + path, err);
        return 0;
    }
    // Locked before it has a name and until it is renamed: another process's clearing never takes it for
    // a leftover. Where the file system does not lock, it is named all the same.
    takeLock(fd, path);
    const std::string tmp = linkUnnamedFile(fd, [&] { return temporaryName(path); });
    if (tmp.empty()) {
        ::close(fd);
        return -1; // no /proc: write again through a named temporary
    }
    return renameAndClose(fd, tmp, path, errorOut) ? 1 : 0;
}

bool writeThroughNamedFile(const std::string& path, const void* bytes, std::size_t size,
                           std::string* errorOut, unsigned mode)
{
    std::string tmp;
    int fd = -1;
    // Held in use from its making to its rename. Another process's clearing may take it between its making
    // and its locking: that clearing removes it, and another name is made; so is one for a name already
    // taken (process ids repeat across namespaces). Where the file system does not lock, it is used all
    // the same.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = temporaryName(path);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            setError(errorOut, "cannot create " + tmp, errno);
            return false;
        }
        const LockOutcome lock = lockWhileNamed(fd, tmp);
        if (lock != LockOutcome::Taken && lock != LockOutcome::NotSupported) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        setError(errorOut, "cannot create " + tmp, EAGAIN);
        return false;
    }
    if (const int err = writeAllAndSync(fd, bytes, size); err != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        setError(errorOut, "cannot write " + tmp, err);
        return false;
    }
    return renameAndClose(fd, tmp, path, errorOut);
}

} // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, std::string* errorOut,
                         unsigned mode)
{
    const int unnamed = writeThroughUnnamedFile(path, bytes, size, errorOut, mode);
    if (unnamed == 0) return false;
    if (unnamed < 0 && !writeThroughNamedFile(path, bytes, size, errorOut, mode)) return false;
    // Make the rename itself durable; a failure here does not undo the (already visible) write.
    int dfd = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string temporaryPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = path.size();
    if (end - nameStart > kFileNameMax - kTemporaryTailMax) {
        end = nameStart + kFileNameMax - kTemporaryTailMax;
        // Back to the start of a UTF-8 sequence (at most three continuation bytes).
        for (int i = 0; i < 3 && end > nameStart && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80;
             ++i)
            --end;
    }
    return path.substr(0, end) + kTemporarySuffix;
}

int removeStaleTemporaryFiles(const std::string& path)
{
    // The name as its temporaries spell it: a long one is cut short there.
    const std::string prefix = temporaryPrefix(path);
    const std::string cut = prefix.substr(0, prefix.size() - std::string_view(kTemporarySuffix).size());
    const std::size_t slash = cut.rfind('/');
    const std::string fileName = slash == std::string::npos ? cut : cut.substr(slash + 1);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parentFolder(path), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!isTemporaryFileNameOf(it->path().filename().string(), fileName)) continue;
        if (removeIfUnused(it->path().string(), false)) ++removed;
    }
    return removed;
}

int removeStaleTemporaryFilesIn(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryFileName(it->path().filename().string())) continue;
        if (removeIfUnused(it->path().string(), false)) ++removed;
    }
    return removed;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* errorOut,
                         unsigned mode)
{
    return writeFileAtomically(path, bytes.data(), bytes.size(), errorOut, mode);
}

bool fileExists(const std::string& path)
{
    struct stat st
    {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool directoryExists(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectories(const std::string& path, std::string* errorOut)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (directoryExists(path)) return true;
    if (errorOut) *errorOut = ec ? ec.message() : std::string("not a folder");
    return false;
}

bool removeItem(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !fileExists(path);
}

} // namespace foundation
