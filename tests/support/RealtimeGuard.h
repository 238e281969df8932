#pragma once

#include <cstddef>

// Catches real-time violations in tests. While a thread holds a RealtimeScope, every allocation and free it
// makes (operator new, the malloc family, anything a library allocates) and every call that can block on
// another thread (mutex lock, try-lock and timed lock, read-write locks, spin locks, semaphore waits,
// condition waits) is counted. Allocations are seen through the sanitizer's allocator hooks, or by
// interposing the C library's malloc family in a build without sanitizers; the blocking calls by
// interposition. Render-path tests wrap each render call in a scope and expect zero violations.
namespace dvtest {

struct RealtimeCounts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t locks = 0; // locks, try-locks and waits of every kind
    std::size_t total() const { return allocations + frees + locks; }
};

// Marks the current thread as a render thread for the scope's lifetime. Scopes nest.
class RealtimeScope
{
public:
    RealtimeScope() noexcept;
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;
};

// Counts summed over every thread since the last reset. Any thread.
RealtimeCounts realtimeViolations() noexcept;
void resetRealtimeViolations() noexcept;

} // namespace dvtest
