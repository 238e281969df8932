#pragma once
// The file side of a save into the user library, undoable until it is kept: files moved or renamed into
// place in one step each (a file replaced at the target is kept aside until then), and files written
// under a temporary name beside their target before they are renamed into place. Destroyed without
// keep(), everything goes back as it was. Main thread.
#include <filesystem>
#include <string>
#include <vector>

class DVFileMoves
{
public:
    DVFileMoves() = default;
    ~DVFileMoves() { rollback(); }
    DVFileMoves(const DVFileMoves&) = delete;
    DVFileMoves& operator=(const DVFileMoves&) = delete;

    // Moves from onto to, creating to's folders. A file at to is replaced only with `replace`; otherwise
    // the move fails. Logs and returns false on failure, leaving both files as they were.
    bool move(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);
    // A path beside target for writing the file before it goes into place.
    static std::filesystem::path temporaryPathFor(const std::filesystem::path& target);
    // Makes the folders of a target. Logs "failed creating directory %s" on failure.
    static bool createFoldersFor(const std::filesystem::path& target);

    // Keeps every change and drops the replaced files.
    void keep();
    // Undoes every change, the last first.
    void rollback();

private:
    struct Step
    {
        std::filesystem::path from, to, aside;          // aside: where a replaced file waits, empty when none
        std::vector<std::filesystem::path> madeFolders; // deepest first
    };
    std::vector<Step> m_steps;
};
