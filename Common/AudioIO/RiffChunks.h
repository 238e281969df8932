#pragma once

#include <cstdint>
#include <cstring>

namespace foundation {
class File;
}

// The RIFF container under every WAV reader: the 12-byte file header and a walk over the chunks that
// never leaves the bounds the caller gives nor the bytes really in the file, whatever the sizes claim.

// Numbers of a RIFF file: little-endian, or big-endian in its "RIFX" form.
inline std::uint32_t riff32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
                           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24
                     : static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t riff16(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8));
}

struct RiffHeader
{
    std::uint8_t bytes[12] = {}; // "RIFF"/"RIFX", the size, the form type ("WAVE")
    bool bigEndian = false;      // "RIFX"
    std::uint32_t size = 0;      // as the file claims: the bytes after the size field

    bool isForm(const char* form) const { return std::memcmp(bytes + 8, form, 4) == 0; }
};

// Reads the header from offset 0. False when the file is shorter than 12 bytes or is neither RIFF nor
// RIFX (the header bytes read are kept all the same).
bool readRiffHeader(foundation::File& file, RiffHeader& header);

struct RiffChunk
{
    char id[4] = {};
    std::uint32_t size = 0;       // as the chunk header claims
    std::int64_t offset = 0;      // of the chunk header; the body follows 8 bytes later
    std::int64_t bodyPresent = 0; // bytes from the body's start to the end of the file

    bool is(const char* tag) const { return std::memcmp(id, tag, 4) == 0; }
    std::int64_t bodyOffset() const { return offset + 8; }
    // The body bytes the file really holds: the claimed size, cut at the end of the file.
    std::int64_t bodyBytes() const
    {
        return bodyPresent < size ? bodyPresent : static_cast<std::int64_t>(size);
    }
};

// Visits the chunks after the 12-byte header, in file order, while a chunk header starts before `end`
// and lies wholly inside the file. After next() the file stands at the chunk's body.
class RiffChunkWalker
{
public:
    RiffChunkWalker(foundation::File& file, std::int64_t fileSize, std::int64_t end, bool bigEndian)
        : m_file(file), m_fileSize(fileSize), m_end(end), m_bigEndian(bigEndian)
    {}

    // False at the end of the walk, or when a chunk header could not be read (failed()).
    bool next(RiffChunk& chunk);
    bool failed() const { return m_failed; }

private:
    foundation::File& m_file;
    std::int64_t m_fileSize;
    std::int64_t m_end;
    bool m_bigEndian;
    std::int64_t m_offset = 12;
    bool m_failed = false;
};
