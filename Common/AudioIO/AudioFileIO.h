#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SampleData;

// The format of an opened audio file, as the reader reports it.
struct AudioFileFormat
{
    double mSampleRate = 0.0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0; // 0 for compressed data
    std::uint32_t mBytesPerFrame = 0;
};

// The error handed to a delegate: domain "FileIO", code -1 and the message.
struct AudioFileIOError
{
    std::string domain = "FileIO";
    int code = -1;
    std::string localizedDescription;
};

class AudioFileIODelegate
{
public:
    virtual ~AudioFileIODelegate() = default;
    virtual void didFailWithError(const AudioFileIOError& error) = 0;
};

// An audio file opened for reading: WAV files through our own chunk walk, other formats through the
// platform's decoder. Frames come out as interleaved 16-bit samples.
class AudioFileHandle
{
public:
    virtual ~AudioFileHandle() = default;
    // Reads up to `count` frames from frame `start`; returns the frames read, -1 on error.
    virtual std::int64_t readPackets(std::uint64_t start, std::uint32_t count, std::int16_t* out) = 0;
    virtual AudioFileFormat format() const = 0;
    virtual std::uint64_t packetCount() const = 0;
    virtual std::uint64_t byteCount() const = 0;
};
using AudioFileID = std::unique_ptr<AudioFileHandle>;

// Reads sample files (16-bit, 44,100 Hz, mono or stereo) into sample pool slots and writes WAV copies of
// sample data: whole, trimmed to a frame range, and reversed. One object per operation and thread.
class AudioFileIO
{
public:
    AudioFileIO() = default;
    virtual ~AudioFileIO() = default;

    bool openFile(const std::string& path, AudioFileID& fileId);
    bool readProperties(AudioFileID& fileId);
    // Reads the whole file into a slot the pool handed out. A failed read gives the slot back.
    bool readFile(const std::string& path, SampleData* sampleData, const std::string& identifier);
    bool writeFile(const std::string& path, const std::int16_t* data, int packetLength, int channelsCount);
    // Copies frames start..end-1 of the source (end < 0: to the end), clamped to the source's length.
    bool writeCuttedFile(int start, int end, const std::string& sourcePath,
                         const std::string& destinationPath, bool reverse);
    bool writeCuttedFile(int start, int end, const std::string& sourcePath,
                         const std::string& destinationPath);
    // Copies frames start..end-1 of the source (clamped to its length) to a new WAV file, a block at a time:
    // regions of long recordings lie past 2^31 bytes and need not fit in memory. A failed write leaves no
    // file behind.
    bool writeFrameRange(std::int64_t start, std::int64_t end, const std::string& sourcePath,
                         const std::string& destinationPath);
    static void reverseData(std::int16_t* data, unsigned packetCount, unsigned channelsCount);
    void handleError(const std::string& message);

    AudioFileIODelegate* delegate() const { return m_delegate; }
    void setDelegate(AudioFileIODelegate* delegate) { m_delegate = delegate; }
    std::uint64_t packetCount() const { return packetCount_; }
    void setPacketCount(std::uint64_t count) { packetCount_ = count; }
    float frequency() const { return static_cast<float>(asbd_.mSampleRate); }
    std::int32_t audioChannelsCount() const { return static_cast<std::int32_t>(asbd_.mChannelsPerFrame); }

private:
    AudioFileFormat asbd_;
    std::uint64_t packetCount_ = 0;
    std::uint64_t bytesCount_ = 0;
    AudioFileIODelegate* m_delegate = nullptr; // not owned
};
