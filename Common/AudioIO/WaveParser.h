#pragma once

#include <cstdint>
#include <string>

namespace foundation {
class File;
}

// Walks the chunks of a WAV file and decides whether it can be imported: 16-bit PCM at 44,100 Hz, mono or
// stereo, with audio data. Also keeps the "smpl" and "inst" details of the file.
class WaveParser
{
public:
    struct FormatChunk
    {
        std::uint16_t format = 0;
        std::uint16_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t bytesPerSecond = 0;
        std::uint16_t bytesPerFrame = 0;
        std::uint16_t bitsPerSample = 0;
    };
    struct SampleLoop
    {
        std::uint32_t identifier = 0;
        std::uint32_t type = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t fraction = 0;
        std::uint32_t playCount = 0;
    };
    struct SamplerChunk
    {
        std::uint32_t manufacturer = 0;
        std::uint32_t product = 0;
        std::uint32_t samplePeriod = 0;
        std::uint32_t midiUnityNote = 0;
        std::uint32_t midiPitchFraction = 0;
        std::uint32_t smpteFormat = 0;
        std::uint32_t smpteOffset = 0;
        std::uint32_t numSampleLoops = 0;
        std::uint32_t samplerData = 0;
    };
    struct InstrumentChunk
    {
        std::int8_t unshiftedNote = 0;
        std::int8_t fineTune = 0;
        std::int8_t gain = 0;
        std::int8_t lowNote = 0;
        std::int8_t highNote = 0;
        std::int8_t lowVelocity = 0;
        std::int8_t highVelocity = 0;
        std::int8_t pad = 0;
    };

    // Any thread (one object per thread). True when the file is an importable WAV file.
    bool openWavFile(const std::string& path);
    // The chunk walk alone: true when the file starts with a RIFF (or big-endian RIFX) header and every chunk
    // could be visited; fills the fields without judging the format.
    bool parseChunks(const std::string& path);
    // The same on a file already open for reading (its position is moved).
    bool parseChunks(foundation::File& file);
    // The audio bytes of the "data" chunk really present in the file (the chunk size may claim more).
    std::uint64_t dataBytesPresent() const { return m_dataBytesPresent; }
    // True when the fields say 16-bit PCM at 44,100 Hz, one or two channels, with a "data" chunk.
    bool isImportable() const;
    // True when the "data" chunk came before any "fmt " chunk.
    bool dataBeforeFmt() const { return m_dataBeforeFmt; }

    std::int32_t m_dataOffset = 0;
    std::uint32_t m_fileSize = 0;
    std::uint32_t m_frameCount = 0;
    bool m_hasRiffHeader = false; // "RIFF" or "RIFX"
    bool m_bigEndian = false;     // "RIFX": numbers and samples big-endian
    bool m_hasFmtChunk = false;
    bool m_hasSmplChunk = false;
    bool m_hasInstChunk = false;
    bool m_hasDataChunk = false;
    bool m_hasSampleLoop = false;
    std::uint8_t m_riffHeader[12] = {};
    std::uint32_t m_fmtChunkSize = 0;
    FormatChunk m_fmt;
    std::uint32_t m_smplChunkSize = 0;
    SamplerChunk m_smpl;
    SampleLoop m_loop;
    std::uint32_t m_instChunkSize = 0;
    InstrumentChunk m_inst;
    std::uint32_t m_dataChunkSize = 0;

private:
    std::uint64_t m_dataBytesPresent = 0;
    bool m_dataBeforeFmt = false;
};
