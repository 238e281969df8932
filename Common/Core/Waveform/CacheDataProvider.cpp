/*
 * Reduces a song to minimum/maximum pairs and answers range queries from them. The copy is either
 * filled by repeated appendData calls and closed by finalize, or read back whole by loadFromCache.
 * Both routes set the point count and the points-per-frame ratio together, since mapRange needs
 * them to agree. The step depends on the song's length alone, so a loaded copy can work it out
 * again.
 */
#include "Common/Core/Waveform/CacheDataProvider.h"

#include "Common/Core/Waveform/CacheStorage.h"
#include "Common/Core/Waveform/WaveformDataHelper.h"

#include <algorithm>

// Widens the step by 441 until the points fit the limit. A song of 120,000,000 frames would give
// 272,108 points at 441, so it gets step 882 and 136,054 points. A rest shorter than a step gets
// no point.
int CacheDataProvider::approximationStep(int sampleLength, int* pointCount)
{
    const int length = std::max(sampleLength, 0);
    int step = kBaseStep;
    int count = length / step;
    while (count > CacheStorage::kMaxPoints) {
        step += kBaseStep;
        count = length / step;
    }
    if (pointCount) *pointCount = count;
    return step;
}

CacheDataProvider::CacheDataProvider(int sampleLength) : m_sampleLength(std::max(sampleLength, 0))
{
    m_step = approximationStep(m_sampleLength, &m_pointCount);
    m_minima.assign(static_cast<std::size_t>(m_pointCount), 0);
    m_maxima.assign(static_cast<std::size_t>(m_pointCount), 0);
    m_ratio = m_sampleLength > 0 ? static_cast<float>(m_pointCount) / static_cast<float>(m_sampleLength) : 0;
}

void CacheDataProvider::appendData(const std::int16_t* data, std::int64_t bytes, int channels)
{
    if (!data || channels < 1 || bytes <= 0) return;
    const std::int64_t frames = bytes / (static_cast<std::int64_t>(channels) * 2);
    std::int64_t f = 0;
    while (f < frames) {
        if (m_filled >= m_pointCount) return; // full: the frames of this buffer are not counted
        // Takes frames up to the end of the window or of the buffer, whichever comes first. With
        // step 441, a buffer of 1,000 frames fills two points and carries 118; the next one starts
        // with a take of 323.
        const std::int64_t take = std::min<std::int64_t>(m_step - m_carryFrames, frames - f);
        const int minValue = WaveformDataHelper::getMinValueFromRange(0, static_cast<int>(take),
                                                                      data + f * channels, channels);
        const int maxValue = WaveformDataHelper::getMaxValueFromRange(0, static_cast<int>(take),
                                                                      data + f * channels, channels);
        if (m_carryFrames == 0) {
            m_carryMin = static_cast<std::int16_t>(minValue);
            m_carryMax = static_cast<std::int16_t>(maxValue);
        } else {
            m_carryMin = std::min<std::int16_t>(m_carryMin, static_cast<std::int16_t>(minValue));
            m_carryMax = std::max<std::int16_t>(m_carryMax, static_cast<std::int16_t>(maxValue));
        }
        m_carryFrames += static_cast<int>(take);
        f += take;
        if (m_carryFrames == m_step) {
            m_minima[static_cast<std::size_t>(m_filled)] = m_carryMin;
            m_maxima[static_cast<std::size_t>(m_filled)] = m_carryMax;
            ++m_filled;
            m_carryFrames = 0;
        }
    }
    m_appended += frames;
}

bool CacheDataProvider::finalize(const std::string& path)
{
    // The ratio follows the reduced count: 44,100 frames fill 100 points, 99 stay, and the ratio
    // becomes 99 / 44,100. With one filled point or none the count is 0, and loadFromCache refuses
    // such a file.
    m_pointCount = std::max(m_filled - 1, 0);
    m_ratio = m_sampleLength > 0 ? static_cast<float>(m_pointCount) / static_cast<float>(m_sampleLength) : 0;
    return CacheStorage::saveData(path, m_minima.data(), m_maxima.data(), m_sampleLength, m_pointCount);
}

bool CacheDataProvider::loadFromCache(const std::string& path)
{
    const CacheHeader header = CacheStorage::getHeader(path);
    if (header.pointCount < 1) return false;
    // Read into local arrays first, so a refused file leaves this copy as it was.
    std::vector<std::int16_t> minima(static_cast<std::size_t>(header.pointCount));
    std::vector<std::int16_t> maxima(static_cast<std::size_t>(header.pointCount));
    if (!CacheStorage::loadData(path, minima.data(), maxima.data())) return false;
    m_sampleLength = header.sampleLength;
    m_pointCount = header.pointCount;
    m_filled = header.pointCount;
    m_appended = header.sampleLength;
    // The step the file was made with, so that the WAV reads of a zoomed-in view fit the read buffer.
    m_step = approximationStep(m_sampleLength);
    // The length is above 0 here, as getHeader reports no points otherwise.
    m_ratio = static_cast<float>(m_pointCount) / static_cast<float>(m_sampleLength);
    m_minima = std::move(minima);
    m_maxima = std::move(maxima);
    return true;
}

bool CacheDataProvider::mapRange(int from, int to, int& first, int& last) const
{
    // With 99 points for 44,100 frames, frames 4,410 to 8,820 map to points 9 and 19. An end that
    // maps past the last point fails the whole range, which both callers answer with 0.
    last = static_cast<int>(static_cast<float>(to) * m_ratio);
    if (last >= m_pointCount || last < 0) return false;
    first = std::clamp(static_cast<int>(static_cast<float>(from) * m_ratio), 0, last);
    return true;
}

int CacheDataProvider::getMinValueFromRange(int from, int to, int) const
{
    int first = 0, last = 0;
    if (!mapRange(from, to, first, last)) return 0;
    return WaveformDataHelper::getMinValueFromRange(first, last, m_minima.data(), 1);
}

int CacheDataProvider::getMaxValueFromRange(int from, int to, int) const
{
    int first = 0, last = 0;
    if (!mapRange(from, to, first, last)) return 0;
    return WaveformDataHelper::getMaxValueFromRange(first, last, m_maxima.data(), 1);
}
