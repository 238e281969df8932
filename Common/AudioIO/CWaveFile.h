#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "platform/foundation/File.h"

#include <cstdint>
#include <memory>
#include <string>

// Random-access reader and writer of PCM WAV files. Writes 16-bit files with the canonical 44-byte
// header; reads 16- and 24-bit mono or stereo files as 16-bit frames. One thread at a time.
class CWaveFile
{
public:
    using SamplePos = std::int64_t;

    static constexpr std::uint32_t kConversionFrames = 4096;

    CWaveFile() = default;
    virtual ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Creates or empties the file and writes a header for 0 frames. readable opens it "w+b" so blocks
    // can be read back while writing. Only 1 or 2 channels.
    // bufferBytes, when not 0, is the size of the writes the disk sees (a long file written in small
    // blocks).
    bool OpenSaveFile(const std::string& path, unsigned channels, bool readable, std::size_t bufferBytes = 0);
    // Writes count frames at the current position; false and nothing changed on a short write.
    bool PushSamples(const short* frames, MixSamplePos count);
    void SetSamplePos(MixSamplePos p);
    bool TruncateToNumSamples(MixSamplePos n);

    // Opens a 16- or 24-bit PCM file of 1 or 2 channels for reading. The frame count never exceeds the
    // audio bytes really present in the file.
    bool OpenLoadFile(const std::string& path);
    // Reads up to count frames of 16-bit samples (count x channels shorts); whatever cannot be read is
    // filled with zeros. Returns the frames really read.
    MixSamplePos PullSamples(short* buffer, MixSamplePos count);

    MixSamplePos GetNumSamples() const { return m_frames; }
    MixSamplePos GetSamplePos() const { return m_position; }
    unsigned GetNumChannels() const { return m_channels; }
    std::uint32_t GetSampleRate() const { return m_sampleRate; }
    bool IsOpen() const { return m_file.isOpen(); }
    bool IsWriteMode() const { return m_writeMode; }
    const std::string& GetPath() const { return m_path; }

private:
    bool writeHeader();
    void closeFile();
    SamplePos readFrames16(short* buffer, SamplePos n);
    SamplePos readFrames24(short* buffer, SamplePos n);

    std::uint32_t m_sampleRate = 44100;
    SamplePos m_frames = 0;
    SamplePos m_truncateTarget = 0;
    std::uint32_t m_channels = 0;
    std::uint32_t m_bytesPerFrame = 1;
    foundation::File m_file;
    std::uint32_t m_dataOffset = 0;
    bool m_writeMode = false;
    std::string m_path;
    bool m_needsTruncate = false;
    std::unique_ptr<std::uint8_t[]> m_conversionBuffer;
    SamplePos m_position = 0;
};
