#pragma once
// Memory figures of the machine, in MB of 1,048,576 bytes (totalDeviceMemory: in units of 1,000,000 bytes),
// read from the kernel's statistics (/proc/meminfo, foundation::readMemoryStatistics). The kernel's split
// maps onto the design's figures as: free = what a program can have without swapping, MemAvailable (the
// free pages plus the caches the kernel gives back on demand: on a desktop MemFree alone is a small part
// of that once the page cache has filled); used = the rest of MemTotal; total = MemTotal. Byte counts stay
// in 64 bits until the division. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace UIDeviceMemory {

// What freeMemory, usedMemory and totalMemory answer when the statistics cannot be read (2^63). Good for
// a status line only: code that decides on the figure asks the ...IfKnown forms.
inline constexpr double kUnreadable = 9.223372036854776e18;

double freeMemory();
double usedMemory();
double totalMemory();
// The user-usable memory; prints "getting user memory" and the system's error text on stderr and answers 0
// when it cannot be read.
double totalDeviceMemory();

// nullopt when the statistics cannot be read.
std::optional<double> freeMemoryIfKnown();
std::optional<double> usedMemoryIfKnown();
std::optional<double> totalMemoryIfKnown();

// The figures of one /proc/meminfo text, in bytes; nullopt when MemTotal or MemFree is missing or
// unreadable. Without MemAvailable (kernels before 3.14), free is MemFree + Buffers + Cached +
// SReclaimable - Shmem, at most MemTotal.
struct Figures
{
    std::uint64_t freeBytes = 0;
    std::uint64_t usedBytes = 0;
    std::uint64_t totalBytes = 0;
};
std::optional<Figures> parseMeminfo(std::string_view text);
// bytes ÷ 1024 ÷ 1024.
double toMegabytes(std::uint64_t bytes);
// bytes ÷ 1,000,000, computed in single precision as the device figure always was.
double toDeviceMegabytes(std::uint64_t bytes);

} // namespace UIDeviceMemory
