#include "Common/AudioIO/CWaveFile.h"

#include "Common/AudioIO/AudioHelper.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool seekTo(std::FILE* f, std::int64_t offset)
{
    return offset >= 0 && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t fileSizeOf(std::FILE* f)
{
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(f);
    return size < 0 ? -1 : static_cast<std::int64_t>(size);
}

// "fmt " format codes that carry integer PCM: plain PCM, and the extensible form whose sub-format
// GUID starts with the PCM code.
bool isRegularFile(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

CWaveFile::~CWaveFile()
{
    if (m_writeMode && m_file != nullptr) {
        if (m_truncateTarget != 0 && m_truncateTarget != m_frames) {
            m_frames = m_truncateTarget;
            m_needsTruncate = true;
        }
        if (!writeHeader())
            std::fprintf(stderr, "CWaveFile: cannot finalise the header of %s\n", m_path.c_str());
    }
    closeFile();
}

void CWaveFile::closeFile()
{
    if (m_file == nullptr) return;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_writeMode && !closed) std::fprintf(stderr, "CWaveFile: closing %s failed\n", m_path.c_str());
    if (m_needsTruncate && isRegularFile(m_path)) {
        const std::int64_t size =
            static_cast<std::int64_t>(m_dataOffset) + m_frames * static_cast<std::int64_t>(m_channels) * 2;
        if (::truncate(m_path.c_str(), static_cast<off_t>(size)) != 0)
            std::fprintf(stderr, "CWaveFile: cannot truncate %s\n", m_path.c_str());
        m_needsTruncate = false;
    }
    if (m_writeMode && m_frames == 0 && isRegularFile(m_path))
        std::remove(m_path.c_str()); // an empty recording leaves nothing
}

bool CWaveFile::writeHeader()
{
    tWaveHeader header{};
    // The size fields are 32-bit; a capture never approaches 4 GB (6.7 hours of stereo).
    AudioHelper::constructWavHeader(header, static_cast<std::uint16_t>(m_channels),
                                    static_cast<std::uint32_t>(m_frames), m_sampleRate);
    std::uint8_t bytes[tWaveHeader::kSize];
    header.toBytes(bytes);
    if (!seekTo(m_file, 0)) return false;
    if (std::fwrite(bytes, 1, sizeof bytes, m_file) != sizeof bytes) return false;
    if (std::fflush(m_file) != 0) return false;
    return seekTo(m_file, static_cast<std::int64_t>(m_dataOffset) + m_position * m_bytesPerFrame);
}

bool CWaveFile::OpenSaveFile(const std::string& path, unsigned channels, bool readable)
{
    if (channels < 1 || channels > 2) return false;
    std::FILE* f = std::fopen(path.c_str(), readable ? "w+b" : "wb");
    if (f == nullptr) return false;

    if (m_file != nullptr) { // finish what this object had open before taking the new file
        if (m_writeMode) writeHeader();
        closeFile();
    }
    m_file = f;
    m_path = path;
    m_writeMode = true;
    m_channels = channels;
    m_bytesPerFrame = 2 * channels;
    m_sampleRate = 44100;
    m_frames = 0;
    m_truncateTarget = 0;
    m_needsTruncate = false;
    m_dataOffset = tWaveHeader::kSize;
    m_position = 0;
    m_conversionBuffer.reset();
    if (!writeHeader()) {
        std::fclose(m_file);
        m_file = nullptr;
        if (isRegularFile(path)) std::remove(path.c_str());
        m_writeMode = false;
        m_path.clear();
        m_channels = 0;
        m_bytesPerFrame = 1;
        return false;
    }
    return true;
}

bool CWaveFile::PushSamples(const short* frames, MixSamplePos frameCount)
{
    const SamplePos count = frameCount.Get();
    if (m_file == nullptr || !m_writeMode || count < 0) return false;
    if (count == 0) return true;
    const std::size_t bytes = static_cast<std::size_t>(count) * m_bytesPerFrame;
    if (std::fwrite(frames, 1, bytes, m_file) != bytes) {
        std::clearerr(m_file);
        seekTo(m_file, static_cast<std::int64_t>(m_dataOffset) + m_position * m_bytesPerFrame);
        return false;
    }
    m_position += count;
    m_frames = std::max(m_frames, m_position);
    return true;
}

void CWaveFile::SetSamplePos(MixSamplePos pos)
{
    if (m_file == nullptr) return;
    const SamplePos p = std::max<SamplePos>(pos.Get(), 0);
    if (seekTo(m_file, static_cast<std::int64_t>(m_dataOffset) + p * m_bytesPerFrame)) m_position = p;
}

bool CWaveFile::TruncateToNumSamples(MixSamplePos frames)
{
    const SamplePos n = frames.Get();
    if (m_writeMode && n >= 0 && n < m_frames) {
        m_frames = n;
        m_truncateTarget = n;
        m_needsTruncate = true;
    }
    return true;
}

bool CWaveFile::OpenLoadFile(const std::string& path)
{
    if (m_file != nullptr) {
        if (m_writeMode) writeHeader();
        closeFile();
    }
    m_conversionBuffer.reset();
    m_writeMode = false;
    m_channels = 0;
    m_bytesPerFrame = 1;
    m_frames = 0;
    m_position = 0;
    m_dataOffset = 0;
    m_path = path;

    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) return false;
    const std::int64_t fileSize = fileSizeOf(m_file);
    if (fileSize < 12 || !seekTo(m_file, 0)) return false;

    std::uint8_t riff[12];
    if (std::fread(riff, 1, 12, m_file) != 12) return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
    const std::int64_t riffSize = get32(riff + 4);
    if (riffSize <= 12) {
        seekTo(m_file, 0);
        return false;
    }

    // The walk stops at the RIFF size (counted from offset 8, so a final empty "data" chunk is not
    // reached) and at the end of the file, whatever the sizes claim.
    bool haveData = false;
    std::uint32_t bitsPerSample = 0;
    std::int64_t offset = 12;
    while (offset < riffSize && offset + 8 <= fileSize && !haveData) {
        std::uint8_t chunk[8 + 40];
        if (!seekTo(m_file, offset) || std::fread(chunk, 1, 8, m_file) != 8) return false;
        const std::int64_t size = get32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return false;
            const std::size_t want = size >= 40 ? 40 : 16;
            if (std::fread(chunk + 8, 1, want, m_file) != want) return false;
            const std::uint16_t format = get16(chunk + 8);
            const std::uint16_t channels = get16(chunk + 10);
            const std::uint32_t rate = get32(chunk + 12);
            const std::uint16_t bytesPerFrame = get16(chunk + 20);
            bitsPerSample = get16(chunk + 22);
            const bool pcm = format == kFormatPcm || (format == kFormatExtensible && want == 40 &&
                                                      get16(chunk + 8 + 24) == kFormatPcm);
            if (!pcm || bitsPerSample < 16 || channels < 1 || channels > 2 || bytesPerFrame == 0 || rate == 0)
                return false;
            // A block align that disagrees with the sample size would read interleaved garbage.
            if (bytesPerFrame != channels * ((bitsPerSample + 7) / 8)) return false;
            // Only 16- and 24-bit samples can be read; a wider file would open and then play silence.
            if (bytesPerFrame / channels != 2 && bytesPerFrame / channels != 3) return false;
            m_channels = channels;
            m_sampleRate = rate;
            m_bytesPerFrame = bytesPerFrame;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (m_channels == 0) return false; // no "fmt " before it
            m_dataOffset = static_cast<std::uint32_t>(offset + 8);
            const std::int64_t present = std::max<std::int64_t>(0, fileSize - (offset + 8));
            m_frames = std::min(size, present) / m_bytesPerFrame;
            haveData = true;
        }
        offset += 8 + size + (size & 1);
    }
    if (!haveData) {
        seekTo(m_file, 0);
        m_frames = 0;
        return false;
    }
    if (m_bytesPerFrame / m_channels == 3)
        m_conversionBuffer =
            std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_bytesPerFrame) * kConversionFrames);
    SetSamplePos(0);
    return true;
}

CWaveFile::SamplePos CWaveFile::readFrames16(short* buffer, SamplePos n)
{
    const std::size_t got = std::fread(buffer, m_bytesPerFrame, static_cast<std::size_t>(n), m_file);
    return static_cast<SamplePos>(got);
}

CWaveFile::SamplePos CWaveFile::readFrames24(short* buffer, SamplePos n)
{
    SamplePos done = 0;
    while (done < n) {
        const SamplePos want = std::min<SamplePos>(n - done, kConversionFrames);
        const std::size_t got =
            std::fread(m_conversionBuffer.get(), m_bytesPerFrame, static_cast<std::size_t>(want), m_file);
        const std::size_t samples = got * m_channels;
        const std::uint8_t* src = m_conversionBuffer.get();
        short* dst = buffer + done * m_channels;
        for (std::size_t i = 0; i < samples; ++i, src += 3) // keep the two upper bytes
            dst[i] = static_cast<short>(static_cast<std::uint16_t>(src[1] | src[2] << 8));
        done += static_cast<SamplePos>(got);
        if (static_cast<SamplePos>(got) < want) break;
    }
    return done;
}

MixSamplePos CWaveFile::PullSamples(short* buffer, MixSamplePos frameCount)
{
    const SamplePos count = frameCount.Get();
    if (m_file == nullptr || m_channels == 0 || count <= 0) return 0;
    const std::size_t samplesWanted = static_cast<std::size_t>(count) * m_channels;
    if (m_writeMode) {
        // Reads back what a capture already wrote; the position is left alone.
        const std::size_t got = std::fread(buffer, m_bytesPerFrame, static_cast<std::size_t>(count), m_file);
        std::clearerr(m_file);
        std::fill(buffer + got * m_channels, buffer + samplesWanted, short{0});
        return static_cast<SamplePos>(got);
    }
    const SamplePos n = std::min(count, std::max<SamplePos>(0, m_frames - m_position));
    SamplePos got = 0;
    switch (m_bytesPerFrame / m_channels) {
    case 2:
        got = readFrames16(buffer, n);
        break;
    case 3:
        got = readFrames24(buffer, n);
        break;
    default:
        break;
    }
    std::clearerr(m_file);
    std::fill(buffer + got * m_channels, buffer + samplesWanted, short{0});
    m_position += got;
    if (got < n) SetSamplePos(m_position); // keep the stream where the position says after a short read
    return got;
}
