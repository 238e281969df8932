#include "platform/foundation/ReplacementFile.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

void setReplacementError(std::string* errorOut, const std::string& what, int err)
{
    if (errorOut) *errorOut = what + ": " + std::strerror(err);
}

std::string replacementFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes the descriptor on every path out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // 0 or the errno of a failed close.
    int close()
    {
        const int rc = ::close(std::exchange(m_fd, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// 0 or the errno of the failure.
int writeAll(int fd, const char* p, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Makes a rename in path's folder durable; a failure here does not undo the (already visible) rename.
void syncFolderOf(const std::string& path)
{
    Descriptor folder(::open(replacementFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

} // namespace

std::string temporaryPathBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return temporaryPrefix(path) + std::to_string(::getpid()) + "-r" + std::to_string(counter.fetch_add(1));
}

ReplacementFile::ReplacementFile(std::string target) : m_target(std::move(target))
{
    // Made and held in use at once (on a descriptor open for writing, which NFS needs to grant the lock),
    // so that no clearing of another process takes it while it is written. Should one take it between its
    // making and its locking, that clearing removes it and another name is made; so is one for a name
    // already taken (process ids repeat across namespaces). Where the file system does not lock, it is
    // used all the same.
    // Without a temporary of its own it names none: the writer then writes nothing (rather than into a
    // file another made), and commit fails with the reason.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = temporaryPathBeside(m_target);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            m_failure = errno;
            return;
        }
        switch (lockWhileNamed(fd, name)) {
        case LockOutcome::Taken:
            m_temporary = name;
            m_lock = FileLock(fd);
            return;
        case LockOutcome::NotSupported:
            m_temporary = name;
            ::close(fd);
            return;
        case LockOutcome::HeldByAnother:
        case LockOutcome::Missing:
            ::close(fd);
            break;
        }
    }
    m_failure = EEXIST;
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::discard()
{
    if (m_done) return;
    m_done = true;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_lock.release();
}

bool ReplacementFile::commit(std::string* errorOut)
{
    if (m_temporary.empty()) {
        setReplacementError(errorOut, "cannot make a temporary file beside " + m_target, m_failure);
        m_done = true;
        return false;
    }
    if (m_done) {
        setReplacementError(errorOut, "nothing to replace " + m_target + " with", ENOENT);
        return false;
    }
    Descriptor fd(::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC));
    int err = fd.get() < 0 ? errno : 0;
    if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
    if (err == 0) err = fd.close();
    if (err != 0) {
        setReplacementError(errorOut, "cannot write " + m_target, err);
        discard();
        return false;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        setReplacementError(errorOut, "cannot replace " + m_target, errno);
        discard();
        return false;
    }
    m_done = true;
    m_lock.release();
    syncFolderOf(m_target);
    return true;
}

bool replaceWithCopy(const std::string& from, const std::string& to, std::string* errorOut)
{
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        setReplacementError(errorOut, "cannot read " + from, errno);
        return false;
    }
    // The copy goes into an unnamed file of the target's folder where the file system has them, so a copy
    // killed half-way (a long one onto another disk) leaves nothing behind; it is named only once complete,
    // and locked before, so that no clearing takes it for a leftover in the moment before the rename.
    Descriptor fd(::open(replacementFolder(to).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    const bool unnamed = fd.get() >= 0;
    std::unique_ptr<ReplacementFile> out;
    if (unnamed) {
        takeLock(fd.get(), to);
    } else {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            setReplacementError(errorOut, "cannot write " + to, errno);
            return false;
        }
        out = std::make_unique<ReplacementFile>(to);
        if (out->temporaryPath().empty()) return out->commit(errorOut); // names why
        fd.reset(::open(out->temporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (fd.get() < 0) {
            setReplacementError(errorOut, "cannot write " + to, errno);
            return false;
        }
    }
    static constexpr std::size_t kChunk = 256 * 1024;
    const auto buffer = std::make_unique<char[]>(kChunk);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.get(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setReplacementError(errorOut, "cannot read " + from, errno);
            return false;
        }
        if (n == 0) break;
        if ((err = writeAll(fd.get(), buffer.get(), static_cast<std::size_t>(n))) != 0) break;
    }
    if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
    if (err != 0) {
        setReplacementError(errorOut, "cannot write " + to, err);
        return false;
    }
    if (!unnamed) {
        if ((err = fd.close()) != 0) {
            setReplacementError(errorOut, "cannot write " + to, err);
            return false;
        }
        return out->commit(errorOut);
    }
    const std::string named = linkUnnamedFile(fd.get(), [&] { return temporaryPathBeside(to); });
    if (named.empty()) {
        setReplacementError(errorOut, "cannot write " + to, errno);
        return false;
    }
    if (::rename(named.c_str(), to.c_str()) != 0) {
        setReplacementError(errorOut, "cannot replace " + to, errno);
        ::unlink(named.c_str());
        return false;
    }
    syncFolderOf(to);
    return true;
}

int removeStaleCopiesOf(const std::string& path)
{
    // The name as the copies spell it: a long one is cut short there.
    const std::string prefix = temporaryPrefix(path);
    const std::string cut = prefix.substr(0, prefix.size() - std::string_view(".tmp-").size());
    const std::string fileName = cut.substr(cut.rfind('/') + 1);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(replacementFolder(path), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!isReplacementFileNameOf(it->path().filename().string(), fileName)) continue;
        if (removeIfUnused(it->path().string(), false)) ++removed;
    }
    return removed;
}

bool moveReplacing(const std::string& from, const std::string& to, std::string* errorOut)
{
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        setReplacementError(errorOut, "cannot move " + from + " to " + to, errno);
        return false;
    }
    if (!replaceWithCopy(from, to, errorOut)) return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace foundation
