#pragma once
// Which process uses a file or folder: an exclusive flock, taken without waiting, that the kernel lets go
// of when its process ends, however it ends. It guards the data folder (one window or player at a time)
// and the temporaries (TemporaryFiles.h: clearing removes only what no process holds).
//
// File systems grant locks differently. The NFS client grants an exclusive lock only on a descriptor open
// for writing, and a folder can never be opened so (SMB likewise); a server without a lock service grants
// none. So a lock is taken on a descriptor open for writing wherever the entry can be opened so. A lock
// another process holds is answered EWOULDBLOCK, or EACCES (the SMB client; POSIX allows both); a lock
// refused for any other reason means "this file system does not lock here" (LockOutcome::NotSupported):
// the caller goes on without that lock. Such an entry is never taken for one another program uses, nor
// for a leftover to clear. The first refusal in each folder is logged with the folder and the reason.
// Any thread.
#include <string>

namespace foundation {

// What an attempt to take a lock came to.
enum class LockOutcome {
    Taken,         // this process holds it now
    HeldByAnother, // another process (or another descriptor) holds it: EWOULDBLOCK or EACCES
    NotSupported,  // the file system refused it otherwise (EBADF, ENOLCK, EOPNOTSUPP, EINVAL...)
    Missing,       // the path could not be opened, or no longer names what was opened
};

// An exclusive flock held for as long as the object lives (or until release).
class FileLock
{
public:
    FileLock() = default;
    // Holds the lock already taken on lockedFd (closed with the lock).
    explicit FileLock(int lockedFd) : m_fd(lockedFd), m_outcome(LockOutcome::Taken) {}
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    void release();
    // How taking it went (Missing for a lock never tried) and, when not taken, the errno of the refusal.
    LockOutcome outcome() const { return m_outcome; }
    int refusal() const { return m_refusal; }

    // Takes the lock of the file or folder at path (a link is not followed) without waiting: held() only
    // when Taken. A file is opened for writing where it can be, else (a file this user may only read, a
    // folder) for reading. create: makes a missing file (0644) first.
    static FileLock tryTake(const std::string& path, bool create = false);

private:
    FileLock(LockOutcome outcome, int refusal) : m_outcome(outcome), m_refusal(refusal) {}

    int m_fd = -1;
    LockOutcome m_outcome = LockOutcome::Missing;
    int m_refusal = 0;
};

// Takes fd's lock without waiting; path names what fd opened, for the log. fd stays open either way.
LockOutcome takeLock(int fd, const std::string& path);
// The same, Taken only while path still names what fd opened (another process's clearing may have taken
// the entry between its making and its locking: Missing then).
LockOutcome lockWhileNamed(int fd, const std::string& path);

// Opens the file at path (a link is not followed, nor waited on) to lock it: for writing where it can be,
// else for reading. flags: more open flags (O_CREAT makes a missing file 0644). The descriptor or -1.
int openToLock(const std::string& path, int flags = 0);

} // namespace foundation
