#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

TEST(RealtimeGuard, CountsAllocationsAndLocksOnlyInsideScope)
{
    std::mutex m;
    dvtest::resetRealtimeViolations();
    {
        auto outside = std::make_unique<int>(1);
        std::lock_guard lock(m);
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);

    {
        dvtest::RealtimeScope scope;
        std::vector<int> v(16);
        std::lock_guard lock(m);
    }
    const auto counts = dvtest::realtimeViolations();
    EXPECT_EQ(counts.allocations, 1u);
    EXPECT_EQ(counts.frees, 1u);
    EXPECT_EQ(counts.locks, 1u);
}
