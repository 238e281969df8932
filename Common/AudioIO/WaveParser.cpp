/*
 * Walks the chunks of a wave file once, copies format, data position, sampler and instrument
 * fields into members, then judges from those members whether the audio can be imported. No sample
 * data is decoded here. Parsing starts by resetting the whole object, so one parser can be used
 * for several files in turn. The import check does no reading of its own and means something only
 * after a parse that returned true.
 */
#include "Common/AudioIO/WaveParser.h"

#include "Common/AudioIO/RiffChunks.h"
#include "platform/foundation/File.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;

} // namespace

bool WaveParser::parseChunks(const std::string& path)
{
    *this = WaveParser();
    foundation::File file(path, foundation::File::Mode::Read);
    return file && parseChunks(file);
}

// True means the walk finished, not that the file is usable: a file with no format or data chunk
// also gets through, so callers must look at the m_has flags or ask isImportable(). On false,
// fields filled before the failure stay set.
bool WaveParser::parseChunks(foundation::File& file)
{
    *this = WaveParser();
    const std::int64_t fileSize = file.size();
    if (fileSize < 0) return false;
    m_fileSize = static_cast<std::uint32_t>(std::min<std::int64_t>(fileSize, 0xFFFFFFFF));

    RiffHeader header;
    const bool riff = readRiffHeader(file, header);
    std::copy(std::begin(header.bytes), std::end(header.bytes), m_riffHeader);
    if (!riff) return false;
    m_hasRiffHeader = true;
    m_bigEndian = header.bigEndian;
    const bool bigEndian = m_bigEndian;
    const auto get32 = [bigEndian](const std::uint8_t* p) { return riff32(p, bigEndian); };
    const auto get16 = [bigEndian](const std::uint8_t* p) { return riff16(p, bigEndian); };

    // The walk is bounded both by the RIFF size and by the bytes really in the file.
    RiffChunkWalker walker(file, fileSize, static_cast<std::int64_t>(header.size) + 4, bigEndian);
    RiffChunk chunk;
    bool subformatPcm = true;
    while (walker.next(chunk)) {
        const std::uint32_t size = chunk.size;
        // The first chunk of each kind wins; later duplicates are skipped.
        if (chunk.is("fmt ") && !m_hasFmtChunk) {
            std::uint8_t body[40] = {};
            // Either the 40-byte extensible layout or just the 16 common bytes are read: a size of
            // 18 reads 16, and a size under 16 fails the whole parse.
            const std::size_t want = size >= 40 ? 40 : std::min<std::uint32_t>(size, 16);
            if (want < 16 || !file.readExactly(body, want)) return false;
            m_fmtChunkSize = size;
            m_fmt.format = get16(body);
            m_fmt.channels = get16(body + 2);
            m_fmt.sampleRate = get32(body + 4);
            m_fmt.bytesPerSecond = get32(body + 8);
            m_fmt.bytesPerFrame = get16(body + 12);
            m_fmt.bitsPerSample = get16(body + 14);
            // Bytes 24 and 25 begin the subformat identifier, which exists only in the 40-byte
            // form. An extensible header shorter than that therefore counts as not PCM.
            if (m_fmt.format == kWaveFormatExtensible)
                subformatPcm = want == 40 && get16(body + 24) == kWaveFormatPcm;
            m_hasFmtChunk = true;
        } else if (chunk.is("data") && !m_hasDataChunk) {
            m_hasDataChunk = true;
            m_dataBeforeFmt = !m_hasFmtChunk;
            m_dataChunkSize = size;
            m_dataOffset = static_cast<std::int32_t>(std::min<std::int64_t>(chunk.bodyOffset(), 0x7FFFFFFF));
            m_dataBytesPresent = static_cast<std::uint64_t>(chunk.bodyBytes());
            // Frames come from the bytes present, not the declared size: 1000 bytes of 16-bit
            // stereo give 8000 / 32 = 250. The zero check below avoids dividing by zero, and a
            // later format chunk does not recompute the count.
            const std::uint64_t bitsPerFrame =
                static_cast<std::uint64_t>(m_fmt.channels) * m_fmt.bitsPerSample;
            m_frameCount =
                bitsPerFrame == 0 ? 0 : static_cast<std::uint32_t>(m_dataBytesPresent * 8 / bitsPerFrame);
        } else if (chunk.is("smpl") && !m_hasSmplChunk) {
            std::uint8_t body[36 + 24] = {};
            const std::size_t want = std::min<std::size_t>(size, sizeof body);
            // A sampler chunk that is too short is ignored without failing the parse. Sizes from
            // 36 to 59 keep the nine header fields but no loop; from 60 on, only the first loop is
            // kept.
            if (want >= 36 && file.readExactly(body, want)) {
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
        } else if (chunk.is("inst") && !m_hasInstChunk) {
            std::uint8_t body[8];
            if (size >= 7 && file.readExactly(body, std::min<std::uint32_t>(size, 8))) {
                // A 7-byte chunk leaves the last byte unread, and the array has no initial values.
                if (size < 8) body[7] = 0;
                m_instChunkSize = size;
                m_hasInstChunk = true;
                m_inst = {static_cast<std::int8_t>(body[0]), static_cast<std::int8_t>(body[1]),
                          static_cast<std::int8_t>(body[2]), static_cast<std::int8_t>(body[3]),
                          static_cast<std::int8_t>(body[4]), static_cast<std::int8_t>(body[5]),
                          static_cast<std::int8_t>(body[6]), static_cast<std::int8_t>(body[7])};
            }
        }
    }
    // Zero matches neither format accepted by isImportable(), so such a file still parses but is
    // refused there.
    if (!subformatPcm) m_fmt.format = 0; // an extensible file whose samples are not integer PCM
    return true;
}

bool WaveParser::isImportable() const
{
    const bool pcm = m_fmt.format == kWaveFormatPcm || m_fmt.format == kWaveFormatExtensible;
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
