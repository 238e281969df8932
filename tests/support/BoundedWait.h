#pragma once

#include <chrono>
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

} // namespace dvtest
