#pragma once

#include <cstdint>

// The host time base: nanoseconds of the raw monotonic clock, the one the tempo-sync session uses. Audio time
// stamps carry it, and the tempo-sync session converts it to its own microsecond clock.
namespace hosttime {

// Now, in host ticks. any thread, real-time safe
std::uint64_t now() noexcept;
// Host ticks per second (denominator x 1e9 / numerator of the time base: 1e9 here). any thread
double ticksPerSecond() noexcept;

} // namespace hosttime

// Time stamp of one audio cycle as the device layer hands it to the render callbacks.
struct AudioTimeStamp
{
    double mSampleTime = 0.0;    // frame count of the device at the cycle's first frame
    std::uint64_t mHostTime = 0; // host ticks at the cycle's first frame
    std::uint32_t mFlags = 0;
};
