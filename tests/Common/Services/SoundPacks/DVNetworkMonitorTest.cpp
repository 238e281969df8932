#include "Common/Services/SoundPacks/DVNetworkMonitor.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The monitor on the main loop with a manual clock, and a loop that rests after a second without activity,
// as the window's does.
struct NetworkMonitorTest : ::testing::Test
{
    NetworkMonitorTest()
    {
        m_oldClock = loop().clock();
        loop().setClock(m_clock);
        loop().setRestAfter(1.0);
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            kDVNetworkMonitorChangedNotification, [this](const foundation::Notification&) { ++changes; });
    }
    ~NetworkMonitorTest() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        loop().setRestAfter(0);
        loop().setClock(m_oldClock);
    }
    static foundation::RunLoop& loop() { return foundation::RunLoop::main(); }

    net::NetworkStatus network = net::NetworkStatus::ReachableViaWiFi;
    int reads = 0;
    int changes = 0;
    DVNetworkMonitor monitor{[this] {
        ++reads;
        return network;
    }};

private:
    std::shared_ptr<foundation::ManualClock> m_clock = std::make_shared<foundation::ManualClock>(100.0);
    std::shared_ptr<foundation::Clock> m_oldClock;
    foundation::ObserverToken m_token = foundation::kInvalidObserverToken;
};

// An idle window is not woken to read the routes: the poll stops while the loop rests, and the first activity
// after the rest reads them at once and tells of the change.
TEST_F(NetworkMonitorTest, PollsWhileActiveAndCatchesUpOnTheFirstActivityAfterARest)
{
    monitor.startNotifier();
    network = net::NetworkStatus::NotReachable;
    // Someone at work: activity every half second.
    for (int i = 0; i < 3; ++i) {
        loop().markActive();
        loop().runFor(0.5);
    }
    EXPECT_EQ(changes, 0) << "the 2 s poll is not due yet";
    loop().markActive();
    loop().runFor(0.6);
    EXPECT_EQ(changes, 1) << "the poll at 2 s saw the change";
    EXPECT_EQ(monitor.currentReachabilityStatus(), net::NetworkStatus::NotReachable);
    loop().runFor(30.0);
    EXPECT_TRUE(loop().isResting());

    const int readsBeforeRest = reads;
    network = net::NetworkStatus::ReachableViaWWAN;
    loop().runFor(60.0);
    EXPECT_EQ(reads, readsBeforeRest) << "a resting loop read the routes";
    EXPECT_EQ(changes, 1);

    loop().markActive();
    loop().runOnce();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(monitor.currentReachabilityStatus(), net::NetworkStatus::ReachableViaWWAN);
    monitor.stopNotifier();
}

} // namespace
