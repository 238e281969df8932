#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

using namespace foundation;

TEST(Dispatch, SerialQueueRunsInOrderOneAtATime)
{
    dispatch::SerialQueue q("test.serial");
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 500; ++i) {
        q.async([&, i] {
            if (inside.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            inside.fetch_sub(1);
        });
    }
    q.waitUntilIdle();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);

    int value = 0;
    q.sync([&] { value = 9; });
    EXPECT_EQ(value, 9);
}

TEST(Dispatch, GlobalQueuesGroupsAndApply)
{
    std::atomic<int> sum{0};
    dispatch::Group group;
    for (auto p : {dispatch::Priority::High, dispatch::Priority::Default, dispatch::Priority::Low,
                   dispatch::Priority::Background})
        for (int i = 1; i <= 10; ++i) group.async(dispatch::globalQueue(p), [&, i] { sum += i; });
    group.wait();
    EXPECT_EQ(sum.load(), 4 * 55);

    std::vector<int> squares(64);
    dispatch::apply(squares.size(), [&](std::size_t i) { squares[i] = static_cast<int>(i * i); });
    EXPECT_EQ(squares[63], 63 * 63);

    dispatch::globalQueue().async([&] { sum += 1; });
    dispatch::globalQueue().waitUntilIdle();
    EXPECT_EQ(sum.load(), 4 * 55 + 1);
}

TEST(Dispatch, GroupNotifyRunsAfterMembers)
{
    dispatch::Group group;
    dispatch::SerialQueue q("test.notify");
    std::atomic<int> done{0};
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) group.async(dispatch::globalQueue(), [&] { done++; });
    group.notify(q, [&] { order.push_back(done.load()); });
    group.wait();
    q.waitUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{5}));
}

TEST(Dispatch, MainQueueRunsOnTheRunLoopAndAfterUsesItsClock)
{
    RunLoop& loop = RunLoop::main();
    auto clock = std::make_shared<ManualClock>(0.0);
    loop.setClock(clock);
    markMainThread();

    std::vector<std::string> order;
    std::thread([&] { dispatch::mainQueue().async([&] { order.push_back("async"); }); }).join();
    dispatch::after(2.0, dispatch::mainQueue(), [&] { order.push_back("after"); });
    EXPECT_TRUE(order.empty());
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"async"}));
    loop.beginTracking(); // main-queue work runs in common modes, even while tracking
    loop.runFor(1.5);
    EXPECT_EQ(order.size(), 1u);
    loop.runFor(0.5);
    loop.endTracking();
    EXPECT_EQ(order, (std::vector<std::string>{"async", "after"}));

    // sync from another thread blocks until the main loop runs the task; the loop waits for it on the
    // real clock (woken by the post, not by time).
    loop.setClock(std::make_shared<SteadyClock>());
    std::atomic<bool> synced{false};
    std::thread worker([&] {
        dispatch::mainQueue().sync([&] { order.push_back("sync"); });
        synced = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return !order.empty() && order.back() == "sync"; }, 60));
    worker.join();
    EXPECT_EQ(order.back(), "sync");
}

TEST(Dispatch, AfterOnAWorkerQueueDeliversLater)
{
    dispatch::SerialQueue q("test.after");
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> order;
    dispatch::after(0.02, q, [&] {
        std::lock_guard lock(m);
        order.push_back(2);
        cv.notify_all();
    });
    dispatch::after(0.0, q, [&] {
        std::lock_guard lock(m);
        order.push_back(1);
        cv.notify_all();
    });
    std::unique_lock lock(m);
    // Waits for completion only; generous bound so a loaded machine never fails it.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

namespace {
// The threads of this process named `name` running now.
std::size_t threadsNamed(const std::string& name)
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) ++n;
    }
    return n;
}

// The pool's workers ("dv-pool") running now.
std::size_t poolWorkers()
{
    return threadsNamed("dv-pool");
}
} // namespace

// The pool starts a worker only when a task finds none free: one task after another runs on one worker,
// however many cores there are; tasks that wait for each other still all run at once, up to four. (Run
// with the other tests in one process the pool may have workers already: it starts no more than these.)
TEST(Dispatch, ThePoolStartsWorkersOnlyForTasksThatFindNoneFree)
{
    const std::size_t before = poolWorkers();
    for (int i = 0; i < 50; ++i) {
        std::atomic<bool> ran{false};
        dispatch::globalQueue(i % 2 ? dispatch::Priority::Low : dispatch::Priority::High).async([&] {
            ran = true;
        });
        dispatch::globalQueue(dispatch::Priority::High).waitUntilIdle();
        dispatch::globalQueue(dispatch::Priority::Low).waitUntilIdle();
        ASSERT_TRUE(ran.load());
    }
    EXPECT_LE(poolWorkers(), std::max<std::size_t>(before, 1));

    // Four tasks that each go on only once all four have started.
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    for (int i = 0; i < 4; ++i)
        dispatch::globalQueue().async([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            cv.wait(lock, [&] { return started == 4; });
        });
    dispatch::globalQueue().waitUntilIdle();
    EXPECT_EQ(started, 4);
    EXPECT_LE(poolWorkers(), std::max<std::size_t>(before, 4));
}
