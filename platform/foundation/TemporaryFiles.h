#pragma once
// The temporaries the program writes, and clearing those no process uses any more. A temporary is in use
// while a process holds an exclusive flock on it (on the file, or on the folder itself, FileLock.h); the
// kernel lets go of the lock when that process ends, however it ends, so a temporary of a killed process
// is never taken for one in use, and one in use is never taken for a leftover, whichever process-id
// namespace its process runs in. The process id in a temporary's name only keeps names apart: it tells
// nothing about its use. Clearing takes each entry's lock without waiting and removes the entry only while
// it holds it, and only entries of the exact forms below: whoever calls it passes only folders the program
// owns. On a file system that does not lock an entry (a folder on NFS or SMB; anything where the server
// has no lock service) the entry is still made and used, unlocked, and clearing leaves it alone: it cannot
// tell whether another process uses it. Any thread.
#include "platform/foundation/FileLock.h"

#include <functional>
#include <string>
#include <string_view>

namespace foundation {

// The file form: "<name>.tmp-<digits>-<digits>" or "<name>.tmp-<digits>-r<digits>", <name> not empty,
// nothing after the last digit (what writeFileAtomically and ReplacementFile name their temporaries).
bool isTemporaryFileName(std::string_view name);
// The same, for the temporaries of the file called fileName only.
bool isTemporaryFileNameOf(std::string_view name, std::string_view fileName);
// The same, in the copies' form "<fileName>.tmp-<digits>-r<digits>" only (ReplacementFile's).
bool isReplacementFileNameOf(std::string_view name, std::string_view fileName);
// The folder form: prefix + "<digits>-" + six letters or digits (makeTemporaryFolderInUse's).
bool isTemporaryFolderName(std::string_view name, std::string_view prefix);

// Makes a fresh folder parent/prefix + six letters or digits and holds its lock until this process ends
// or releaseTemporaryFolder(path) is called once the folder is gone (where the file system does not lock
// folders, the folder is used without it). The path, or empty on a failure (errno set); a folder made
// and not used does not stay behind.
std::string makeTemporaryFolderInUse(const std::string& parent, const std::string& prefix);
void releaseTemporaryFolder(const std::string& path);

// Removes the entry at path (a folder with its contents) when it is a regular file or a folder (wantFolder)
// whose lock no process holds; the lock is held while it goes. True when it was removed.
bool removeIfUnused(const std::string& path, bool wantFolder);

// Removes the folders of folder named prefix + "<digits>-XXXXXX" that no process uses. Returns how many
// went.
int removeUnusedTemporaryFolders(const std::string& folder, std::string_view prefix);

// Gives the open unnamed file fd (made with O_TMPFILE) the first of makeName's names that is free: a name
// already taken (process ids repeat across namespaces) is passed by. The name, or empty (errno set) where
// it cannot be linked (no /proc, another failure).
std::string linkUnnamedFile(int fd, const std::function<std::string()>& makeName);

} // namespace foundation
