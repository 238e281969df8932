#pragma once
// The waveform source of a song while it imports: the whole song spread over P points (the view's width
// when the import began), filled from left to right as buffers arrive, each buffer passed on to the
// reduced copy. appendData runs on the import queue; its owner guards it against the main thread's reads.
#include "Common/Core/Waveform/BaseDataProvider.h"

#include <cstdint>
#include <vector>

class CacheDataProvider;

class ITunesLoadDataProvider : public BaseDataProvider
{
public:
    // cache: not owned; points: P; expectedFrames: the song's announced length.
    ITunesLoadDataProvider(CacheDataProvider* cache, int points, int expectedFrames, float rate);

    // Reads point `from`; 0 beyond the points.
    int getMinValueFromRange(int from, int to, int scaledPoints) override;
    int getMaxValueFromRange(int from, int to, int scaledPoints) override;
    int getLength() override { return m_points; }
    float getFrequency() override { return m_rate; }

    void appendData(const std::int16_t* data, std::int64_t bytes, int channels);
    std::int64_t receivedFrames() const { return m_received; }

private:
    int m_expected = 0;
    int m_points = 0;
    std::int64_t m_received = 0;
    float m_rate = 0;
    std::vector<std::int16_t> m_minima;
    std::vector<std::int16_t> m_maxima;
    CacheDataProvider* m_cache = nullptr; // not owned
};
