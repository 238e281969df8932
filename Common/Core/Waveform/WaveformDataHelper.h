#pragma once
// Minimum and maximum of the first channel of interleaved 16-bit frames from (included) to (excluded).
// The start value is frame `from`, so a range of at most one frame gives that frame.
#include <cstdint>

class WaveformDataHelper
{
public:
    static int getMinValueFromRange(int from, int to, const std::int16_t* data, int stride)
    {
        const std::int64_t step = stride;
        std::int16_t value = data[from * step];
        for (std::int64_t i = (from + 1) * step, end = to * step; i < end; i += step)
            if (data[i] < value) value = data[i];
        return value;
    }
    static int getMaxValueFromRange(int from, int to, const std::int16_t* data, int stride)
    {
        const std::int64_t step = stride;
        std::int16_t value = data[from * step];
        for (std::int64_t i = (from + 1) * step, end = to * step; i < end; i += step)
            if (data[i] > value) value = data[i];
        return value;
    }
};
