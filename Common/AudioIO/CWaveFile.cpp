/*
 * Records 16-bit WAV files and reads back 16- and 24-bit ones as 16-bit samples, through a single
 * file stream. Positions count frames, and a frame's byte offset is m_dataOffset plus position
 * times m_bytesPerFrame. A recording starts with a header for zero frames, which is rewritten with
 * the real count when the object is destroyed or opens another file. closeFile must come after
 * that rewrite; it then shortens the file if asked and deletes it if empty.
 */
#include "Common/AudioIO/CWaveFile.h"

#include "Common/AudioIO/AudioHelper.h"
#include "Common/AudioIO/RiffChunks.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// If frames were pushed after a truncation request, the count goes back to the requested length.
// This must precede writeHeader, which stores m_frames. Failures can only be logged, as a
// destructor returns nothing.
CWaveFile::~CWaveFile()
{
    if (m_writeMode && m_file.isOpen()) {
        if (m_truncateTarget != 0 && m_truncateTarget != m_frames) {
            m_frames = m_truncateTarget;
            m_needsTruncate = true;
        }
        if (!writeHeader())
            foundation::logMessage("CWaveFile: cannot finalise the header of %s", m_path.c_str());
    }
    closeFile();
}

void CWaveFile::closeFile()
{
    if (!m_file.isOpen()) return;
    const bool closed = m_file.close();
    if (m_writeMode && !closed) foundation::logMessage("CWaveFile: closing %s failed", m_path.c_str());
    // Shortened by path after closing, once the stream has no buffered samples left to write. For
    // 1000 stereo frames the size is 44 + 1000 * 2 * 2 = 4044 bytes.
    if (m_needsTruncate && isRegularFile(m_path)) {
        const std::int64_t size =
            static_cast<std::int64_t>(m_dataOffset) + m_frames * static_cast<std::int64_t>(m_channels) * 2;
        if (::truncate(m_path.c_str(), static_cast<off_t>(size)) != 0)
            foundation::logMessage("CWaveFile: cannot truncate %s", m_path.c_str());
        m_needsTruncate = false;
    }
    if (m_writeMode && m_frames == 0 && isRegularFile(m_path))
        std::remove(m_path.c_str()); // an empty recording leaves nothing
}

// Rewrites the header at offset 0 for the current m_frames, then returns the stream to the current
// position so that the next push carries on where it was.
bool CWaveFile::writeHeader()
{
    tWaveHeader header{};
    // The size fields are 32-bit; a capture never approaches 4 GB (6.7 hours of stereo).
    AudioHelper::constructWavHeader(header, static_cast<std::uint16_t>(m_channels),
                                    static_cast<std::uint32_t>(m_frames), m_sampleRate);
    std::uint8_t bytes[tWaveHeader::kSize];
    header.toBytes(bytes);
    if (!m_file.seek(0) || !m_file.write(bytes, sizeof bytes) || !m_file.flush()) return false;
    return m_file.seek(static_cast<std::int64_t>(m_dataOffset) + m_position * m_bytesPerFrame);
}

bool CWaveFile::OpenSaveFile(const std::string& path, unsigned channels, bool readable,
                             std::size_t bufferBytes)
{
    if (channels < 1 || channels > 2) return false;
    // The new file is opened before the old one is finished, so if this fails, a recording already
    // in progress stays as it was.
    foundation::File f(path, readable ? foundation::File::Mode::ReadWrite : foundation::File::Mode::Write);
    if (!f) return false;
    if (bufferBytes > 0) f.setBufferSize(bufferBytes); // without it, the stream's own small buffer

    if (m_file.isOpen()) { // finish what this object had open before taking the new file
        if (m_writeMode) writeHeader();
        closeFile();
    }
    m_file = std::move(f);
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
    // Writing the header now reserves its 44 bytes, so the first samples land behind it. If that
    // fails, the new file is removed and the object goes back to an unopened state.
    if (!writeHeader()) {
        m_file.close();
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
    if (!m_file.isOpen() || !m_writeMode || count < 0) return false;
    if (count == 0) return true;
    // After a failed write the stream returns to the last good position, so a retry overwrites the
    // partly written block. m_position and m_frames stay unchanged.
    if (!m_file.write(frames, static_cast<std::size_t>(count) * m_bytesPerFrame)) {
        m_file.clearError();
        m_file.seek(static_cast<std::int64_t>(m_dataOffset) + m_position * m_bytesPerFrame);
        return false;
    }
    m_position += count;
    // Overwriting earlier frames must not shorten the recording: with 1000 frames, going back to
    // 200 and pushing 300 leaves the position at 500 and the count at 1000.
    m_frames = std::max(m_frames, m_position);
    return true;
}

// Negative positions become 0, but there is no upper limit. m_position changes only if the seek
// worked, so it keeps matching the stream.
void CWaveFile::SetSamplePos(MixSamplePos pos)
{
    if (!m_file.isOpen()) return;
    const SamplePos p = std::max<SamplePos>(pos.Get(), 0);
    if (m_file.seek(static_cast<std::int64_t>(m_dataOffset) + p * m_bytesPerFrame)) m_position = p;
}

// Only records the new length; closeFile does the cutting. The write position does not move, and
// requests that would not shorten the recording are ignored, yet still return true.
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

// Finishes whatever was open, then walks the chunks up to the first "data". False means that no
// usable format and data pair was found.
bool CWaveFile::OpenLoadFile(const std::string& path)
{
    if (m_file.isOpen()) {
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

    if (!m_file.open(path, foundation::File::Mode::Read)) return false;
    const std::int64_t fileSize = m_file.size();
    if (fileSize < 12) return false;

    RiffHeader riff;
    if (!readRiffHeader(m_file, riff) || riff.bigEndian || !riff.isForm("WAVE")) return false;
    const std::int64_t riffSize = riff.size;
    if (riffSize <= 12) {
        m_file.seek(0);
        return false;
    }

    // The walk stops at the RIFF size (counted from offset 8, so a final empty "data" chunk is not
    // reached) and at the end of the file, whatever the sizes claim.
    bool haveData = false;
    std::uint32_t bitsPerSample = 0;
    RiffChunkWalker walker(m_file, fileSize, riffSize, false);
    RiffChunk chunk;
    while (!haveData && walker.next(chunk)) {
        const std::int64_t size = chunk.size;
        if (chunk.is("fmt ")) {
            std::uint8_t body[40];
            if (size < 16) return false;
            // The extensible form needs 40 bytes, as its sub-format code sits at offset 24; the
            // plain fields fit in the first 16.
            const std::size_t want = size >= 40 ? 40 : 16;
            if (!m_file.readExactly(body, want)) return false;
            const std::uint16_t format = riff16(body, false);
            const std::uint16_t channels = riff16(body + 2, false);
            const std::uint32_t rate = riff32(body + 4, false);
            const std::uint16_t bytesPerFrame = riff16(body + 12, false);
            bitsPerSample = riff16(body + 14, false);
            const bool pcm = format == kFormatPcm || (format == kFormatExtensible && want == 40 &&
                                                      riff16(body + 24, false) == kFormatPcm);
            if (!pcm || bitsPerSample < 16 || channels < 1 || channels > 2 || bytesPerFrame == 0 || rate == 0)
                return false;
            // A block align that disagrees with the sample size would read interleaved garbage.
            if (bytesPerFrame != channels * ((bitsPerSample + 7) / 8)) return false;
            // Only 16- and 24-bit samples can be read; a wider file would open and then play silence.
            if (bytesPerFrame / channels != 2 && bytesPerFrame / channels != 3) return false;
            // Set only once every check has passed. A nonzero m_channels then tells the "data"
            // branch that the format is known.
            m_channels = channels;
            m_sampleRate = rate;
            m_bytesPerFrame = bytesPerFrame;
        } else if (chunk.is("data")) {
            if (m_channels == 0) return false; // no "fmt " before it
            m_dataOffset = static_cast<std::uint32_t>(chunk.bodyOffset());
            // The smaller of claimed and present bytes, so a cut-off file yields only the whole
            // frames it really has.
            m_frames = std::min<std::int64_t>(size, chunk.bodyPresent) / m_bytesPerFrame;
            haveData = true;
        }
    }
    if (!haveData) {
        m_file.seek(0);
        m_frames = 0;
        return false;
    }
    // Only 24-bit files need the intermediate buffer; 16-bit samples go directly to the caller.
    if (m_bytesPerFrame / m_channels == 3)
        m_conversionBuffer =
            std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_bytesPerFrame) * kConversionFrames);
    SetSamplePos(0);
    return true;
}

CWaveFile::SamplePos CWaveFile::readFrames16(short* buffer, SamplePos n)
{
    return static_cast<SamplePos>(m_file.read(buffer, m_bytesPerFrame, static_cast<std::size_t>(n)));
}

// Converts in blocks of at most kConversionFrames. Bytes 56 34 12 become 0x1234: the lowest byte
// is dropped without rounding.
CWaveFile::SamplePos CWaveFile::readFrames24(short* buffer, SamplePos n)
{
    SamplePos done = 0;
    while (done < n) {
        const SamplePos want = std::min<SamplePos>(n - done, kConversionFrames);
        const std::size_t got =
            m_file.read(m_conversionBuffer.get(), m_bytesPerFrame, static_cast<std::size_t>(want));
        const std::size_t samples = got * m_channels;
        const std::uint8_t* src = m_conversionBuffer.get();
        short* dst = buffer + done * m_channels;
        for (std::size_t i = 0; i < samples; ++i, src += 3) // keep the two upper bytes
            dst[i] = static_cast<short>(static_cast<std::uint16_t>(src[1] | src[2] << 8));
        done += static_cast<SamplePos>(got);
        // Without this exit, a file that ends early would keep the loop running forever.
        if (static_cast<SamplePos>(got) < want) break;
    }
    return done;
}

// Returns the number of frames really read and fills the rest of the buffer with silence. When
// nothing is open or count is not positive, it returns 0 and leaves the buffer untouched.
MixSamplePos CWaveFile::PullSamples(short* buffer, MixSamplePos frameCount)
{
    const SamplePos count = frameCount.Get();
    if (!m_file.isOpen() || m_channels == 0 || count <= 0) return 0;
    const std::size_t samplesWanted = static_cast<std::size_t>(count) * m_channels;
    // The stream itself moves on while m_position does not, so call SetSamplePos before pushing
    // again.
    if (m_writeMode) {
        // Reads back what a capture already wrote; the position is left alone.
        const std::size_t got = m_file.read(buffer, m_bytesPerFrame, static_cast<std::size_t>(count));
        m_file.clearError();
        std::fill(buffer + got * m_channels, buffer + samplesWanted, short{0});
        return static_cast<SamplePos>(got);
    }
    // The inner max covers a position beyond the end: 1200 in a file of 1000 frames gives 0, not
    // -200.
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
    // Clears an end-of-file or error state so that it does not carry over into later calls.
    m_file.clearError();
    std::fill(buffer + got * m_channels, buffer + samplesWanted, short{0});
    m_position += got;
    if (got < n) SetSamplePos(m_position); // keep the stream where the position says after a short read
    return got;
}
