#pragma once
// A counted lock that keeps the machine awake while long work runs (recording, database rebuilds, downloads).
// The first lock disables the application's idle timer and the last unlock enables it again; the switch is
// made on the main thread by the handler the window host installs (nothing happens without one).

#include <cstdint>
#include <functional>

class DVWakeLock
{
public:
    DVWakeLock() = delete;

    // Any thread. Each lock is paired with one unlock; an unlock at count 0 does nothing.
    static void lock();
    static void unlock();

    // The current count. Any thread.
    static std::int64_t count();

    // Called on the main thread with true when the idle timer must be disabled, false when enabled again.
    // Main thread, at start-up (pass nullptr to remove).
    static void setIdleTimerHandler(std::function<void(bool idleTimerDisabled)> handler);
};
