/* Locks answered as a file system that grants them differently answers them, for the tests that run the
   program on one: a library preloaded (LD_PRELOAD) in front of flock and fcntl, told how by the variable
   DV_LOCK_REFUSAL:
     EBADF   an exclusive flock, or an fcntl write lock, on a descriptor not open for writing (a folder, a
             file opened for reading) answers EBADF, as the NFS client (and SMB) answer it;
     ENOLCK  every flock answers ENOLCK, as on a server without a lock service. fcntl's locks pass as they
             are: the content database takes its own, and that is not what these tests are about;
     EACCES  an flock another descriptor holds answers EACCES instead of EWOULDBLOCK, as the SMB client
             answers it.
   Anything else, or the variable unset, passes every call through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

enum { kPass, kLikeNfs, kNoLockService, kLikeSmb };

static int mode(void)
{
    static int chosen = -1;
    if (chosen < 0) {
        const char* how = getenv("DV_LOCK_REFUSAL");
        chosen = how == NULL                   ? kPass
                 : strcmp(how, "EBADF") == 0  ? kLikeNfs
                 : strcmp(how, "ENOLCK") == 0 ? kNoLockService
                 : strcmp(how, "EACCES") == 0 ? kLikeSmb
                                              : kPass;
    }
    return chosen;
}

typedef int (*FcntlCall)(int, int, ...);

static FcntlCall realFcntl(const char* name)
{
    return (FcntlCall)dlsym(RTLD_NEXT, name);
}

static int openForWriting(int fd)
{
    static FcntlCall getFlags;
    if (getFlags == NULL) getFlags = realFcntl("fcntl");
    const int flags = getFlags(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int flock(int fd, int operation)
{
    static int (*real)(int, int);
    if (real == NULL) real = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    if (mode() == kNoLockService && (operation & (LOCK_EX | LOCK_SH)) != 0) {
        errno = ENOLCK;
        return -1;
    }
    if (mode() == kLikeNfs && (operation & LOCK_EX) != 0 && !openForWriting(fd)) {
        errno = EBADF;
        return -1;
    }
    const int rc = real(fd, operation);
    if (rc != 0 && errno == EWOULDBLOCK && mode() == kLikeSmb) errno = EACCES;
    return rc;
}

static int isWriteLock(int command, void* argument)
{
    const int setsLock = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
    return setsLock && argument != NULL && ((struct flock*)argument)->l_type == F_WRLCK;
}

#define DV_FCNTL(name)                                                                                     \
    int name(int fd, int command, ...)                                                                     \
    {                                                                                                      \
        static FcntlCall real;                                                                             \
        if (real == NULL) real = realFcntl(#name);                                                         \
        va_list arguments;                                                                                 \
        va_start(arguments, command);                                                                      \
        void* argument = va_arg(arguments, void*);                                                         \
        va_end(arguments);                                                                                 \
        if (mode() == kLikeNfs && isWriteLock(command, argument) && !openForWriting(fd)) {                 \
            errno = EBADF;                                                                                 \
            return -1;                                                                                     \
        }                                                                                                  \
        return real(fd, command, argument);                                                                \
    }
DV_FCNTL(fcntl)
DV_FCNTL(fcntl64)
#undef DV_FCNTL
