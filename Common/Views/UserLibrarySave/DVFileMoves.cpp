#include "Common/Views/UserLibrarySave/DVFileMoves.h"

#include "platform/foundation/Log.h"

#include <atomic>
#include <system_error>

namespace fs = std::filesystem;

fs::path DVFileMoves::temporaryPathFor(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    // A hidden name beside the target, so the rename into place stays on one file system.
    std::string name = ".";
    name.append(target.filename().string());
    name.append(".saving-");
    name.append(std::to_string(++counter));
    return target.parent_path() / name;
}

bool DVFileMoves::createFoldersFor(const fs::path& target)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec || !fs::is_directory(target.parent_path())) {
        foundation::logMessage("failed creating directory %s", target.parent_path().c_str());
        return false;
    }
    return true;
}

bool DVFileMoves::move(const fs::path& from, const fs::path& to, bool replace)
{
    std::error_code ec;
    Step step{from, to, {}, {}};
    // The folders this move makes go again with it.
    for (fs::path dir = to.parent_path(); !dir.empty() && !fs::exists(dir, ec) && dir != dir.parent_path();
         dir = dir.parent_path())
        step.madeFolders.push_back(dir);
    if (!createFoldersFor(to)) return false;
    if (fs::exists(fs::symlink_status(to, ec))) {
        if (!replace) {
            foundation::logMessage("failed moving sample %s: the target exists", from.c_str());
            return false;
        }
        // The replaced file waits beside the target so that a later failure can bring it back.
        step.aside = temporaryPathFor(to);
        fs::create_hard_link(to, step.aside, ec);
        if (ec) {
            foundation::logMessage("failed removing existing file %s", to.c_str());
            return false;
        }
    }
    // One rename: the target is never missing, and a failed move leaves both files.
    fs::rename(from, to, ec);
    if (ec) {
        if (!step.aside.empty()) fs::remove(step.aside, ec);
        foundation::logMessage("failed moving sample %s", from.c_str());
        return false;
    }
    m_steps.push_back(std::move(step));
    return true;
}

void DVFileMoves::keep()
{
    std::error_code ec;
    for (const Step& step : m_steps)
        if (!step.aside.empty()) fs::remove(step.aside, ec);
    m_steps.clear();
}

void DVFileMoves::rollback()
{
    std::error_code ec;
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        fs::rename(it->to, it->from, ec);
        if (ec) foundation::logMessage("failed moving back %s", it->to.c_str());
        if (!it->aside.empty()) fs::rename(it->aside, it->to, ec);
        for (const fs::path& dir : it->madeFolders) fs::remove(dir, ec); // only when empty
    }
    m_steps.clear();
}
