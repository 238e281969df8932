#pragma once
// The kernel's memory statistics as text (the /proc/meminfo format). Tests point the reading at a file of
// their own to stand for a machine with more or less memory than the one they run on. Any thread.
#include <optional>
#include <string>

namespace foundation {

// The statistics text; nullopt when it cannot be read.
std::optional<std::string> readMemoryStatistics();

// Reads the statistics from `path` instead of /proc/meminfo; nullopt goes back to the kernel's. Set before
// the threads that ask start, or while none asks.
void setMemoryStatisticsPathOverride(std::optional<std::string> path);

} // namespace foundation
