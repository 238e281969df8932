#pragma once
// Converts an audio file of any format FFmpeg reads, block by block, to interleaved 16-bit samples at
// 44,100 Hz with 1 or 2 channels (more channels are mixed down to stereo), through the decode pipeline
// (AudioDecoder). Only one decoded block is held at a time, so memory does not grow with the song. A file
// that ends well before its announced length is an error. One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {

class AudioDecoder;

inline constexpr int kConvertedSampleRate = 44100;

struct AudioSourceInfo
{
    double durationSeconds = 0.0; // as the container reports it (0 when unknown)
    int channels = 0;             // of the source
    int sampleRate = 0;           // of the source
};

class AudioConverter
{
public:
    enum class Status { Block, End, Error };

    AudioConverter();
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // Opens the file's best audio stream. outputChannels 0 chooses the source's count capped at 2.
    // False (with the reason) when the file cannot be read or holds no audio.
    bool open(const std::string& path, int outputChannels = 0, std::string* error = nullptr);
    // Reads the bytes of a file as they come (a stream: never seeks). The source fills up to `size` bytes
    // and returns how many it gave, 0 at the end, or a negative value to stop (an abort or a failure);
    // it may block until bytes arrive. Called on this converter's thread.
    using ByteSource = std::function<int(std::uint8_t* buffer, int size)>;
    bool openStream(ByteSource source, int outputChannels = 0, std::string* error = nullptr);
    const AudioSourceInfo& sourceInfo() const { return m_info; }
    int outputChannels() const { return m_outputChannels; }

    // The next block of converted frames into out (frames x channels samples, replacing its contents).
    // Block: out holds at least one frame. End: the whole stream was converted. Error: reading or
    // decoding failed, or the stream ended well before its announced length (a truncated file); the
    // reason is in error().
    Status readBlock(std::vector<std::int16_t>& out);
    const std::string& error() const { return m_error; }
    // Frames handed out so far (what was really decoded, not an estimate).
    std::uint64_t framesConverted() const { return m_framesConverted; }
    // True when the frames converted fall short of expectedFrames (44.1 kHz) by more than the larger of one
    // second and 2 %: compressed formats announce their length only roughly, a cut-off file falls well short.
    bool endsShortOf(std::uint64_t expectedFrames) const;

private:
    bool setUp(bool opened, int outputChannels, std::string* error);
    std::unique_ptr<AudioDecoder> m_decoder;
    AudioSourceInfo m_info;
    int m_outputChannels = 0;
    std::uint64_t m_framesConverted = 0;
    std::string m_error;
};

} // namespace media
