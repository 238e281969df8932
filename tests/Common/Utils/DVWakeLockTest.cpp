/*
 * Checks a process-wide lock count whose changes between zero and one reach a handler through the
 * main run loop. Tests lock and unlock, then call drain to run the loop and take the switches
 * recorded so far. Count and handler are static and outlive a test, so the fixture brings the
 * count to zero and installs its own handler each time.
 */
#include "Common/Utils/DVWakeLock.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class WakeLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation::RunLoop::main();
        while (DVWakeLock::count() > 0) DVWakeLock::unlock();
        DVWakeLock::setIdleTimerHandler([this](bool disabled) {
            EXPECT_TRUE(foundation::isMainThread());
            m_switches.push_back(disabled);
        });
    }
    void TearDown() override
    {
        while (DVWakeLock::count() > 0) DVWakeLock::unlock();
        // Switches queued by the unlocks above are delivered while the handler is still set; it is
        // cleared last because it captures this fixture.
        foundation::RunLoop::main().runOnce();
        DVWakeLock::setIdleTimerHandler(nullptr);
    }
    std::vector<bool> drain()
    {
        foundation::RunLoop::main().runOnce();
        // The exchange leaves the vector empty, so each drain reports only what came after the one
        // before.
        return std::exchange(m_switches, {});
    }

    std::vector<bool> m_switches;
};

} // namespace

TEST_F(WakeLock, UnlockWithoutLockDoesNothing)
{
    DVWakeLock::unlock();
    EXPECT_EQ(DVWakeLock::count(), 0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(WakeLock, OnlyTheFirstLockAndTheLastUnlockSwitchTheIdleTimer)
{
    DVWakeLock::lock();
    DVWakeLock::lock();
    DVWakeLock::lock();
    EXPECT_TRUE(m_switches.empty()); // delivered on the main loop, not inside the call
    EXPECT_EQ(drain(), std::vector<bool>{true});
    DVWakeLock::unlock();
    DVWakeLock::unlock();
    EXPECT_EQ(DVWakeLock::count(), 1);
    EXPECT_TRUE(drain().empty()); // still disabled
    DVWakeLock::unlock();
    EXPECT_EQ(drain(), std::vector<bool>{false});
}

TEST_F(WakeLock, BalancedFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                DVWakeLock::lock();
                DVWakeLock::unlock();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(DVWakeLock::count(), 0);
    const auto switches = drain();
    // Switches alternate, starting with "disabled" and ending with "enabled".
    ASSERT_FALSE(switches.empty());
    // How often the count touches zero depends on thread timing, so only the order is checked, not
    // the number: even positions are true, odd ones false.
    for (std::size_t i = 0; i < switches.size(); ++i) EXPECT_EQ(switches[i], i % 2 == 0);
    EXPECT_FALSE(switches.back());
}
