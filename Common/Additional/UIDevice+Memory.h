#pragma once
// Memory figures of the machine, in MB of 1,048,576 bytes (totalDeviceMemory: in units of 1,000,000 bytes),
// read from /proc/meminfo. The kernel's split maps onto the design's figures as: free = MemFree;
// used = everything else of MemTotal (active, inactive and the kernel's own, non-pageable memory);
// total = MemTotal. Any thread.

#include <optional>
#include <string_view>

namespace UIDeviceMemory {

// What freeMemory, usedMemory and totalMemory answer when the statistics cannot be read (2^63).
inline constexpr double kUnreadable = 9.223372036854776e18;

double freeMemory();
double usedMemory();
double totalMemory();
// The user-usable memory; logs "getting user memory" and answers 0 when it cannot be read.
double totalDeviceMemory();

// The figures of one /proc/meminfo text, in bytes; nullopt when MemTotal or MemFree is missing.
struct Figures
{
    double freeBytes = 0;
    double usedBytes = 0;
    double totalBytes = 0;
};
std::optional<Figures> parseMeminfo(std::string_view text);

} // namespace UIDeviceMemory
