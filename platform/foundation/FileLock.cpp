/*
 * Takes exclusive flock locks without blocking and turns the kernel's answer into a LockOutcome.
 * tryTake opens the path, lockWhileNamed locks the descriptor through takeLock and then checks
 * that the path still leads to it; only after that does a FileLock own the descriptor. The reason
 * for a refusal travels in errno between these functions, so each saves it before a call that
 * could change it.
 */
#include "platform/foundation/FileLock.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

// Says once per folder that its file system does not lock there.
void noteRefused(const std::string& path, int err)
{
    static std::mutex mutex;
    // Never destroyed, so a refusal met while static objects are being torn down can still be
    // looked up here.
    static auto* noted = new std::set<std::string>;
    const std::string folder = deletingLastPathComponent(path);
    {
        // The guard covers only the set. Logging comes after it, so a log sink that itself meets a
        // refusal does not deadlock here.
        const std::lock_guard<std::mutex> guard(mutex);
        if (!noted->insert(folder).second) return;
    }
    logMessage("The file system of %s does not lock there (%s): going on without locks there",
               escapedForLog(folder).c_str(), std::strerror(err));
}

} // namespace

// The source keeps its outcome but loses the descriptor: after a move, ask held() and not
// outcome().
FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_outcome(other.m_outcome), m_refusal(other.m_refusal)
{}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this test a self-move would release the very lock it is meant to keep.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_outcome = other.m_outcome;
        m_refusal = other.m_refusal;
    }
    return *this;
}

void FileLock::release()
{
    // The member is -1 before the close, so a second release, or the destructor after one, closes
    // nothing.
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}

LockOutcome takeLock(int fd, const std::string& path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockOutcome::Taken;
    // Saved before noteRefused, whose logging may change errno, and put back for the caller.
    const int err = errno;
    // EACCES too: the SMB client answers so for a lock another holds, and POSIX lets a held lock answer
    // either way. Taking that for "no locks here" would let two programs share what they hold.
    if (err == EWOULDBLOCK || err == EACCES) return LockOutcome::HeldByAnother;
    noteRefused(path, err);
    errno = err;
    return LockOutcome::NotSupported;
}

LockOutcome lockWhileNamed(int fd, const std::string& path)
{
    const LockOutcome outcome = takeLock(fd, path);
    if (outcome != LockOutcome::Taken) return outcome;
    struct stat opened
    {};
    struct stat named
    {};
    // Compared only after locking: checked earlier, the entry could still be replaced before the
    // lock was taken. Inode numbers are unique only within a device, so both must match; lstat
    // keeps a link now at the path from passing for the file it points to.
    const bool same = ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (same) return LockOutcome::Taken;
    ::flock(fd, LOCK_UN);
    errno = ENOENT;
    return LockOutcome::Missing;
}

int openToLock(const std::string& path, int flags)
{
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags;
    const int fd = ::open(path.c_str(), O_RDWR | common, 0644);
    // Only errors that reading may avoid lead to a second try: a folder, for instance, answers
    // EISDIR to O_RDWR. Others, such as ENOENT or the ELOOP of a link, are final.
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR && errno != ETXTBSY)) return fd;
    return ::open(path.c_str(), O_RDONLY | common, 0644);
}

FileLock FileLock::tryTake(const std::string& path, bool create)
{
    const int fd = openToLock(path, create ? O_CREAT : 0);
    if (fd < 0) return FileLock(LockOutcome::Missing, errno);
    const LockOutcome outcome = lockWhileNamed(fd, path);
    if (outcome == LockOutcome::Taken) return FileLock(fd);
    // Read before the close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    return FileLock(outcome, err);
}

} // namespace foundation
