/*
 * Turns a cache header and its point pairs into a fixed byte layout and back. Header values go one
 * by one through encode and decode, so neither struct padding nor the machine's byte order reaches
 * the file. getHeader checks size and limits and reports a bad file as one with 0 points; loadData
 * also demands the right magic and version. loadData cannot see how large the caller's arrays are,
 * so the caller reads the header first and sizes them by its point count.
 */
#include "Common/Core/Waveform/CacheStorage.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

using HeaderBytes = std::array<unsigned char, CacheStorage::kHeaderSize>;

// Lowest byte first: 44,100 (0xAC44) is stored as 44 AC 00 00.
void put32(HeaderBytes& b, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const HeaderBytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Widened before the shift: a byte promotes to signed int, where a value of 0x80 or more
    // shifted by 24 would not fit.
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

void putFloat(HeaderBytes& b, std::size_t at, float f)
{
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

float getFloat(const HeaderBytes& b, std::size_t at)
{
    const std::uint32_t v = get32(b, at);
    float f = 0;
    std::memcpy(&f, &v, 4);
    return f;
}

HeaderBytes encode(const CacheHeader& h)
{
    // Zeroed first, so that the pad byte at 15, which nothing below sets, has a fixed value.
    HeaderBytes b{};
    std::memcpy(b.data(), h.magic, sizeof h.magic);
    put32(b, 16, static_cast<std::uint32_t>(h.version));
    put32(b, 20, static_cast<std::uint32_t>(h.sampleLength));
    put32(b, 24, static_cast<std::uint32_t>(h.pointCount));
    putFloat(b, 28, h.editStart);
    putFloat(b, 32, h.editDuration);
    putFloat(b, 36, h.visibleDuration);
    putFloat(b, 40, h.viewOffset);
    return b;
}

CacheHeader decode(const HeaderBytes& b)
{
    CacheHeader h;
    std::memcpy(h.magic, b.data(), sizeof h.magic);
    h.version = static_cast<std::int32_t>(get32(b, 16));
    h.sampleLength = static_cast<std::int32_t>(get32(b, 20));
    h.pointCount = static_cast<std::int32_t>(get32(b, 24));
    h.editStart = getFloat(b, 28);
    h.editDuration = getFloat(b, 32);
    h.visibleDuration = getFloat(b, 36);
    h.viewOffset = getFloat(b, 40);
    return h;
}

} // namespace

bool CacheStorage::hasValidMagic(const CacheHeader& header)
{
    // Compared up to the NUL: the 14 letters and the terminator right after them.
    return std::memcmp(header.magic, kMagic, 14) == 0 && header.magic[14] == '\0';
}

bool CacheStorage::saveData(const std::string& path, const std::int16_t* minima, const std::int16_t* maxima,
                            std::int32_t sampleLength, std::int32_t pointCount)
{
    CacheHeader h;
    // The 14 letters and the NUL that hasValidMagic looks for.
    std::memcpy(h.magic, kMagic, 15);
    h.version = kVersion;
    h.sampleLength = sampleLength;
    h.pointCount = pointCount;
    h.editStart = 0;
    h.editDuration = 10.0f;
    h.visibleDuration = 10.0f;
    h.viewOffset = 0;
    const HeaderBytes header = encode(h);
    std::vector<unsigned char> bytes(header.begin(), header.end());
    for (std::int32_t i = 0; i < pointCount; ++i) {
        for (const std::int16_t v : {minima[i], maxima[i]}) {
            // Unsigned, so the shift brings in no sign bits: -2 becomes 0xFFFE and is stored as FE
            // FF.
            const auto u = static_cast<std::uint16_t>(v);
            bytes.push_back(static_cast<unsigned char>(u & 0xff));
            bytes.push_back(static_cast<unsigned char>(u >> 8));
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

CacheHeader CacheStorage::getHeader(const std::string& path)
{
    CacheHeader h;
    std::ifstream in(path, std::ios::binary);
    if (!in) return h;
    HeaderBytes b{};
    // A file shorter than a header also gives the defaults, whose point count is 0.
    if (!in.read(reinterpret_cast<char*>(b.data()), kHeaderSize)) return h;
    h = decode(b);
    std::error_code ec;
    // The overload with an error code does not throw; a failure is treated below like a wrong
    // size.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // In 64 bits: a crafted count must not wrap round to the size of a short file.
    const std::int64_t expected = kHeaderSize + 4 * static_cast<std::int64_t>(h.pointCount);
    if (ec || h.pointCount < 1 || h.pointCount > kMaxPoints || h.sampleLength <= 0 ||
        static_cast<std::int64_t>(size) != expected)
        h.pointCount = 0;
    return h;
}

bool CacheStorage::loadData(const std::string& path, std::int16_t* minima, std::int16_t* maxima)
{
    const CacheHeader h = getHeader(path);
    if (!hasValidMagic(h) || h.version != kVersion) return false;
    std::ifstream in(path, std::ios::binary);
    in.seekg(kHeaderSize);
    // With a count of 0 this is empty and the result is still true, so success alone does not mean
    // there are points; loadFromCache checks the count beforehand.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(h.pointCount) * 4);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return bytes.empty();
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.pointCount); ++i) {
        const unsigned char* p = &bytes[i * 4];
        // Through 16 unsigned bits, so that FE FF comes back as -2 and not as 65,534.
        minima[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        maxima[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | (p[3] << 8)));
    }
    return true;
}

bool CacheStorage::updateHeaderInfo(const std::string& path, float editStart, float editDuration,
                                    float visibleDuration, float viewOffset)
{
    CacheHeader h = getHeader(path);
    // Opening for both reading and writing neither creates a missing file nor truncates an
    // existing one, so the points behind the header stay.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) return false;
    h.editStart = editStart;
    h.editDuration = editDuration;
    h.visibleDuration = visibleDuration;
    h.viewOffset = viewOffset;
    const HeaderBytes b = encode(h);
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(b.data()), kHeaderSize);
    return static_cast<bool>(file);
}
