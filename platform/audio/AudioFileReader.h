#pragma once
// Reads audio files the WAV code does not handle (AIFF, CAF, FLAC, AAC in M4A, MP3, ...) as interleaved
// 16-bit frames at the file's own rate and channel count, and reports their format. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

struct AudioFileInfo
{
    double sampleRate = 0.0;
    unsigned channels = 0;
    // Bits per sample of uncompressed integer PCM; 0 for compressed or floating-point data.
    unsigned bitsPerChannel = 0;
    std::uint64_t frames = 0; // exact for PCM, an estimate from the duration otherwise
    std::uint64_t bytes = 0;  // audio data bytes of PCM files; the container's size otherwise
};

class AudioFileReader
{
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // False when the file cannot be opened or holds no audio stream.
    bool open(const std::string& path);
    void close();
    bool isOpen() const;
    const AudioFileInfo& info() const { return m_info; }

    // Decodes `count` frames from frame `start` into out (count x channels samples). Returns the frames
    // produced, fewer at the end of the file; -1 on a decoding error.
    std::int64_t readFrames(std::uint64_t start, std::uint32_t count, std::int16_t* out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    AudioFileInfo m_info;
};

} // namespace audio
