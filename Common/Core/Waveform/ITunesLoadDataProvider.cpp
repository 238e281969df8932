/*
 * Builds the picture of a song before all of it has arrived. Each buffer is placed by the frames
 * received so far against the announced length, its minima and maxima go into the points it spans,
 * and the same buffer is then passed to the reduced copy. The received count moves on last,
 * because the placing needs its value from before the buffer.
 */
#include "Common/Core/Waveform/ITunesLoadDataProvider.h"

#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/WaveformDataHelper.h"

#include <algorithm>

// m_points is declared before the two arrays, so it already holds its clamped value when they are
// sized with it.
ITunesLoadDataProvider::ITunesLoadDataProvider(CacheDataProvider* cache, int points, int expectedFrames,
                                               float rate)
    : m_expected(expectedFrames), m_points(std::max(points, 0)), m_rate(rate),
      m_minima(static_cast<std::size_t>(m_points), 0), m_maxima(static_cast<std::size_t>(m_points), 0),
      m_cache(cache)
{}

int ITunesLoadDataProvider::getMinValueFromRange(int from, int, int)
{
    return from >= 0 && from < m_points ? m_minima[static_cast<std::size_t>(from)] : 0;
}

int ITunesLoadDataProvider::getMaxValueFromRange(int from, int, int)
{
    return from >= 0 && from < m_points ? m_maxima[static_cast<std::size_t>(from)] : 0;
}

void ITunesLoadDataProvider::appendData(const std::int16_t* data, std::int64_t bytes, int channels)
{
    if (!data || channels < 1 || bytes <= 0) return;
    const std::int64_t frames = bytes / (static_cast<std::int64_t>(channels) * 2);
    if (frames < 1) return;
    // 64-bit: points × frames of a long song passes 2^31; an unknown length has no place for the points.
    if (m_expected > 0 && m_points > 0) {
        const std::int64_t p = m_points;
        // With 100 points and 44,100 frames expected, a first buffer of 1,000 frames covers points
        // 0 and 1, 500 frames each, and the next starts at 100 × 1,000 / 44,100 = 2.
        const std::int64_t first = p * m_received / m_expected;
        const std::int64_t n = std::max<std::int64_t>(p * (m_received + frames) / m_expected - first, 1);
        const std::int64_t share = frames / n;
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t index = first + k;
            if (index < 0) continue;
            // Frames beyond the announced length find no point here but still reach the reduced
            // copy.
            if (index >= p) break;
            const std::int64_t begin = k * share;
            if (begin >= frames) break;
            const std::int64_t end = std::min((k + 1) * share, frames);
            m_minima[static_cast<std::size_t>(index)] =
                static_cast<std::int16_t>(WaveformDataHelper::getMinValueFromRange(
                    static_cast<int>(begin), static_cast<int>(end), data, channels));
            m_maxima[static_cast<std::size_t>(index)] =
                static_cast<std::int16_t>(WaveformDataHelper::getMaxValueFromRange(
                    static_cast<int>(begin), static_cast<int>(end), data, channels));
        }
    }
    if (m_cache) m_cache->appendData(data, bytes, channels);
    m_received += frames;
}
