/*
 * Reads the system's wall clock, which can jump backwards when it is reset.
 */
#include "Common/AudioEngine/GeneralClasses/CTimeClock.h"

#include <sys/time.h>

double CTimeClock::GetCurrentTime()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}
