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
    m_bufferSamples = step * 2 * m_channels;
    m_buffer.assign(static_cast<std::size_t>(m_bufferSamples), 0);
}

FileDataProvider::~FileDataProvider() = default; // closes the file with its handle

int FileDataProvider::readFrames(int from, int to)
{
    if (!m_fileId || m_channels < 1 || from < 0) return 0;
    const int capacity = m_bufferSamples / m_channels;
    const int want = std::clamp(to - from, 1, capacity);
    const std::int64_t got = m_fileId->readPackets(static_cast<std::uint64_t>(from),
                                                   static_cast<std::uint32_t>(want), m_buffer.data());
    return got > 0 ? static_cast<int>(std::min<std::int64_t>(got, want)) : 0;
}

int FileDataProvider::getMinValueFromRange(int from, int to, int scaledPoints)
{
    if (m_cache && m_cache->getScaledPointsCount() > scaledPoints)
        return m_cache->getMinValueFromRange(from, to, scaledPoints);
    // Only the frames actually read: the file's end and the buffer's size both cut a range short.
    const int frames = readFrames(from, to);
    if (frames < 1) return 0;
    return WaveformDataHelper::getMinValueFromRange(0, frames, m_buffer.data(), m_channels);
}

int FileDataProvider::getMaxValueFromRange(int from, int to, int scaledPoints)
{
    if (m_cache && m_cache->getScaledPointsCount() > scaledPoints)
        return m_cache->getMaxValueFromRange(from, to, scaledPoints);
    const int frames = readFrames(from, to);
    if (frames < 1) return 0;
    return WaveformDataHelper::getMaxValueFromRange(0, frames, m_buffer.data(), m_channels);
}
