#pragma once
// The waveform source of an imported song: the reduced copy answers while the view is zoomed out further
// than the copy's resolution, the song's WAV file itself when it is zoomed in further. Main thread.
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Core/Waveform/BaseDataProvider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CacheDataProvider;

class FileDataProvider : public BaseDataProvider
{
public:
    // cache: not owned; it outlives this source.
    FileDataProvider(CacheDataProvider* cache, const std::string& wavPath);
    ~FileDataProvider() override;

    int getMinValueFromRange(int from, int to, int scaledPoints) override;
    int getMaxValueFromRange(int from, int to, int scaledPoints) override;
    int getLength() override { return m_length; }
    float getFrequency() override { return m_io ? m_io->frequency() : 0.0f; }

    // Frames read ahead at once: neighbouring columns ask for neighbouring ranges, and one read per column
    // (two per point, for its minimum and its maximum) would cost a frame its budget in system calls.
    static constexpr int kReadAheadFrames = 32768;

private:
    // The frames from .. to (at least one, at most two steps), as present in the file; count receives how
    // many there are (0 past the end or on an error).
    const std::int16_t* framesFor(int from, int to, int& count);

    int m_length = 0;
    std::vector<std::int16_t> m_buffer;
    int m_channels = 0;
    std::string m_path;
    std::unique_ptr<AudioFileIO> m_io;
    AudioFileID m_fileId;
    CacheDataProvider* m_cache = nullptr; // not owned
    int m_bufferSamples = 0;              // the most one range may span: two steps
    int m_windowStart = 0;                // the first frame in m_buffer
    int m_windowFrames = 0;               // frames in m_buffer
    bool m_windowLoaded = false;
};
