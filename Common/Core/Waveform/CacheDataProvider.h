#pragma once
// The reduced copy of a long song: one min/max pair of the first channel per step of 441 frames or more,
// at most 262,144 points. Filled buffer by buffer while the song imports (the import queue), written to and
// read from the song's "wcd" file (CacheStorage), and asked for ranges in frames once complete.
#include <cstdint>
#include <string>
#include <vector>

class CacheDataProvider
{
public:
    static constexpr int kBaseStep = 441;

    // An empty copy for loadFromCache.
    CacheDataProvider() = default;
    // A copy to fill for a song of this many frames.
    explicit CacheDataProvider(int sampleLength);

    // The step, in frames per point, for a song of this length; pointCount receives the points.
    static int approximationStep(int sampleLength, int* pointCount = nullptr);

    // One buffer of interleaved 16-bit frames. A window cut short by the buffer's end is carried on into
    // the next buffer, so the points do not depend on how the song is split into buffers.
    void appendData(const std::int16_t* data, std::int64_t bytes, int channels);
    // Keeps the filled points but the last and writes them to the file.
    bool finalize(const std::string& path);
    bool loadFromCache(const std::string& path);

    int getMinValueFromRange(int from, int to, int unused) const;
    int getMaxValueFromRange(int from, int to, int unused) const;
    int getApproximationStep() const { return m_step; }
    int getScaledPointsCount() const { return m_pointCount; }
    int getSampleLength() const { return m_sampleLength; }
    int getFilledPoints() const { return m_filled; }
    std::int64_t getAppendedFrames() const { return m_appended; }
    const std::int16_t* minima() const { return m_minima.data(); }
    const std::int16_t* maxima() const { return m_maxima.data(); }

private:
    bool mapRange(int from, int to, int& first, int& last) const;

    int m_sampleLength = 0;
    int m_pointCount = 0;
    std::int64_t m_appended = 0;
    int m_filled = 0;
    std::vector<std::int16_t> m_minima;
    std::vector<std::int16_t> m_maxima;
    int m_step = kBaseStep;
    float m_ratio = 0; // points per frame
    // The window the last buffer left unfinished.
    int m_carryFrames = 0;
    std::int16_t m_carryMin = 0;
    std::int16_t m_carryMax = 0;
};
