#pragma once

#include <cstddef>

// Catches real-time violations in tests. The test binary replaces the global operator new/delete and
// pthread_mutex_lock; while a thread holds a RealtimeScope, every allocation, free or mutex lock it makes
// is counted. Render-path tests wrap each render call in a scope and expect zero violations.
namespace dvtest {

struct RealtimeCounts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t locks = 0;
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
