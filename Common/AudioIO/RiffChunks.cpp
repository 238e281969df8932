/*
 * Checks the 12-byte RIFF or RIFX header, then steps through the chunks by their claimed sizes.
 * The header is read first because its byte order decides how the walker must decode each size.
 */
#include "Common/AudioIO/RiffChunks.h"

#include "platform/foundation/File.h"

#include <algorithm>

bool readRiffHeader(foundation::File& file, RiffHeader& header)
{
    header = RiffHeader();
    if (!file.seek(0) || !file.readExactly(header.bytes, sizeof header.bytes)) return false;
    if (std::memcmp(header.bytes, "RIFX", 4) == 0)
        header.bigEndian = true;
    else if (std::memcmp(header.bytes, "RIFF", 4) != 0)
        return false;
    header.size = riff32(header.bytes + 4, header.bigEndian);
    return true;
}

// Each call advances by the claimed size, not by the bytes present: a chunk at 12 claiming 5 bytes
// puts the next one at 12 + 8 + 5 + 1 = 26.
bool RiffChunkWalker::next(RiffChunk& chunk)
{
    if (m_failed || m_offset >= m_end || m_offset + 8 > m_fileSize) return false;
    std::uint8_t head[8];
    if (!m_file.seek(m_offset) || !m_file.readExactly(head, sizeof head)) {
        m_failed = true;
        return false;
    }
    std::memcpy(chunk.id, head, 4);
    chunk.size = riff32(head + 4, m_bigEndian);
    chunk.offset = m_offset;
    chunk.bodyPresent = std::max<std::int64_t>(0, m_fileSize - (m_offset + 8));
    // Bodies of odd size are followed by one pad byte.
    m_offset += 8 + static_cast<std::int64_t>(chunk.size) + (chunk.size & 1);
    return true;
}
