/*
 * Serves frame requests at arbitrary positions from a decoder that only runs forward. Opening a
 * file keeps its own rate and channel count; reading then pulls decoded blocks into a pending
 * buffer, drops what lies before the wanted start and copies the rest out. Ascending reads
 * continue where the last one ended, while a start behind that point decodes again from the
 * beginning of the file.
 */
#include "platform/audio/AudioFileReader.h"

#include "platform/media/decode/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio {

struct AudioFileReader::Impl
{
    // A local file: a failed read ends it, and a packet the decoder refuses is an error.
    media::AudioDecoder decoder{
        media::DecodePolicy{.skipRefusedPackets = false, .readFailureEndsInput = true}};
    unsigned channels = 0;
    std::uint64_t decodedUpTo = 0;     // frames handed out or skipped so far
    std::vector<std::int16_t> pending; // converted frames not yet handed out
    // The frame at this offset in pending is file frame decodedUpTo, so both must advance
    // together.
    std::size_t pendingOffset = 0;     // in frames

    bool restart()
    {
        // The position is reset only after the rewind succeeded; a failure leaves it as it was.
        if (!decoder.rewind()) return false;
        pending.clear();
        pendingOffset = 0;
        decodedUpTo = 0;
        return true;
    }
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::isOpen() const
{
    return m_impl != nullptr;
}

void AudioFileReader::close()
{
    m_impl.reset();
    m_info = {};
}

bool AudioFileReader::open(const std::string& path)
{
    // Closing first means a failed open leaves the reader closed, not on the previous file.
    close();
    auto impl = std::make_unique<Impl>();
    if (!impl->decoder.open(path)) return false;
    const media::DecodedSource& source = impl->decoder.source();
    if (!impl->decoder.setOutput(source.channels, source.sampleRate)) return false;
    impl->channels = static_cast<unsigned>(source.channels);

    AudioFileInfo info;
    info.sampleRate = source.sampleRate;
    info.channels = impl->channels;
    info.bitsPerChannel = source.bitsPerChannel;
    info.frames = source.frames;
    // For PCM, 1,000 stereo frames of 24 bits give 1000 * 2 * 3 = 6,000 bytes.
    info.bytes = info.bitsPerChannel != 0 ? info.frames * info.channels * (info.bitsPerChannel / 8)
                                          : source.containerBytes;
    m_impl = std::move(impl);
    m_info = info;
    return true;
}

std::int64_t AudioFileReader::readFrames(std::uint64_t start, std::uint32_t count, std::int16_t* out)
{
    if (!m_impl) return -1;
    Impl& d = *m_impl;
    if (start < d.decodedUpTo && !d.restart()) return -1;
    std::uint64_t produced = 0;
    bool error = false;
    while (produced < count) {
        const std::size_t available = d.pending.size() / d.channels - d.pendingOffset;
        if (available == 0) {
            d.pending.clear();
            d.pendingOffset = 0;
            const media::AudioDecoder::Status status = d.decoder.decode(d.pending);
            // Going round again measures the new block, so an empty one just leads to another
            // decode.
            if (status == media::AudioDecoder::Status::Frames) continue;
            error = status == media::AudioDecoder::Status::Error;
            break;
        }
        const std::int16_t* src = d.pending.data() + d.pendingOffset * d.channels;
        if (d.decodedUpTo < start) { // skip up to the first wanted frame
            // With start 1500 and blocks of 1,024 frames, the first block is skipped whole, then
            // 476 frames of the second.
            const std::size_t skip =
                static_cast<std::size_t>(std::min<std::uint64_t>(available, start - d.decodedUpTo));
            d.pendingOffset += skip;
            d.decodedUpTo += skip;
            continue;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, count - produced));
        std::memcpy(out + produced * d.channels, src, take * d.channels * sizeof(std::int16_t));
        d.pendingOffset += take;
        d.decodedUpTo += take;
        produced += take;
    }
    // Frames copied before an error are still returned, as a short count.
    if (error && produced == 0) return -1;
    return static_cast<std::int64_t>(produced);
}

} // namespace audio
