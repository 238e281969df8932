/*
 * Each Bytes call adds to the end of v, numbers low byte first, and returns the same object, so a
 * layout reads as one chain. pcm16 makes a chunk body, fmtChunk and chunk put headers before
 * bodies, riff adds the outer header, and writeFile puts the result on disk. The builders check no
 * values, so a test can state false sizes and formats as easily as true ones.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Builds WAV files byte by byte for the tests, so each case states exactly what is on disk.
namespace wavtest {

struct Bytes
{
    std::vector<std::uint8_t> v;

    // Copies exactly four characters without the terminator, so a shorter id needs its space
    // spelled out, as in "fmt ".
    Bytes& tag(const char* t)
    {
        v.insert(v.end(), t, t + 4);
        return *this;
    }
    Bytes& u32(std::uint32_t x)
    {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
        return *this;
    }
    Bytes& u16(std::uint16_t x)
    {
        v.push_back(static_cast<std::uint8_t>(x));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
        return *this;
    }
    Bytes& i16(std::int16_t x) { return u16(static_cast<std::uint16_t>(x)); }
    Bytes& raw(std::size_t n, std::uint8_t fill = 0)
    {
        v.insert(v.end(), n, fill);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        v.insert(v.end(), other.v.begin(), other.v.end());
        return *this;
    }
};

inline Bytes fmtChunk(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Bits are rounded up to whole bytes: 24-bit stereo gives 2 * 3 = 6.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    Bytes b;
    b.tag("fmt ").u32(16).u16(format).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
    return b;
}

inline Bytes chunk(const char* id, const Bytes& body, std::uint32_t claimedSize)
{
    Bytes b;
    b.tag(id).u32(claimedSize).append(body);
    // RIFF chunks start on even offsets, so an odd body gets a pad byte that its size does not
    // count. A false claim gets none, which leaves exactly the given bytes.
    if (claimedSize == body.v.size() && (claimedSize & 1)) b.raw(1);
    return b;
}

inline Bytes chunk(const char* id, const Bytes& body)
{
    return chunk(id, body, static_cast<std::uint32_t>(body.v.size()));
}

// RIFF/WAVE around the given chunks; the RIFF size is right unless one is given.
inline Bytes riff(const Bytes& chunks, long riffSize = -1)
{
    Bytes b;
    // The size leaves out the first eight bytes, so a file without chunks says 4.
    b.tag("RIFF").u32(riffSize < 0 ? static_cast<std::uint32_t>(4 + chunks.v.size())
                                   : static_cast<std::uint32_t>(riffSize));
    b.tag("WAVE").append(chunks);
    return b;
}

inline Bytes pcm16(const std::vector<std::int16_t>& samples)
{
    Bytes b;
    for (std::int16_t s : samples) b.i16(s);
    return b;
}

inline void writeFile(const std::string& path, const Bytes& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(b.v.data(), 1, b.v.size(), f);
    std::fclose(f);
}

inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

inline std::string tempPath(const std::string& name)
{
    const char* root = std::getenv("DRUMVALE_ROOT");
    return std::string(root != nullptr ? root : "/tmp") + "/" + name;
}

} // namespace wavtest
