#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace dvtest {

// How long a test waits for another thread before it gives up and fails. Far beyond anything a loaded
// machine needs, and far below ctest's time-out: it turns a hang into a failure that says what never
// happened, not into a silent stall of the whole program.
inline constexpr std::chrono::seconds kGiveUpAfter{60};

// Yields until `done()` holds, calling `step()` between checks (pumping the main run loop, for instance).
// Returns done(): false only when the limit passed first, which the caller reports with what it waited for.
template <typename Condition, typename Step>
bool spinUntil(Condition&& done, Step&& step, std::chrono::seconds limit = kGiveUpAfter)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return done();
        step();
    }
    return true;
}

template <typename Condition> bool spinUntil(Condition&& done, std::chrono::seconds limit = kGiveUpAfter)
{
    return spinUntil(
        done, [] { std::this_thread::yield(); }, limit);
}

// For a wait inside a library that takes no time limit (closing a JACK client joins its threads): while
// armed, a watchdog thread ends the program with a message naming `what` once `limit` has passed, so a
// hang fails the program at once rather than stalling it (the ThreadSanitizer step has no time-out).
// Destroying the watchdog disarms it; it never fires in a run that does not hang.
class Watchdog
{
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = kGiveUpAfter)
        : m_what(std::move(what)), m_thread([this, limit] { watch(limit); })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, limit, [this] { return m_disarmed; })) return;
        std::fprintf(stderr, "\nGave up after %lld s: %s never finished.\n",
                     static_cast<long long>(limit.count()), m_what.c_str());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_disarmed = false;
    std::thread m_thread; // last: starts once the members it reads exist
};

} // namespace dvtest
