/*
 * Reads the system clock, which jumps when the time is set, so differences are no reliable measure
 * of duration.
 */
#include "platform/foundation/TimeUtils.h"

#include <chrono>

namespace foundation {

double timeIntervalSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double timeIntervalSinceReferenceDate()
{
    return timeIntervalSince1970() - kReferenceDateUnixOffset;
}

} // namespace foundation
