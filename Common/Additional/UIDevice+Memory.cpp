#include "Common/Additional/UIDevice+Memory.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"

#include <charconv>
#include <string>

namespace UIDeviceMemory {
namespace {

constexpr double kMegabyte = 1048576.0;
constexpr const char* kMeminfoPath = "/proc/meminfo";

// The value of "Key:   1234 kB" in bytes, or nullopt.
std::optional<double> fieldBytes(std::string_view text, std::string_view key)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        unsigned long long value = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc()) return std::nullopt;
        std::string_view unit(ptr, static_cast<std::size_t>(line.data() + line.size() - ptr));
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        const double scale = unit.substr(0, 2) == "kB" ? 1024.0 : 1.0;
        return static_cast<double>(value) * scale;
    }
    return std::nullopt;
}

std::optional<Figures> readFigures()
{
    std::string text;
    if (!foundation::readFileText(kMeminfoPath, text)) return std::nullopt;
    return parseMeminfo(text);
}

} // namespace

std::optional<Figures> parseMeminfo(std::string_view text)
{
    const auto total = fieldBytes(text, "MemTotal");
    const auto free = fieldBytes(text, "MemFree");
    if (!total || !free || *free > *total) return std::nullopt;
    return Figures{*free, *total - *free, *total};
}

double freeMemory()
{
    const auto f = readFigures();
    return f ? f->freeBytes / kMegabyte : kUnreadable;
}

double usedMemory()
{
    const auto f = readFigures();
    return f ? f->usedBytes / kMegabyte : kUnreadable;
}

double totalMemory()
{
    const auto f = readFigures();
    return f ? f->totalBytes / kMegabyte : kUnreadable;
}

double totalDeviceMemory()
{
    const auto f = readFigures();
    if (!f) {
        foundation::logMessage("getting user memory");
        return 0;
    }
    return f->totalBytes / 1000000.0;
}

} // namespace UIDeviceMemory
