#include "platform/foundation/TemporaryFiles.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <system_error>

namespace foundation {

int removeTemporariesOfEndedProcesses(const std::string& folder, const std::string& prefix)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        const char* digits = name.c_str() + prefix.size();
        const auto [stop, rc] = std::from_chars(digits, name.c_str() + name.size(), pid);
        if (rc != std::errc() || stop == digits || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // still running, or not ours
        std::error_code removeError;
        if (std::filesystem::remove_all(it->path(), removeError) > 0) ++removed;
    }
    return removed;
}

} // namespace foundation
