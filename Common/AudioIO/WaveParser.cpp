#include "Common/AudioIO/WaveParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t be32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool WaveParser::parseChunks(const std::string& path)
{
    *this = WaveParser();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    std::FILE* f = file.get();
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const std::int64_t fileSize = ftello(f);
    if (fileSize < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;
    m_fileSize = static_cast<std::uint32_t>(std::min<std::int64_t>(fileSize, 0xFFFFFFFF));

    if (std::fread(m_riffHeader, 1, 12, f) != 12) return false;
    // "RIFX" is the same layout with every number big-endian.
    if (std::memcmp(m_riffHeader, "RIFX", 4) == 0)
        m_bigEndian = true;
    else if (std::memcmp(m_riffHeader, "RIFF", 4) != 0)
        return false;
    m_hasRiffHeader = true;
    const bool bigEndian = m_bigEndian;
    const auto get32 = [bigEndian](const std::uint8_t* p) { return bigEndian ? be32(p) : le32(p); };
    const auto get16 = [bigEndian](const std::uint8_t* p) {
        return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8));
    };

    // The walk is bounded both by the RIFF size and by the bytes really in the file.
    std::int64_t remaining = static_cast<std::int64_t>(get32(m_riffHeader + 4)) - 8;
    std::int64_t offset = 12;
    bool subformatPcm = true;
    while (remaining > 0 && offset + 8 <= fileSize) {
        std::uint8_t head[8];
        if (fseeko(f, offset, SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8) break;
        const std::uint32_t size = get32(head + 4);
        const std::int64_t bodyPresent = std::max<std::int64_t>(0, fileSize - (offset + 8));
        if (std::memcmp(head, "fmt ", 4) == 0 && !m_hasFmtChunk) {
            std::uint8_t body[40] = {};
            const std::size_t want = size >= 40 ? 40 : std::min<std::uint32_t>(size, 16);
            if (want < 16 || std::fread(body, 1, want, f) != want) return false;
            m_fmtChunkSize = size;
            m_fmt.format = get16(body);
            m_fmt.channels = get16(body + 2);
            m_fmt.sampleRate = get32(body + 4);
            m_fmt.bytesPerSecond = get32(body + 8);
            m_fmt.bytesPerFrame = get16(body + 12);
            m_fmt.bitsPerSample = get16(body + 14);
            if (m_fmt.format == kFormatExtensible)
                subformatPcm = want == 40 && get16(body + 24) == kFormatPcm;
            m_hasFmtChunk = true;
        } else if (std::memcmp(head, "data", 4) == 0 && !m_hasDataChunk) {
            m_hasDataChunk = true;
            m_dataBeforeFmt = !m_hasFmtChunk;
            m_dataChunkSize = size;
            m_dataOffset = static_cast<std::int32_t>(std::min<std::int64_t>(offset + 8, 0x7FFFFFFF));
            m_dataBytesPresent = static_cast<std::uint64_t>(std::min<std::int64_t>(size, bodyPresent));
            const std::uint64_t bitsPerFrame =
                static_cast<std::uint64_t>(m_fmt.channels) * m_fmt.bitsPerSample;
            m_frameCount =
                bitsPerFrame == 0 ? 0 : static_cast<std::uint32_t>(m_dataBytesPresent * 8 / bitsPerFrame);
        } else if (std::memcmp(head, "smpl", 4) == 0 && !m_hasSmplChunk) {
            std::uint8_t body[36 + 24] = {};
            const std::size_t want = std::min<std::size_t>(size, sizeof body);
            if (want >= 36 && std::fread(body, 1, want, f) == want) {
                m_smplChunkSize = size;
                m_hasSmplChunk = true;
                std::uint32_t* fields[] = {
                    &m_smpl.manufacturer,  &m_smpl.product,           &m_smpl.samplePeriod,
                    &m_smpl.midiUnityNote, &m_smpl.midiPitchFraction, &m_smpl.smpteFormat,
                    &m_smpl.smpteOffset,   &m_smpl.numSampleLoops,    &m_smpl.samplerData};
                for (std::size_t i = 0; i < 9; ++i) *fields[i] = get32(body + 4 * i);
                if (m_smpl.numSampleLoops != 0 && want >= 60) {
                    m_hasSampleLoop = true;
                    m_loop = {get32(body + 36), get32(body + 40), get32(body + 44),
                              get32(body + 48), get32(body + 52), get32(body + 56)};
                }
            }
        } else if (std::memcmp(head, "inst", 4) == 0 && !m_hasInstChunk) {
            std::uint8_t body[8];
            if (size >= 7 && std::fread(body, 1, std::min<std::uint32_t>(size, 8), f) ==
                                 std::min<std::uint32_t>(size, 8)) {
                if (size < 8) body[7] = 0;
                m_instChunkSize = size;
                m_hasInstChunk = true;
                m_inst = {static_cast<std::int8_t>(body[0]), static_cast<std::int8_t>(body[1]),
                          static_cast<std::int8_t>(body[2]), static_cast<std::int8_t>(body[3]),
                          static_cast<std::int8_t>(body[4]), static_cast<std::int8_t>(body[5]),
                          static_cast<std::int8_t>(body[6]), static_cast<std::int8_t>(body[7])};
            }
        }
        const std::int64_t length = 8 + static_cast<std::int64_t>(size) + (size & 1);
        offset += length;
        remaining -= length;
    }
    if (!subformatPcm) m_fmt.format = 0; // an extensible file whose samples are not integer PCM
    return true;
}

bool WaveParser::isImportable() const
{
    const bool pcm = m_fmt.format == kFormatPcm || m_fmt.format == kFormatExtensible;
    // A "data" chunk before its "fmt " chunk has nothing to be judged by. Big-endian files are read by
    // the sample reader but not taken into the library as they are: the disk streams read little-endian.
    return !m_dataBeforeFmt && !m_bigEndian && m_hasRiffHeader && m_hasFmtChunk && m_hasDataChunk && pcm &&
           m_fmt.bitsPerSample == 16 && m_fmt.sampleRate == 44100 && m_fmt.channels >= 1 &&
           m_fmt.channels <= 2 && m_fmt.bytesPerFrame == m_fmt.channels * 2;
}

bool WaveParser::openWavFile(const std::string& path)
{
    if (!parseChunks(path)) return false;
    return isImportable();
}
