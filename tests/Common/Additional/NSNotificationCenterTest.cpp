/*
 * Checks that registering an observer again replaces its earlier registration, and that removal
 * and sender filters touch only what they name. Both tests use the shared default center, so each
 * has its own notification name and removes its observers at the end.
 */
#include "Common/Additional/NSNotificationCenter+DVAdditional.h"

#include <gtest/gtest.h>

using namespace NSNotificationCenterDVAdditional;

namespace {
constexpr const char* kTestOnce = "DVTestOnce";
constexpr const char* kTestSender = "DVTestSender";
} // namespace

TEST(NSNotificationCenterDVAdditional, RemoveAndAddRegistersOnce)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int owner = 0;
    int calls = 0;
    // Each round replaces the registration of the round before; plain adding would make the post
    // below count 3 calls.
    for (int i = 0; i < 3; ++i)
        removeAndAddObserver(
            &owner, [&](const foundation::Notification&) { ++calls; }, kTestOnce);
    center.post(kTestOnce);
    EXPECT_EQ(calls, 1);

    // Another observer of the same name is not disturbed.
    int other = 0;
    int otherCalls = 0;
    removeAndAddObserver(
        &other, [&](const foundation::Notification&) { ++otherCalls; }, kTestOnce);
    removeAndAddObserver(
        &owner, [&](const foundation::Notification&) { ++calls; }, kTestOnce);
    center.post(kTestOnce);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 1);

    tryCatchRemoveObserver(&owner, kTestOnce);
    tryCatchRemoveObserver(&owner, kTestOnce); // nothing left to remove: harmless
    center.post(kTestOnce);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 2);
    // The callbacks hold references to locals of this test, so none may stay registered in the
    // shared center after it returns.
    tryCatchRemoveObserver(&other, kTestOnce);
    EXPECT_EQ(center.observerCount(kTestOnce), 0u);
}

TEST(NSNotificationCenterDVAdditional, SenderFilterIsKept)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    int owner = 0;
    int senderA = 0;
    int senderB = 0;
    int calls = 0;
    removeAndAddObserver(
        &owner, [&](const foundation::Notification&) { ++calls; }, kTestSender, &senderA);
    // Same name but another sender: the filter given at registration must hold the call back.
    center.post(kTestSender, &senderB);
    EXPECT_EQ(calls, 0);
    center.post(kTestSender, &senderA);
    EXPECT_EQ(calls, 1);
    tryCatchRemoveObserver(&owner, kTestSender);
    EXPECT_EQ(center.observerCount(kTestSender), 0u);
}
