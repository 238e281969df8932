#pragma once

// Wall-clock time of day. Main thread only (not used on the render path).
class CTimeClock
{
public:
    // Seconds since the epoch: whole seconds plus microseconds / 1,000,000.
    static double GetCurrentTime();
};
