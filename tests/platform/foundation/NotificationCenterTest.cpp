/*
 * Checks a notification centre: delivery order, name and sender filters, removal by owner or
 * token, changes to the list in mid-delivery, registration racing with posts, and posting to the
 * main thread. Observers write into locals captured by reference, and the expectations read those
 * locals after the posts. The last test uses the shared default centre instead of its own, so it
 * must unregister before it returns.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace foundation;

TEST(NotificationCenter, DeliversInRegistrationOrderWithPayload)
{
    NotificationCenter nc;
    std::vector<std::string> calls;
    int sender = 0;
    nc.addObserver("A", [&](const Notification& n) {
        // The fallbacks make a lost payload show in the comparison: without the object the entry
        // would read "1:A:-1:v".
        calls.push_back("1:" + n.name + ":" + std::to_string(n.object.integerOr(-1)) + ":" +
                        n.userInfo.get("k").stringOr(""));
    });
    nc.addObserver("B", [&](const Notification&) { calls.push_back("B"); });
    nc.addObserver("A",
                   [&](const Notification& n) { calls.push_back(n.sender == &sender ? "2:sender" : "2"); });
    nc.addObserver("", [&](const Notification& n) { calls.push_back("any:" + n.name); });
    nc.post("A", &sender, 5, Dictionary{{"k", "v"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"1:A:5:v", "2:sender", "any:A"}));
}

TEST(NotificationCenter, SenderFilterAndOwnerRemoval)
{
    NotificationCenter nc;
    int s1 = 0, s2 = 0, ownerA = 0, ownerB = 0;
    int onlyS1 = 0, fromOwnerA = 0, fromOwnerB = 0;
    // Shares its owner with the last "N" registration below, so one removal by owner must drop
    // both the filtered and the unfiltered observer.
    nc.addObserver(
        "N", [&](const Notification&) { ++onlyS1; }, &ownerB, &s1);
    nc.addObserver(
        "N", [&](const Notification&) { ++fromOwnerA; }, &ownerA);
    nc.addObserver(
        "M", [&](const Notification&) { ++fromOwnerA; }, &ownerA);
    nc.addObserver(
        "N", [&](const Notification&) { ++fromOwnerB; }, &ownerB);
    nc.post("N", &s2);
    EXPECT_EQ(onlyS1, 0);
    nc.post("N", &s1);
    EXPECT_EQ(onlyS1, 1);

    nc.removeObserver(&ownerA, "N"); // only the N registration of ownerA
    // With ownerA gone from "N", this post raises only onlyS1 (to 2) and fromOwnerB (to 3).
    nc.post("N", &s1);
    nc.post("M");
    EXPECT_EQ(fromOwnerA, 3); // 2 from N before removal, 1 from M
    nc.removeObserver(&ownerB);
    // Must reach nobody: the counts checked next are those from before the removal.
    nc.post("N", &s1);
    EXPECT_EQ(onlyS1, 2);
    EXPECT_EQ(fromOwnerB, 3);
    EXPECT_EQ(nc.observerCount("N"), 0u);
    nc.removeObserver(&ownerB); // removing nothing is fine
    nc.removeObserver(ObserverToken{12345});
}

TEST(NotificationCenter, RemovalDuringDelivery)
{
    NotificationCenter nc;
    std::vector<int> calls;
    ObserverToken t1 = 0, t3 = 0, t4 = 0;
    // The token is captured by reference because it is assigned only after addObserver returns; by
    // the time of the post it is set.
    t1 = nc.addObserver("N", [&](const Notification&) {
        calls.push_back(1);
        nc.removeObserver(t1); // itself
    });
    nc.addObserver("N", [&](const Notification&) {
        calls.push_back(2);
        nc.removeObserver(t3); // a later one: must not be called in this delivery
        nc.addObserver("N", [&](const Notification&) { calls.push_back(5); }); // next post only
    });
    t3 = nc.addObserver("N", [&](const Notification&) { calls.push_back(3); });
    t4 = nc.addObserver("N", [&](const Notification&) { calls.push_back(4); });
    nc.post("N");
    // Observer 4 must still be called although two entries before it went away during the same
    // delivery.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
    calls.clear();
    nc.removeObserver(t4);
    nc.post("N");
    // Observer 2 runs again and adds a second 5, which must wait too: one 5 here, not two.
    EXPECT_EQ(calls, (std::vector<int>{2, 5}));
}

TEST(NotificationCenter, ConcurrentRegistrationWhilePosting)
{
    NotificationCenter nc;
    std::atomic<int> delivered{0};
    std::atomic<bool> done{false};
    nc.addObserver("N", [&](const Notification&) { delivered++; });
    // At least one post, however the threads are scheduled: the lasting observer then counts it.
    std::thread poster([&] {
        do {
            nc.post("N");
        } while (!done);
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                ObserverToken t = nc.addObserver("N", [&](const Notification&) { delivered++; });
                nc.removeObserver(t);
            }
        });
    }
    for (auto& t : workers) t.join();
    // Set only after the workers are joined, so posting overlaps all their registrations, and
    // before the poster is joined, whose loop would otherwise never end.
    done = true;
    poster.join();
    EXPECT_EQ(nc.observerCount("N"), 1u);
    EXPECT_GT(delivered.load(), 0);
}

TEST(NotificationCenter, PostOnMainThreadGoesThroughTheRunLoop)
{
    NotificationCenter& nc = NotificationCenter::defaultCenter();
    // A default-constructed id stands for no thread, so it serves as "not delivered yet".
    std::thread::id deliveredOn;
    int owner = 0;
    nc.addObserver(
        "MainOnly", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); }, &owner);
    // Joining first means the post has been made when the next line checks that nothing was
    // delivered.
    std::thread([&] { nc.postOnMainThread(Notification{"MainOnly", nullptr, {}, {}}); }).join();
    EXPECT_EQ(deliveredOn, std::thread::id());
    RunLoop::main().runOnce();
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    // The callback refers to a local of this test; left in the shared centre it would dangle.
    nc.removeObserver(&owner);
}
