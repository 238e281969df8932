#pragma once

#include <cstdint>
#include <type_traits>

// One frame of the audio path: two signed 16-bit samples, left then right, interleaved. Input and output
// buffers, the voice engine's output and the mixdown pull are arrays of this frame.
struct tStereo16bit
{
    std::int16_t left = 0;
    std::int16_t right = 0;

    bool operator==(const tStereo16bit&) const = default;
};

static_assert(sizeof(tStereo16bit) == 4 && std::is_trivially_copyable_v<tStereo16bit>,
              "frames are read and written as interleaved 16-bit pairs");
