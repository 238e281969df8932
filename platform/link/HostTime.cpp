#include "platform/link/HostTime.h"

#include <chrono>

namespace hosttime {

std::uint64_t now() noexcept
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

double ticksPerSecond() noexcept
{
    return 1.0e9;
}

} // namespace hosttime
