#include "platform/foundation/TemporaryFiles.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <sys/types.h>
#include <system_error>

namespace foundation {

std::optional<std::string_view> restAfterEndedProcess(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) return std::nullopt;
    const char* digits = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long pid = 0;
    const auto [stop, rc] = std::from_chars(digits, last, pid);
    if (rc != std::errc() || stop == digits || pid <= 0) return std::nullopt;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        return std::nullopt; // running, or not ours
    return std::string_view(stop, static_cast<std::size_t>(last - stop));
}

int removeTemporariesOfEndedProcesses(const std::string& folder, const std::string& prefix)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!restAfterEndedProcess(name, prefix)) continue;
        std::error_code removeError;
        if (std::filesystem::remove_all(it->path(), removeError) > 0) ++removed;
    }
    return removed;
}

} // namespace foundation
