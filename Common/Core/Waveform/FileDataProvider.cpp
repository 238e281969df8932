/*
 * Answers a range query from one of two places: the reduced copy, when it has more points than the
 * view is scaled to, or else a window of frames read from the WAV file. framesFor keeps that
 * window between calls, so a column's minimum and maximum, and the columns to its right, can share
 * one read. If the file cannot be opened, length and channel count stay 0 and file queries give 0.
 */
#include "Common/Core/Waveform/FileDataProvider.h"

#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/WaveformDataHelper.h"

#include <algorithm>
#include <limits>

FileDataProvider::FileDataProvider(CacheDataProvider* cache, const std::string& wavPath)
    : m_path(wavPath), m_io(std::make_unique<AudioFileIO>()), m_cache(cache)
{
    if (m_io->openFile(m_path, m_fileId) && m_fileId) {
        m_length =
            static_cast<int>(std::min<std::uint64_t>(m_io->packetCount(), std::numeric_limits<int>::max()));
        m_channels = std::max(m_io->audioChannelsCount(), 0);
    }
    const int step = cache ? cache->getApproximationStep() : CacheDataProvider::kBaseStep;
    // Two steps in samples: 441 × 2 × 2 = 1,764 for stereo. The window holds at least as much, so
    // the longest range framesFor allows fits in it.
    m_bufferSamples = step * 2 * m_channels;
    const int windowFrames = std::max(kReadAheadFrames, step * 2);
    m_buffer.assign(static_cast<std::size_t>(windowFrames) * static_cast<std::size_t>(m_channels), 0);
}

FileDataProvider::~FileDataProvider() = default; // closes the file with its handle

const std::int16_t* FileDataProvider::framesFor(int from, int to, int& count)
{
    count = 0;
    if (!m_fileId || m_channels < 1 || from < 0) return nullptr;
    // A range of no frames still looks at one.
    const int want = std::clamp(to - from, 1, m_bufferSamples / m_channels);
    const int capacity = static_cast<int>(m_buffer.size() / static_cast<std::size_t>(m_channels));
    // Ranges running past such a window count as covered; otherwise each would start a read that
    // brings nothing new.
    const bool atEnd = m_windowLoaded && m_windowFrames < capacity; // the window reaches the file's end
    const bool covered = m_windowLoaded && from >= m_windowStart &&
                         (from + static_cast<std::int64_t>(want) <= m_windowStart + m_windowFrames || atEnd);
    if (!covered) {
        // Fills the window from this range on, so a pass from left to right reads again only on
        // leaving it. After a negative result the next call tries again.
        const std::int64_t got = m_fileId->readPackets(static_cast<std::uint64_t>(from),
                                                       static_cast<std::uint32_t>(capacity), m_buffer.data());
        m_windowLoaded = got >= 0;
        m_windowStart = from;
        m_windowFrames = static_cast<int>(std::clamp<std::int64_t>(got, 0, capacity));
    }
    // Only frames actually read count: the file's end cuts a range short.
    count = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{m_windowStart} + m_windowFrames - from, 0, want));
    return count > 0 ? m_buffer.data() + static_cast<std::ptrdiff_t>(from - m_windowStart) * m_channels
                     : nullptr;
}

int FileDataProvider::getMinValueFromRange(int from, int to, int scaledPoints)
{
    // A copy of 10,000 points serves a view scaled to 500; at 10,000 or more the file is read.
    if (m_cache && m_cache->getScaledPointsCount() > scaledPoints)
        return m_cache->getMinValueFromRange(from, to, scaledPoints);
    int frames = 0;
    const std::int16_t* data = framesFor(from, to, frames);
    if (frames < 1) return 0;
    return WaveformDataHelper::getMinValueFromRange(0, frames, data, m_channels);
}

int FileDataProvider::getMaxValueFromRange(int from, int to, int scaledPoints)
{
    if (m_cache && m_cache->getScaledPointsCount() > scaledPoints)
        return m_cache->getMaxValueFromRange(from, to, scaledPoints);
    int frames = 0;
    const std::int16_t* data = framesFor(from, to, frames);
    if (frames < 1) return 0;
    return WaveformDataHelper::getMaxValueFromRange(0, frames, data, m_channels);
}
