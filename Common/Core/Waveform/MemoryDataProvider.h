#pragma once
// A waveform source over 16-bit frames that lie in memory; the sample's owner keeps them alive.
#include "Common/Core/Waveform/BaseDataProvider.h"

#include <cstdint>
#include <memory>

class SampleData;

class MemoryDataProvider : public BaseDataProvider
{
public:
    MemoryDataProvider() = default;
    MemoryDataProvider(const std::int16_t* samples, int length, float rate, int channels)
        : m_samples(samples), m_length(samples ? length : 0), m_channels(channels), m_rate(rate)
    {}

    // Where a sample's start and end lie, for the braces of its picture.
    struct Selection
    {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::int32_t length = 0;
    };

    // The left channel of a loaded sample (stride 1); an empty source for none or a sample without data.
    // selection, when given, receives the sample's start, end and length.
    static std::unique_ptr<MemoryDataProvider> fromSampleData(const SampleData* sample,
                                                              Selection* selection = nullptr);

    int getMinValueFromRange(int from, int to, int scaledPoints) override;
    int getMaxValueFromRange(int from, int to, int scaledPoints) override;
    int getLength() override { return m_length; }
    float getFrequency() override { return m_rate; }

private:
    const std::int16_t* m_samples = nullptr; // not owned
    int m_length = 0;
    int m_channels = 1;
    float m_rate = 0;
};
