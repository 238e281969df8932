/*
 * Turns the text of the kernel's memory statistics into free, used and total figures. Each query
 * reads the text afresh and parses it into byte counts; the megabyte getters then pick one figure
 * and convert it. No result is kept here, so two calls in a row may disagree. A failure travels up
 * as nullopt until a plain getter replaces it with kUnreadable, while totalDeviceMemory logs it
 * and answers 0.
 */
#include "Common/Additional/UIDevice+Memory.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/SystemMemory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace UIDeviceMemory {
namespace {

// The value of "Key:   1234 kB" in bytes, or nullopt (also when it does not fit 64 bits).
std::optional<std::uint64_t> fieldBytes(std::string_view text, std::string_view key)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The key must start the line and be followed directly by the colon, so "Cached" does not
        // match "SwapCached:". The length test comes first because it makes line[key.size()] a
        // valid index.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        // Fails when no digit follows the spaces or the number overflows 64 bits; later lines are
        // not tried.
        if (ec != std::errc()) return std::nullopt;
        std::string_view unit(ptr, static_cast<std::size_t>(line.data() + line.size() - ptr));
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        const std::uint64_t scale = unit.substr(0, 2) == "kB" ? 1024 : 1;
        // Tested by division before multiplying, because the product itself would wrap silently.
        if (value > std::numeric_limits<std::uint64_t>::max() / scale) return std::nullopt;
        return value * scale;
    }
    return std::nullopt;
}

std::optional<Figures> readFigures()
{
    const std::optional<std::string> text = foundation::readMemoryStatistics();
    if (!text) return std::nullopt;
    return parseMeminfo(*text);
}

template <typename Pick> std::optional<double> known(Pick pick)
{
    const auto f = readFigures();
    if (!f) return std::nullopt;
    return toMegabytes(pick(*f));
}

} // namespace

std::optional<Figures> parseMeminfo(std::string_view text)
{
    const auto total = fieldBytes(text, "MemTotal");
    const auto free = fieldBytes(text, "MemFree");
    // A free count above the total marks the text as unusable.
    if (!total || !free || *free > *total) return std::nullopt;
    std::uint64_t available = *free;
    if (const auto reported = fieldBytes(text, "MemAvailable")) {
        available = *reported;
    } else {
        // Kernels before 3.14 do not report it: the page cache and the reclaimable kernel caches are
        // given back on demand, except shared memory (tmpfs), which the cache figure includes.
        const auto field = [&](std::string_view key) { return fieldBytes(text, key).value_or(0); };
        // Absent fields count as 0. With MemFree 200, Buffers 50, Cached 300, SReclaimable 50 and
        // Shmem 100, the result is 200 + (400 - 100) = 500.
        const std::uint64_t cache = field("Buffers") + field("Cached") + field("SReclaimable");
        const std::uint64_t shared = field("Shmem");
        available += cache > shared ? cache - shared : 0;
    }
    // Without this cap the unsigned subtraction below could wrap to a huge used figure.
    available = std::min(available, *total);
    return Figures{available, *total - available, *total};
}

double toMegabytes(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / 1024 / 1024;
}

double toDeviceMegabytes(std::uint64_t bytes)
{
    return static_cast<double>(static_cast<float>(bytes) / 1000000.0f);
}

std::optional<double> freeMemoryIfKnown()
{
    return known([](const Figures& f) { return f.freeBytes; });
}

std::optional<double> usedMemoryIfKnown()
{
    return known([](const Figures& f) { return f.usedBytes; });
}

std::optional<double> totalMemoryIfKnown()
{
    return known([](const Figures& f) { return f.totalBytes; });
}

double freeMemory()
{
    return freeMemoryIfKnown().value_or(kUnreadable);
}

double usedMemory()
{
    return usedMemoryIfKnown().value_or(kUnreadable);
}

double totalMemory()
{
    return totalMemoryIfKnown().value_or(kUnreadable);
}

double totalDeviceMemory()
{
    // Cleared so that an older, unrelated error is not reported. If it is still 0 after the
    // failure, for example because the text was read but did not parse, EINVAL supplies the
    // message.
    errno = 0;
    const auto f = readFigures();
    if (!f) {
        const int error = errno != 0 ? errno : EINVAL;
        foundation::logMessage("getting user memory: %s", std::strerror(error));
        return 0;
    }
    return toDeviceMegabytes(f->totalBytes);
}

} // namespace UIDeviceMemory
