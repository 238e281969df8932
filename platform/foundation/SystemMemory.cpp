/*
 * Reads the whole statistics text afresh on each call, from the kernel's file or from an override
 * path kept behind a mutex.
 */
#include "platform/foundation/SystemMemory.h"

#include "platform/foundation/FileUtils.h"

#include <mutex>

namespace foundation {

namespace {

constexpr const char* kMeminfoPath = "/proc/meminfo";

std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}

std::optional<std::string>& overridePath()
{
    static std::optional<std::string> path;
    return path;
}

} // namespace

void setMemoryStatisticsPathOverride(std::optional<std::string> path)
{
    std::lock_guard lock(overrideMutex());
    overridePath() = std::move(path);
}

std::optional<std::string> readMemoryStatistics()
{
    std::string path;
    {
        // The lock covers only the copy of the path, so a slow read does not hold up a thread
        // setting the override.
        std::lock_guard lock(overrideMutex());
        path = overridePath().value_or(kMeminfoPath);
    }
    std::string text;
    if (!readFileText(path, text)) return std::nullopt;
    return text;
}

} // namespace foundation
