// Feeds arbitrary bytes to the waveform cache reader: it may not crash, read out of bounds, allocate for
// more points than the bytes hold, or accept a file whose size does not match its point count.
#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/CacheStorage.h"
#include "fuzz/InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dvfuzz::InputFile file("fuzz-wcd");
    const std::string path = file.write(data, size);
    if (path.empty()) return 0;

    const CacheHeader header = CacheStorage::getHeader(path);
    if (header.pointCount != 0 && static_cast<std::uint64_t>(CacheStorage::kHeaderSize) +
                                          4 * static_cast<std::uint64_t>(header.pointCount) !=
                                      size)
        std::abort();

    CacheDataProvider cache;
    if (cache.loadFromCache(path)) {
        const int points = cache.getScaledPointsCount();
        if (points < 1 || points > CacheStorage::kMaxPoints) std::abort();
        const int length = cache.getSampleLength();
        for (int from : {0, length / 3, length - 1, length}) {
            cache.getMinValueFromRange(from, from + cache.getApproximationStep(), 0);
            cache.getMaxValueFromRange(from / 2, from, 0);
        }
    }
    // The header rewrite keeps the file's size.
    CacheStorage::updateHeaderInfo(path, 1.0f, 2.0f, 3.0f, 4.0f);
    if (size >= static_cast<std::size_t>(CacheStorage::kHeaderSize) &&
        static_cast<std::size_t>(lseek(file.fd(), 0, SEEK_END)) != size)
        std::abort();
    return 0;
}
