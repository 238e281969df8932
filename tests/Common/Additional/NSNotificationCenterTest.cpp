#include "Common/Additional/NSNotificationCenter+DVAdditional.h"

#include <gtest/gtest.h>

using namespace NSNotificationCenterDVAdditional;

TEST(NSNotificationCenterDVAdditional, RemoveAndAddRegistersOnce)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int owner = 0;
    int calls = 0;
    for (int i = 0; i < 3; ++i)
        removeAndAddObserver(
            &owner, [&](const foundation::Notification&) { ++calls; }, "DVTestOnce");
    center.post("DVTestOnce");
    EXPECT_EQ(calls, 1);

    // Another observer of the same name is not disturbed.
    int other = 0;
    int otherCalls = 0;
    removeAndAddObserver(
        &other, [&](const foundation::Notification&) { ++otherCalls; }, "DVTestOnce");
    removeAndAddObserver(
        &owner, [&](const foundation::Notification&) { ++calls; }, "DVTestOnce");
    center.post("DVTestOnce");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 1);

    tryCatchRemoveObserver(&owner, "DVTestOnce");
    tryCatchRemoveObserver(&owner, "DVTestOnce"); // nothing left to remove: harmless
    center.post("DVTestOnce");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 2);
    tryCatchRemoveObserver(&other, "DVTestOnce");
    EXPECT_EQ(center.observerCount("DVTestOnce"), 0u);
}

TEST(NSNotificationCenterDVAdditional, SenderFilterIsKept)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int owner = 0;
    int senderA = 0;
    int senderB = 0;
    int calls = 0;
    removeAndAddObserver(
        &owner, [&](const foundation::Notification&) { ++calls; }, "DVTestSender", &senderA);
    center.post("DVTestSender", &senderB);
    EXPECT_EQ(calls, 0);
    center.post("DVTestSender", &senderA);
    EXPECT_EQ(calls, 1);
    tryCatchRemoveObserver(&owner, "DVTestSender");
    EXPECT_EQ(center.observerCount("DVTestSender"), 0u);
}
