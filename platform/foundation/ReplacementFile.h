#pragma once
// Replacing an output file without ever damaging the one already there: the new file is written beside
// the target under a temporary name (see temporaryPathBeside), flushed to the disk and only then renamed
// over it. A failure, or a process killed half-way, leaves the old file as it was; the failure's text
// names the real cause ("No space left on device"). Any thread; one object per replacement.
#include "platform/foundation/FileLock.h"

#include <string>

namespace foundation {

// A fresh name beside path for a file that is to replace it: "<path>.tmp-<pid>-r<n>" (a long file name
// cut short, see temporaryPrefix), a form removeStaleTemporaryFiles (FileUtils.h) clears, in the program's
// own folders, once no writer holds it.
std::string temporaryPathBeside(const std::string& path);

class ReplacementFile
{
public:
    // Makes the temporary, empty, and holds it in use until commit or discard. When none can be made (the
    // folder refuses it, or every name tried was taken) temporaryPath() is empty and commit fails.
    explicit ReplacementFile(std::string target);
    ~ReplacementFile(); // discards an uncommitted temporary
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::string& target() const { return m_target; }
    // Where the new contents are to be written (by whatever writer the caller uses); empty when there is
    // nowhere.
    const std::string& temporaryPath() const { return m_temporary; }
    // Flushes the temporary to the disk, renames it over the target and makes the rename durable. On a
    // failure the temporary is removed, the target is untouched and errorOut (when given) says why.
    bool commit(std::string* errorOut = nullptr);
    // Removes the temporary; the target stays as it is.
    void discard();

private:
    std::string m_target;
    std::string m_temporary;
    FileLock m_lock;
    int m_failure = 0; // why no temporary was made
    bool m_done = false;
};

// Removes the copies beside path that replacements of path left ("<path>.tmp-<pid>-r<n>" exactly, the name
// cut short as temporaryPathBeside cuts it) and that no process holds in use any more: a copy onto
// another disk killed between naming its copy and the rename leaves one. Nothing else beside path is
// touched, so it may be called for a file in a folder of the user's. Returns how many were removed.
int removeStaleCopiesOf(const std::string& path);

// Copies the file at from into a temporary beside to and commits it: to is replaced whole or not at all.
bool replaceWithCopy(const std::string& from, const std::string& to, std::string* errorOut = nullptr);
// Moves the file at from to to: a rename on one file system, otherwise replaceWithCopy and the removal of
// from. On a failure to is untouched and from stays where it was.
bool moveReplacing(const std::string& from, const std::string& to, std::string* errorOut = nullptr);

} // namespace foundation
