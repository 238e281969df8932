#pragma once
// Small file helpers shared by the readers and writers: whole-file reads, and writes that either fully
// replace a file or leave the old one untouched. All may be called from any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Reads the whole file into out (replaced only on success). False when it cannot be opened or read.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& out);
bool readFileText(const std::string& path, std::string& out);

// Writes bytes to an unnamed file in the same folder (or "<path>.tmp-<pid>-<n>" where the file system has
// none), fsyncs it, names it "<path>.tmp-<pid>-<n>", renames that over path and fsyncs the folder. On any
// failure the temporary is removed, the previous file stays as it was, and false is returned (errorOut,
// when given, says why). The temporary is held in use (locked, FileLock.h) from its making until it is
// renamed; a process killed meanwhile leaves at most a named temporary. mode: the new file's permissions
// (before the umask).
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size,
                         std::string* errorOut = nullptr, unsigned mode = 0644);
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* errorOut = nullptr,
                         unsigned mode = 0644);
// What the names of path's temporaries begin with: "<path>.tmp-". A file name too long to take the rest
// ("<pid>-<n>" or "<pid>-r<n>") within the file system's 255 bytes is cut short there (never inside a
// character), so a file of any name can be replaced; the process id and the counter keep each temporary
// unique.
std::string temporaryPrefix(const std::string& path);
// Removes the temporaries of path (the forms of isTemporaryFileNameOf, TemporaryFiles.h) that no writer
// holds in use any more. Only for a path in a folder the program owns: a file of that form beside a
// person's own files may well be theirs. Returns how many were removed.
int removeStaleTemporaryFiles(const std::string& path);
// The same for every file of folder (not its subfolders) of the form of isTemporaryFileName. Returns how
// many were removed.
int removeStaleTemporaryFilesIn(const std::string& folder);

bool fileExists(const std::string& path);      // anything at the path
bool directoryExists(const std::string& path); // a folder (or link to one) at the path
// Creates the folder and missing parents; true when it exists afterwards.
bool createDirectories(const std::string& path, std::string* errorOut = nullptr);
// Removes a file or a whole folder tree; true when nothing is left at the path.
bool removeItem(const std::string& path);

} // namespace foundation
