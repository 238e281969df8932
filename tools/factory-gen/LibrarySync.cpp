#include "tools/factory-gen/FactoryLibrary.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace factorygen {

namespace {

bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Copies beside the target and renames over it: another build syncing the same folder, or a program
// reading it, sees the old file or the new one, never a part.
bool replaceFile(const fs::path& from, const fs::path& to, std::string* error)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    std::string name(".");
    name.append(to.filename().string()).append(".sync-").append(std::to_string(getpid()));
    const fs::path temporary = to.parent_path() / name;
    if (!ec) fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, to, ec);
    if (ec) {
        fs::remove(temporary, ec);
        *error = "cannot write " + to.string();
        return false;
    }
    return true;
}

} // namespace

bool syncLibrary(const fs::path& from, const fs::path& to, std::string* error)
{
    std::set<fs::path> written;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = fs::relative(it->path(), from, ec);
        if (ec) break;
        written.insert(rel);
        if (!sameBytes(it->path(), to / rel) && !replaceFile(it->path(), to / rel, error)) return false;
    }
    if (ec) {
        *error = "cannot list " + from.string() + ": " + ec.message();
        return false;
    }
    // What an older generator left in the folders this one writes (the library, the feature pages) and
    // no longer makes.
    std::vector<fs::path> stale;
    for (auto top = fs::directory_iterator(from, ec); !ec && top != fs::directory_iterator();
         top.increment(ec)) {
        if (!top->is_directory()) continue;
        const fs::path folder = to / top->path().filename();
        std::error_code listing;
        for (auto it = fs::recursive_directory_iterator(folder, listing);
             !listing && it != fs::recursive_directory_iterator(); it.increment(listing))
            if (!it->is_directory() && written.count(fs::relative(it->path(), to, listing)) == 0)
                stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
    return true;
}

} // namespace factorygen
