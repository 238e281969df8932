/*
 * Clears, copies, mixes and converts sample buffers supplied by the caller, keeping no state
 * between calls. A count of zero or less leaves the buffers untouched.
 */
#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"

#include <cstring>

// The block loops below handle eight samples (four frames) per step so the compiler can vectorise them;
// the scalar tails give the same values sample by sample.

void ClearSamples(float* buffer, int count) noexcept
{
    // A negative count cast to size_t would become a huge length, so it is stopped here.
    if (count > 0) std::memset(buffer, 0, static_cast<std::size_t>(count) * sizeof(float));
}

void CopySamples(const float* source, int count, float* destination) noexcept
{
    // memmove, unlike memcpy, allows source and destination to overlap.
    if (count > 0) std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(float));
}

void OverlaySamples(const float* source, int count, float* destination) noexcept
{
    int i = 0;
    // With count 11, one block handles samples 0 to 7 and the tail handles 8 to 10.
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) destination[i + k] += source[i + k];
    for (; i < count; ++i) destination[i] += source[i];
}

void Convert16To32Float10(const std::int16_t* source, int count, float* destination) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) destination[i + k] = static_cast<float>(source[i + k]) * kInt16ToFloat10;
    for (; i < count; ++i) destination[i] = static_cast<float>(source[i]) * kInt16ToFloat10;
}

void Convert16StereoTo32Float10Deint(const std::int16_t* source, int frames, float* left,
                                     float* right) noexcept
{
    int i = 0;
    for (; i + 4 <= frames; i += 4) {
        // Interleaved frame n holds left at 2n and right at 2n + 1, so frame 3 reads source[6] and
        // source[7].
        for (int k = 0; k < 4; ++k) {
            left[i + k] = static_cast<float>(source[2 * (i + k)]) * kInt16ToFloat10;
            right[i + k] = static_cast<float>(source[2 * (i + k) + 1]) * kInt16ToFloat10;
        }
    }
    for (; i < frames; ++i) {
        left[i] = static_cast<float>(source[2 * i]) * kInt16ToFloat10;
        right[i] = static_cast<float>(source[2 * i + 1]) * kInt16ToFloat10;
    }
}
