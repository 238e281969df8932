/*
 * Serves waveform ranges straight from a sample's memory without copying it, and hands out the
 * sample's start, end and length for its picture.
 */
#include "Common/Core/Waveform/MemoryDataProvider.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Core/Waveform/WaveformDataHelper.h"

std::unique_ptr<MemoryDataProvider> MemoryDataProvider::fromSampleData(const SampleData* sample,
                                                                       Selection* selection)
{
    // Cleared first, so a call without a sample leaves no old values behind.
    if (selection) *selection = {};
    if (!sample) return std::make_unique<MemoryDataProvider>();
    if (selection)
        *selection = {sample->getSampleStart(), sample->getSampleEnd(),
                      static_cast<std::int32_t>(sample->getLength())};
    return std::make_unique<MemoryDataProvider>(
        sample->getLeftBuffer(), static_cast<int>(sample->getLength()), sample->getSampleRate(), 1);
}

int MemoryDataProvider::getMinValueFromRange(int from, int to, int)
{
    // A range that reaches outside the sample is answered with 0, not cut to fit. In an empty
    // source a range from 0 up stops here, before the null pointer.
    if (from < 0 || to >= m_length) return 0;
    return WaveformDataHelper::getMinValueFromRange(from, to, m_samples, m_channels);
}

int MemoryDataProvider::getMaxValueFromRange(int from, int to, int)
{
    if (from < 0 || to >= m_length) return 0;
    return WaveformDataHelper::getMaxValueFromRange(from, to, m_samples, m_channels);
}
