#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace foundation;

namespace {
class RunLoopTest : public testing::Test
{
protected:
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(100.0);
    RunLoop m_loop{m_clock};
};
} // namespace

TEST_F(RunLoopTest, RepeatingAndOneShotTimersFireOnTheSteppedClock)
{
    std::vector<std::pair<char, double>> fired;
    m_loop.scheduleTimer(1.0, true, [&] { fired.emplace_back('r', m_clock->now()); });
    m_loop.scheduleTimer(1.5, false, [&] { fired.emplace_back('o', m_clock->now()); });
    m_loop.runFor(3.5);
    EXPECT_EQ(fired,
              (std::vector<std::pair<char, double>>{{'r', 101.0}, {'o', 101.5}, {'r', 102.0}, {'r', 103.0}}));
    EXPECT_EQ(m_clock->now(), 103.5);
    EXPECT_EQ(m_loop.timerCount(), 1u);
}

// On a grid, repeating timers whose interval is a whole multiple of it fire on its multiples, never before
// their time and with their intervals kept, so ticks started at different phases fall due together; a
// repeating timer of another interval and a one-shot timer keep their own times. Without a grid nothing
// moves.
TEST_F(RunLoopTest, RepeatingTimersOnAGridFallDueTogether)
{
    using Fires = std::map<char, std::vector<double>>;
    const struct
    {
        double grid;
        Fires expected;
    } cases[] = {
        {0.01,
         {{'a', {100.02, 100.03, 100.04, 100.05}},
          {'b', {100.02, 100.03, 100.04, 100.05}},
          {'c', {100.03, 100.05}},
          {'d', {100.022, 100.037, 100.052}},
          {'o', {100.019}}}},
        {0.0,
         {{'a', {100.013, 100.023, 100.033, 100.043, 100.053}},
          {'b', {100.017, 100.027, 100.037, 100.047}},
          {'c', {100.027, 100.047}},
          {'d', {100.022, 100.037, 100.052}},
          {'o', {100.019}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid);
        auto clock = std::make_shared<ManualClock>(100.0);
        RunLoop loop{clock};
        loop.setTimerGrid(c.grid);
        Fires fired;
        const auto timer = [&](char name, double interval, bool repeats) {
            loop.scheduleTimer(interval, repeats, [&, name] { fired[name].push_back(clock->now()); });
        };
        clock->advanceTo(100.003);
        timer('a', 0.01, true);
        clock->advanceTo(100.007);
        timer('b', 0.01, true);
        timer('c', 0.02, true);
        timer('d', 0.015, true);
        timer('o', 0.012, false);
        loop.runFor(0.048);
        ASSERT_EQ(fired.size(), c.expected.size());
        for (const auto& [name, times] : c.expected) {
            ASSERT_EQ(fired[name].size(), times.size()) << name;
            for (std::size_t i = 0; i < times.size(); ++i)
                EXPECT_NEAR(fired[name][i], times[i], 1e-9) << name;
        }
    }
}

TEST_F(RunLoopTest, MissedPeriodsAreSkippedNotQueued)
{
    int count = 0;
    m_loop.scheduleTimer(1.0, true, [&] { ++count; });
    m_clock->advanceBy(5.5);
    m_loop.runOnce();
    EXPECT_EQ(count, 1);
    m_loop.runFor(0.25); // next fire is at 106, not earlier
    EXPECT_EQ(count, 1);
    m_loop.runFor(0.25);
    EXPECT_EQ(count, 2);
}

TEST_F(RunLoopTest, InvalidateFromInsideAndFromAnotherTimer)
{
    int a = 0, b = 0;
    TimerId ta = 0, tb = 0;
    ta = m_loop.scheduleTimer(1.0, true, [&] {
        if (++a == 2) m_loop.invalidateTimer(ta);
    });
    tb = m_loop.scheduleTimer(0.5, false, [&] { ++b; });
    m_loop.invalidateTimer(tb);
    EXPECT_FALSE(m_loop.isTimerValid(tb));
    m_loop.runFor(10);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(m_loop.timerCount(), 0u);
}

TEST_F(RunLoopTest, TrackingPausesDefaultModeTimersOnly)
{
    int def = 0, common = 0, after = 0;
    m_loop.scheduleTimer(
        1.0, true, [&] { ++def; }, TimerMode::Default);
    m_loop.scheduleTimer(
        1.0, true, [&] { ++common; }, TimerMode::Common);
    m_loop.performAfterDelay(0.5, [&] { ++after; });
    m_loop.beginTracking();
    m_loop.beginTracking(); // counted
    m_loop.runFor(3.2);
    EXPECT_EQ(def, 0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(common, 3);
    m_loop.endTracking();
    m_loop.runOnce();
    EXPECT_EQ(def, 0); // still tracking once
    m_loop.endTracking();
    m_loop.runOnce();
    EXPECT_EQ(def, 1); // due periods collapse into one fire
    EXPECT_EQ(after, 1);
    m_loop.runFor(0.9); // to 104.1: next default fire at 104
    EXPECT_EQ(def, 2);
    EXPECT_EQ(common, 4);
}

TEST_F(RunLoopTest, PerformAfterDelayAndCancel)
{
    std::vector<int> order;
    TimerId cancelled = m_loop.performAfterDelay(1.0, [&] { order.push_back(1); });
    m_loop.performAfterDelay(2.0, [&] { order.push_back(2); });
    m_loop.performAfterDelay(0.5, [&] { order.push_back(0); });
    m_loop.cancelPerform(cancelled);
    m_loop.runFor(1.9);
    EXPECT_EQ(order, (std::vector<int>{0}));
    m_loop.runFor(0.1);
    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    m_loop.cancelPerform(cancelled); // again: harmless
}

TEST_F(RunLoopTest, PostedTasksRunInOrderFromAnyThreadAndBeforeTimers)
{
    std::vector<int> order;
    m_loop.performAfterDelay(0, [&] { order.push_back(100); });
    std::thread([&] {
        for (int i = 0; i < 3; ++i) m_loop.post([&, i] { order.push_back(i); });
    }).join();
    m_loop.post([&] {
        m_loop.post([&] { order.push_back(7); }); // posted during a turn: the next turn
    });
    EXPECT_EQ(m_loop.timeUntilNextEvent(), 0.0);
    EXPECT_EQ(m_loop.runOnce(), 5);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 100}));
    m_loop.runOnce();
    EXPECT_EQ(order.back(), 7);
}

TEST_F(RunLoopTest, BeforeWaitingHookRunsEachTurn)
{
    int hooks = 0;
    m_loop.setBeforeWaitingHook([&] { ++hooks; });
    m_loop.runOnce();
    m_loop.runOnce();
    EXPECT_EQ(hooks, 2);
}

TEST_F(RunLoopTest, RunUntilStopsOnPredicateOrTimeout)
{
    int n = 0;
    m_loop.scheduleTimer(0.25, true, [&] { ++n; });
    EXPECT_TRUE(m_loop.runUntil([&] { return n == 3; }, 10));
    EXPECT_EQ(m_clock->now(), 100.75);
    EXPECT_FALSE(m_loop.runUntil([] { return false; }, 1));
    EXPECT_EQ(m_clock->now(), 101.75);
}

namespace {
// A waiter that never sleeps: it moves the manual clock over the time the loop would wait.
class SteppingWaiter : public RunLoopWaiter
{
public:
    explicit SteppingWaiter(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock)) {}
    void wait(std::optional<double> timeout) override
    {
        ++waits;
        if (timeout) m_clock->advanceBy(*timeout);
    }
    void wake() override { ++wakes; }
    int waits = 0;
    int wakes = 0;

private:
    std::shared_ptr<ManualClock> m_clock;
};
} // namespace

TEST_F(RunLoopTest, RunWaitsThroughThePluggableWaiterUntilStop)
{
    auto waiter = std::make_shared<SteppingWaiter>(m_clock);
    m_loop.setWaiter(waiter);
    int n = 0;
    m_loop.scheduleTimer(2.0, true, [&] {
        if (++n == 3) m_loop.stop();
    });
    m_loop.run();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m_clock->now(), 106.0);
    EXPECT_EQ(waiter->waits, 3);
    m_loop.post([] {});
    EXPECT_GT(waiter->wakes, 0);
}

TEST(RunLoopMain, IsOneInstanceAndRunsTasksOnItsThread)
{
    RunLoop& loop = RunLoop::main();
    EXPECT_EQ(&loop, &RunLoop::main());
    markMainThread();
    EXPECT_TRUE(isMainThread());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
    int ran = 0;
    loop.post([&] { ++ran; });
    loop.runOnce();
    EXPECT_EQ(ran, 1);
}

// With a rest time, timers paced by activity stop once that long has passed with no activity and no
// posted task, and fire at once at the next activity, then on their period again; timers of their own
// time never stop. Without a rest time, or with a waiter that cannot be woken without a lock, nothing
// rests.
TEST_F(RunLoopTest, PacedTimersRestWithoutActivityAndResumeAtTheNext)
{
    const struct
    {
        const char* what;
        double restAfter;
        bool lockFreeWaiter;
        int pacedInTwoSeconds;
    } cases[] = {
        {"rests after 0.45 s", 0.45, true, 4},
        {"never rests without a rest time", 0.0, true, 20},
        {"never rests with a waiter that locks", 0.45, false, 20},
    };
    struct LockingWaiter final : RunLoopWaiter
    {
        void wait(std::optional<double>) override {}
        void wake() override {}
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<ManualClock>(100.0);
        RunLoop loop(clock);
        if (!c.lockFreeWaiter) loop.setWaiter(std::make_shared<LockingWaiter>());
        loop.setRestAfter(c.restAfter);
        std::vector<double> paced, own;
        loop.scheduleTimer(
            0.1, true, [&] { paced.push_back(clock->now()); }, TimerMode::Common, TimerPace::WhileActive);
        loop.scheduleTimer(1.0, true, [&] { own.push_back(clock->now()); });
        loop.runFor(2.05);
        EXPECT_EQ(static_cast<int>(paced.size()), c.pacedInTwoSeconds);
        EXPECT_EQ(own.size(), 2u);
        EXPECT_EQ(loop.isResting(), c.pacedInTwoSeconds < 20);
        if (c.pacedInTwoSeconds == 20) continue;
        EXPECT_DOUBLE_EQ(paced.back(), 100.4);
        // An activity: the paced timer fires on the next turn, then every 0.1 s for the rest time.
        clock->advanceBy(0.02);
        loop.markActive();
        paced.clear();
        loop.runFor(1.0);
        ASSERT_FALSE(paced.empty());
        EXPECT_DOUBLE_EQ(paced.front(), 102.07);
        EXPECT_EQ(paced.size(), 6u);
        // A posted task is activity too.
        paced.clear();
        loop.runFor(1.0);
        EXPECT_TRUE(paced.empty());
        loop.post([] {});
        loop.runFor(1.0);
        EXPECT_EQ(paced.size(), 6u);
    }
}

// A resting loop sleeps in its waiter with nothing due; another thread's activity (the render thread's,
// lock-free) wakes it, and a thread pausing while the loop rests goes on when the rest ends.
TEST(RunLoopRest, AnotherThreadsActivityWakesTheRestingLoopAndEndsPauses)
{
    RunLoop loop(std::make_shared<SteadyClock>());
    loop.setRestAfter(0.05);
    std::atomic<int> paced{0};
    loop.scheduleTimer(
        0.01, true, [&] { ++paced; }, TimerMode::Common, TimerPace::WhileActive);
    ASSERT_TRUE(loop.runUntil([&] { return loop.isResting(); }, 10.0));
    EXPECT_EQ(loop.timeUntilNextEvent(), std::nullopt) << "a resting loop has nothing due";
    const int before = paced.load();

    std::atomic<bool> pauseEnded{false};
    std::thread pauser([&] {
        loop.waitWhileResting(30.0);
        pauseEnded = true;
    });
    std::thread marker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.markActive();
    });
    // Waits through the waiter: only the marker's wake can end it before the time-out.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(loop.runUntil([&] { return paced.load() > before; }, 20.0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    marker.join();
    pauser.join();
    EXPECT_TRUE(pauseEnded.load());
    EXPECT_FALSE(loop.isResting());
    // Not resting: the pause returns at once.
    const auto t0 = std::chrono::steady_clock::now();
    loop.waitWhileResting(30.0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

// The default waiter ends a wait at its time-out, at once for a wake that came before the wait, and for a
// wake from another thread during it.
TEST(ConditionWaiterTest, WaitsForItsTimeOutOrAWake)
{
    ConditionWaiter waiter;
    auto t0 = std::chrono::steady_clock::now();
    waiter.wait(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    waiter.wake();
    t0 = std::chrono::steady_clock::now();
    waiter.wait(30.0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        waiter.wake();
    });
    t0 = std::chrono::steady_clock::now();
    waiter.wait(std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    other.join();
    EXPECT_TRUE(waiter.wakesWithoutLocking());
}
