#include "platform/link/HostTime.h"

#include <time.h>

namespace hosttime {

// The tempo-sync session reads CLOCK_MONOTONIC_RAW on Linux; host times must come from the same clock,
// or every beat the session gives for a host time is off by the drift between the two clocks.
std::uint64_t now() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

double ticksPerSecond() noexcept
{
    return 1.0e9;
}

} // namespace hosttime
