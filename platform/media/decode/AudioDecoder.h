#pragma once
// Decodes the best audio stream of a file, or of bytes read as they come, and converts what it decodes to
// interleaved 16-bit frames at the rate and channel count asked for (more channels are mixed down, fewer
// spread). Block by block: only what the caller keeps is held. One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media {

// The source as its container and decoder describe it.
struct DecodedSource
{
    int sampleRate = 0;
    int channels = 0;
    // Bits per sample of uncompressed integer PCM; 0 for compressed or floating-point data.
    unsigned bitsPerChannel = 0;
    double durationSeconds = 0.0; // of the stream, else of the container; 0 when unknown
    std::uint64_t frames = 0; // at the source rate: exact for PCM, an estimate from the duration otherwise
    std::uint64_t containerBytes = 0; // the size of the file; 0 for a stream
};

// How trouble in the input is taken.
struct DecodePolicy
{
    // A packet the decoder refuses (a header delivered again, a damaged packet) is skipped: the frames
    // really decoded are what count. Otherwise it is an error.
    bool skipRefusedPackets = true;
    // A failure to read ends the input as its end does. Otherwise it is an error.
    bool readFailureEndsInput = false;
};

class AudioDecoder
{
public:
    enum class Status { Frames, End, Error };
    // Fills up to `size` bytes and returns how many it gave, 0 at the end, or a negative value to stop (an
    // abort or a failure); it may block until bytes arrive. Called on the decoder's thread.
    using ByteSource = std::function<int(std::uint8_t* buffer, int size)>;

    explicit AudioDecoder(DecodePolicy policy = {});
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // False (with the reason in error()) when the input cannot be read or holds no audio.
    bool open(const std::string& path);
    // Reads a stream: it never seeks, so rewind() fails.
    bool openStream(ByteSource source);
    // The frames handed out from now on: `channels` channels at `sampleRate`. Call once after opening.
    bool setOutput(int channels, int sampleRate);
    bool isOpen() const { return m_impl != nullptr; }
    void close();
    const DecodedSource& source() const { return m_source; }

    // Appends the next converted frames to out (channels x frames samples). Frames: at least one frame was
    // appended. End: everything was decoded, the resampler's tail included. Error: the reason is in error().
    Status decode(std::vector<std::int16_t>& out);
    // True once the decoder gave any audio at all.
    bool anyFrameDecoded() const;
    // Starts again at the first frame. False for a stream or when the file cannot seek.
    bool rewind();
    const std::string& error() const { return m_error; }

private:
    struct Impl;
    bool openInput(std::unique_ptr<Impl> impl, const char* path);
    bool fail(std::string why);
    DecodePolicy m_policy;
    std::unique_ptr<Impl> m_impl;
    DecodedSource m_source;
    std::string m_error;
};

} // namespace media
