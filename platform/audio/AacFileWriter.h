#pragma once
// Writes AAC in an M4A file (FFmpeg's AAC encoder and its "ipod" muxer) from interleaved 16-bit frames,
// converting the rate when the file's rate differs from the input's. One thread at a time.
#include "platform/audio/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace audio {

inline constexpr Status kErrFileCreate = fourCharCode("!cre"); // the destination cannot be created
inline constexpr Status kErrCodecUnavailable =
    fourCharCode("!aac");                                 // no AAC encoder, or it refused the format
inline constexpr Status kErrWrite = fourCharCode("!wri"); // encoding or writing failed

class AacFileWriter
{
public:
    AacFileWriter();
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    // Creates (or empties) the file. fileRate 0 keeps the input rate. 1 or 2 channels.
    Status create(const std::string& path, double inputRate, unsigned channels, double fileRate = 0.0);
    // Encodes `frames` interleaved frames.
    Status write(const std::int16_t* frames, std::uint32_t count);
    // Flushes the encoder and writes the file's index. The file is complete only after this succeeded.
    Status close();
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace audio
