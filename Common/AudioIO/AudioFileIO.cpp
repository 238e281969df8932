/*
 * Turns audio files into 16-bit samples in memory and writes them back out as WAV files. openFile
 * picks one of two handle types by the first four bytes of the file, then readProperties stores
 * its format and frame count in the object, where the loading and copying methods look them up.
 * Each open overwrites these fields, so a handle and the fields match only until the next open.
 * Samples arrive through readPackets as interleaved frames; readFile splits them into the slot's
 * buffers, while the copying methods put a WAV header in front of them.
 */
#include "Common/AudioIO/AudioFileIO.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioIO/AudioHelper.h"
#include "Common/AudioIO/WaveParser.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The template must hold exactly one %s. A result longer than 2047 characters is cut, since
// snprintf terminates within the buffer.
std::string format(const char* fmt, const std::string& a)
{
    char buf[2048];
    std::snprintf(buf, sizeof buf, fmt, a.c_str());
    return buf;
}

// A PCM WAV file read through our own chunk walk. The frame count never exceeds the bytes present.
class WavFileHandle final : public AudioFileHandle
{
public:
    // Copies out of the local parser all that later reads need. A sample depth or codec that
    // cannot be read still opens here, so that readProperties can refuse it with a message of its
    // own.
    bool open(const std::string& path)
    {
        WaveParser parser;
        if (!m_file.open(path, foundation::File::Mode::Read) || !parser.parseChunks(m_file) ||
            !parser.m_hasFmtChunk || !parser.m_hasDataChunk || parser.dataBeforeFmt())
            return false;
        // The sample size is rounded up to whole bytes: 16-bit stereo needs 2 * ((16 + 7) / 8) = 4
        // bytes a frame. A file with zero channels passes this test; the methods that read samples
        // refuse it by its channel count.
        const WaveParser::FormatChunk& fmt = parser.m_fmt;
        // A block align that disagrees with the sample size would read interleaved garbage.
        if (fmt.channels != 0 && fmt.bytesPerFrame != fmt.channels * ((fmt.bitsPerSample + 7) / 8))
            return false;

        // Format code 1 is plain PCM and 0xFFFE the extensible form. Any other code leaves m_pcm
        // false, and readPackets then returns -1.
        m_pcm = fmt.format == 1 || fmt.format == 0xFFFE;
        m_bigEndian = parser.m_bigEndian;
        m_format.mSampleRate = fmt.sampleRate;
        m_format.mChannelsPerFrame = fmt.channels;
        // The file's own sample size names the refusal of a float or 32-bit file; only a 16-bit sample
        // that is not integer PCM is reported as 0, so it can never pass for readable 16-bit audio.
        m_format.mBitsPerChannel = (m_pcm || fmt.bitsPerSample != 16) ? fmt.bitsPerSample : 0;
        m_format.mBytesPerFrame = fmt.bytesPerFrame;
        m_dataOffset = parser.m_dataOffset;
        m_bytes = parser.dataBytesPresent();
        // Whole frames only: 1002 bytes at 4 bytes a frame give 250 frames, and the last 2 bytes
        // are ignored. The zero test prevents a division by zero.
        m_frames = fmt.bytesPerFrame == 0 ? 0 : m_bytes / fmt.bytesPerFrame;
        return true;
    }

    // Shortens the request at the end of the data and reads straight into the caller's buffer,
    // which must hold count frames.
    std::int64_t readPackets(std::uint64_t start, std::uint32_t count, std::int16_t* out) override
    {
        // A start equal to m_frames is valid and yields 0 frames. Refusing anything beyond it
        // keeps the unsigned m_frames - start below from wrapping to a huge count.
        if (!m_pcm || m_format.mBitsPerChannel != 16 || start > m_frames) return -1;
        const std::uint64_t n = std::min<std::uint64_t>(count, m_frames - start);
        // Each call seeks to an absolute offset, so calls may come in any order. With data at byte
        // 44 and 4 bytes a frame, frame 100 lies at 44 + 400 = 444.
        if (!m_file.seek(static_cast<std::int64_t>(m_dataOffset + start * m_format.mBytesPerFrame)))
            return -1;
        const std::size_t got = m_file.read(out, m_format.mBytesPerFrame, static_cast<std::size_t>(n));
        // Reading nothing is an error only if frames were wanted and the stream reports a fault. A
        // file that ends early gives a short count instead.
        if (got == 0 && n != 0 && m_file.hasError()) return -1;
        // Swaps the bytes for a little-endian host. File bytes 12 34 are read as 0x3412; u << 8 |
        // u >> 8 gives 0x341234, and the 16-bit cast keeps 0x1234. Working on the unsigned value
        // keeps sign bits out of the right shift.
        if (m_bigEndian) {
            const std::size_t samples = got * (m_format.mBytesPerFrame / 2);
            for (std::size_t i = 0; i < samples; ++i) {
                const auto u = static_cast<std::uint16_t>(out[i]);
                out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(u << 8 | u >> 8));
            }
        }
        return static_cast<std::int64_t>(got);
    }
    AudioFileFormat format() const override { return m_format; }
    std::uint64_t packetCount() const override { return m_frames; }
    std::uint64_t byteCount() const override { return m_bytes; }

private:
    foundation::File m_file;
    AudioFileFormat m_format;
    // Byte offset of frame 0 within the file.
    std::uint64_t m_dataOffset = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_frames = 0;
    bool m_pcm = false;
    bool m_bigEndian = false;
};

// Any other container, decoded by the platform layer.
class DecodedFileHandle final : public AudioFileHandle
{
public:
    bool open(const std::string& path) { return m_reader.open(path); }
    std::int64_t readPackets(std::uint64_t start, std::uint32_t count, std::int16_t* out) override
    {
        return m_reader.readFrames(start, count, out);
    }
    // The frame size is derived, for instance 2 channels * (16 / 8) = 4 bytes. A depth of 0 gives
    // a frame size of 0, and readProperties refuses such a file for its depth.
    AudioFileFormat format() const override
    {
        const audio::AudioFileInfo& info = m_reader.info();
        AudioFileFormat f;
        f.mSampleRate = info.sampleRate;
        f.mChannelsPerFrame = info.channels;
        f.mBitsPerChannel = info.bitsPerChannel;
        f.mBytesPerFrame = info.channels * (info.bitsPerChannel / 8);
        return f;
    }
    std::uint64_t packetCount() const override { return m_reader.info().frames; }
    std::uint64_t byteCount() const override { return m_reader.info().bytes; }

private:
    audio::AudioFileReader m_reader;
};

// RIFF and its big-endian form RIFX go through our own reader; the decoder would take RIFX samples for
// little-endian ones.
bool startsWithRiff(const std::string& path)
{
    // A file too short to hold the four-byte tag yields false, so openFile hands it to
    // DecodedFileHandle.
    foundation::File f(path, foundation::File::Mode::Read);
    char tag[4];
    return f.readExactly(tag, sizeof tag) &&
           (std::memcmp(tag, "RIFF", 4) == 0 || std::memcmp(tag, "RIFX", 4) == 0);
}

// Gives back a slot whose load failed after its buffers were allocated: drop the loader's use, release,
// and free at once (no voice has ever seen it).
void releaseSlot(SampleData* slot)
{
    if (slot->getState() == 0) return;
    slot->deleteSample(-1);
    slot->deleteSample(-1);
    slot->deallocMemory();
}

} // namespace

// Logs first, so the message is recorded even without a delegate. The delegate runs synchronously,
// before the failing method has returned or finished its cleanup.
void AudioFileIO::handleError(const std::string& message)
{
    foundation::logMessage("AudioFileIO Error: %s", message.c_str());
    if (m_delegate != nullptr) {
        AudioFileIOError error;
        error.localizedDescription = message;
        m_delegate->didFailWithError(error);
    }
}

// On success fileId owns an open file whose depth and rate were accepted; on failure it is empty.
// Whatever it held before is closed first.
bool AudioFileIO::openFile(const std::string& path, AudioFileID& fileId)
{
    fileId.reset();
    // The content decides, not the file extension. A RIFF file that WavFileHandle refuses is not
    // tried again with the decoder.
    if (startsWithRiff(path)) {
        auto wav = std::make_unique<WavFileHandle>();
        if (wav->open(path)) fileId = std::move(wav);
    } else {
        auto decoded = std::make_unique<DecodedFileHandle>();
        if (decoded->open(path)) fileId = std::move(decoded);
    }
    if (!fileId) {
        handleError("Error read AudioFile: Can't open file.");
        return false;
    }
    // readProperties has already reported the reason, so only the handle is dropped here.
    if (!readProperties(fileId)) {
        fileId.reset();
        return false;
    }
    return true;
}

bool AudioFileIO::readProperties(AudioFileID& fileId)
{
    if (!fileId) {
        handleError("Error read AudioFile: Can't get byteCount property Size.");
        return false;
    }
    // Stored before the checks, so after a refusal the getters describe the refused file.
    bytesCount_ = fileId->byteCount();
    packetCount_ = fileId->packetCount();
    asbd_ = fileId->format();
    char message[128];
    // The code after this point treats samples as 16-bit integers and converts nothing, so other
    // depths must stop here.
    if (asbd_.mBitsPerChannel != 16) {
        std::snprintf(message, sizeof message, "Can not load Sample (bit depth incorrect:%u)",
                      asbd_.mBitsPerChannel);
        handleError(message);
        return false;
    }
    // Nothing here resamples, and the copies are written with a fixed 44100 Hz header. The exact
    // comparison works because a double holds 44100 exactly.
    if (asbd_.mSampleRate != 44100.0) {
        std::snprintf(message, sizeof message, "Sample has incorrect SampleRate (fs=%.2f)",
                      asbd_.mSampleRate);
        handleError(message);
        return false;
    }
    return true;
}

// Opens the file, allocates the slot's buffers, reads all frames and silences what is missing. A
// null slot fails without a message. Only a failed read calls releaseSlot; the earlier failures
// return before the slot has been allocated successfully.
bool AudioFileIO::readFile(const std::string& path, SampleData* sampleData, const std::string& identifier)
{
    if (sampleData == nullptr) return false;
    AudioFileID file;
    if (!openFile(path, file)) return false;
    const std::uint32_t channels = asbd_.mChannelsPerFrame;
    if (channels != 1 && channels != 2) {
        char message[2048];
        std::snprintf(message, sizeof message, "Sample has incorrect Bit depth (bit=%lu): %s",
                      static_cast<unsigned long>(asbd_.mBitsPerChannel), path.c_str());
        handleError(message);
        return false;
    }
    sampleData->setChannelsCount(channels);
    const bool stereo = channels == 2;
    // Counts above INT_MAX / 2 = 1073741823 become -1 and are refused below as an allocation
    // failure. This keeps the frame count, and twice that for stereo, within an int.
    const int frames =
        packetCount_ > static_cast<std::uint64_t>(INT_MAX / 2) ? -1 : static_cast<int>(packetCount_);
    // Not cleared first: the frames read are written, and only those a short read leaves are cleared.
    if (frames < 0 || !sampleData->allocateMemory(frames, stereo, identifier, false)) {
        handleError(format(stereo ? "Allocate memory for stereo sample failed: %s"
                                  : "Allocate memory for mono sample failed: %s",
                           path));
        return false;
    }
    std::int64_t got = 0;
    // The file alternates left and right while the slot keeps them in separate buffers: frame 3
    // comes from elements 6 and 7. If the read returned -1, the loop does not run.
    if (stereo) {
        // Not cleared first: only the frames read are copied out.
        const auto interleaved =
            std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(frames) * 2);
        got = file->readPackets(0, static_cast<std::uint32_t>(frames), interleaved.get());
        std::int16_t* left = sampleData->getLeftBuffer();
        std::int16_t* right = sampleData->getRightBuffer();
        for (std::int64_t i = 0; i < got; ++i) {
            left[i] = interleaved[static_cast<std::size_t>(2 * i)];
            right[i] = interleaved[static_cast<std::size_t>(2 * i + 1)];
        }
    } else {
        // Mono needs no splitting, so the frames go directly into the slot.
        got = file->readPackets(0, static_cast<std::uint32_t>(frames), sampleData->getLeftBuffer());
    }
    file.reset();
    // The error is reported before the release, so the slot still holds its buffers while the
    // delegate runs.
    if (got < 0) {
        handleError(format("Error loading samples with AudioFileReadPackets: %s", path));
        releaseSlot(sampleData);
        return false;
    }
    // A short read leaves the rest of the sample silent.
    const std::size_t read = static_cast<std::size_t>(std::min<std::int64_t>(got, frames));
    // With 1000 frames expected and 900 read, elements 900 to 999 are zeroed; after a full read
    // the range is empty.
    std::fill(sampleData->getLeftBuffer() + read, sampleData->getLeftBuffer() + frames, std::int16_t{0});
    if (stereo)
        std::fill(sampleData->getRightBuffer() + read, sampleData->getRightBuffer() + frames,
                  std::int16_t{0});
    return true;
}

// Expects interleaved samples, packetLength counting frames rather than single values. The rate in
// the header is 44100 whatever the caller's data was recorded at.
bool AudioFileIO::writeFile(const std::string& path, const std::int16_t* data, int packetLength,
                            int channelsCount)
{
    // Zero frames are accepted, and data may then be null. writeCuttedFile relies on this for an
    // empty range, where its vector may have no storage.
    if (packetLength < 0 || channelsCount < 1 || channelsCount > 2 || (packetLength > 0 && data == nullptr)) {
        handleError(format("Failed to write file at path:%s", path));
        return false;
    }
    tWaveHeader header{};
    AudioHelper::constructWavHeader(header, static_cast<std::uint16_t>(channelsCount),
                                    static_cast<std::uint32_t>(packetLength));
    std::uint8_t bytes[tWaveHeader::kSize];
    header.toBytes(bytes);
    foundation::File f(path, foundation::File::Mode::Write);
    if (!f) {
        handleError(format("Failed to create file at path:%s", path));
        return false;
    }
    // Widened before multiplying, as an int would overflow: 1,000,000,000 stereo frames take
    // 4,000,000,000 bytes.
    const std::size_t dataBytes =
        static_cast<std::size_t>(packetLength) * static_cast<std::size_t>(channelsCount) * 2;
    bool ok = f.write(bytes, sizeof bytes) && f.write(data, dataBytes);
    // close() stands first so that it runs even after a failed write, and its own failure counts
    // too, since buffered data may reach the disk only then.
    ok = f.close() && ok;
    if (!ok) {
        std::error_code ec; // never leave a torn copy behind, and never remove anything but a plain file
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        handleError(format("Failed to write file at path:%s", path));
        return false;
    }
    return true;
}

// Holds the whole range in memory. The source is closed before writeFile opens the destination, so
// the samples are complete even if both paths name the same file.
bool AudioFileIO::writeCuttedFile(int start, int end, const std::string& sourcePath,
                                  const std::string& destinationPath, bool reverse)
{
    AudioFileID file;
    if (!openFile(sourcePath, file)) return false;
    const std::uint32_t channels = asbd_.mChannelsPerFrame;
    if (channels != 1 && channels != 2) {
        char message[2048];
        std::snprintf(message, sizeof message, "Sample has incorrect Bit depth (bit=%lu): %s",
                      static_cast<unsigned long>(asbd_.mBitsPerChannel), sourcePath.c_str());
        handleError(message);
        return false;
    }
    const std::int64_t length = static_cast<std::int64_t>(std::min<std::uint64_t>(packetCount_, INT_MAX / 2));
    // With 1000 frames, start -5 and end -1 give 0..1000, and 800 and 5000 give 800..1000. A
    // reversed pair such as 900 and 300 becomes the empty range 900..900.
    std::int64_t to = end < 0 ? length : std::min<std::int64_t>(end, length);
    const std::int64_t from = std::clamp<std::int64_t>(start, 0, length);
    to = std::max(to, from);
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(to - from) * channels);
    // The count actually read is what gets reversed and written, so a short read makes a shorter
    // copy, not one padded with silence.
    const std::int64_t got = to == from
                                 ? 0
                                 : file->readPackets(static_cast<std::uint64_t>(from),
                                                     static_cast<std::uint32_t>(to - from), buffer.data());
    file.reset();
    if (got < 0) {
        handleError("Failed to read sampled file");
        return false;
    }
    if (reverse) reverseData(buffer.data(), static_cast<unsigned>(got), channels);
    return writeFile(destinationPath, buffer.data(), static_cast<int>(got), static_cast<int>(channels));
}

bool AudioFileIO::writeCuttedFile(int start, int end, const std::string& sourcePath,
                                  const std::string& destinationPath)
{
    return writeCuttedFile(start, end, sourcePath, destinationPath, false);
}

// Streams the range and never holds more than one block. The source stays open while the
// destination is written, so the paths must name different files. Unlike in writeCuttedFile, a
// negative end is clamped to the start and gives an empty range.
bool AudioFileIO::writeFrameRange(std::int64_t start, std::int64_t end, const std::string& sourcePath,
                                  const std::string& destinationPath)
{
    AudioFileID file;
    if (!openFile(sourcePath, file)) return false;
    const std::uint32_t channels = asbd_.mChannelsPerFrame;
    if (channels != 1 && channels != 2) {
        handleError(format("Failed to write file at path:%s", destinationPath));
        return false;
    }
    const std::int64_t length = static_cast<std::int64_t>(packetCount_);
    const std::int64_t from = std::clamp<std::int64_t>(start, 0, length);
    // The copy's header counts its data bytes in 32 bits.
    const std::int64_t maxFrames =
        (std::int64_t(UINT32_MAX) - tWaveHeader::kSize) / (2 * std::int64_t(channels));
    // For stereo maxFrames is (4294967295 - 44) / 4 = 1073741812; a longer range is cut there. The
    // upper bound is never below from, as std::clamp requires.
    const std::int64_t to = std::clamp<std::int64_t>(end, from, std::min(length, from + maxFrames));
    tWaveHeader header{};
    // The header goes out first, with the final length already in it, so the loop must deliver
    // exactly to - from frames.
    AudioHelper::constructWavHeader(header, static_cast<std::uint16_t>(channels),
                                    static_cast<std::uint32_t>(to - from));
    std::uint8_t bytes[tWaveHeader::kSize];
    header.toBytes(bytes);
    foundation::File out(destinationPath, foundation::File::Mode::Write);
    if (!out) {
        handleError(format("Failed to create file at path:%s", destinationPath));
        return false;
    }
    constexpr std::uint32_t kBlockFrames = 65536;
    std::vector<std::int16_t> block(std::size_t(kBlockFrames) * channels);
    bool ok = out.write(bytes, sizeof bytes);
    for (std::int64_t at = from; ok && at < to;) {
        // A range of 150,000 frames is copied as 65,536 + 65,536 + 18,928.
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(kBlockFrames, to - at));
        const std::int64_t got = file->readPackets(static_cast<std::uint64_t>(at), want, block.data());
        // A short read fails the copy because the header already promises the missing frames. The
        // comparison also stops a result of -1 from reaching the size calculation.
        ok = got == want && out.write(block.data(), std::size_t(got) * channels * 2);
        at += want;
    }
    ok = out.close() && ok;
    if (!ok) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(destinationPath, ec))
            std::filesystem::remove(destinationPath, ec);
        handleError(format("Failed to write file at path:%s", destinationPath));
        return false;
    }
    return true;
}

// Reverses the order of frames in place but keeps left and right within each: (1,2)(3,4)(5,6)
// becomes (5,6)(3,4)(1,2). Channel counts other than 1 and 2 leave the data unchanged.
void AudioFileIO::reverseData(std::int16_t* data, unsigned packetCount, unsigned channelsCount)
{
    // Returning early for 0 frames also keeps packetCount - 1 from wrapping around.
    if (data == nullptr || packetCount < 2) return;
    if (channelsCount == 1) {
        std::reverse(data, data + packetCount);
    } else if (channelsCount == 2) {
        for (unsigned i = 0, j = packetCount - 1; i < j; ++i, --j) {
            std::int16_t l = data[2 * i], r = data[2 * i + 1];
            data[2 * i] = data[2 * j];
            data[2 * i + 1] = data[2 * j + 1];
            data[2 * j] = l;
            data[2 * j + 1] = r;
        }
    }
}
