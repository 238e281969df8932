/*
 * Drives one thread in turns: a turn runs the posted tasks, fires the due timers and calls the
 * hook, after which the loop either steps its clock forward or blocks in the waiter until the
 * nearest fire time. One mutex guards the task list, the timers and the settings; it is released
 * before a callback runs, so callbacks may call back into the loop. Posting, scheduling, moving a
 * timer and stopping change the state first and wake the waiter after unlocking. The resting state
 * lives in atomics beside the mutex, so that markActive can end a rest without locking.
 */
#include "platform/foundation/RunLoop.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

namespace foundation {

namespace {
// Shortest period of a repeating timer, so a zero interval cannot spin the loop.
constexpr double kMinRepeatInterval = 0.0001;

// A default id belongs to no running thread, so isMainThread is false everywhere until a mark is
// made.
std::atomic<std::thread::id> g_mainThread{};
} // namespace

// Replaces an earlier mark, whereas RunLoop::main fills in the id only while none is set.
void markMainThread()
{
    g_mainThread.store(std::this_thread::get_id());
}

bool isMainThread()
{
    return g_mainThread.load() == std::this_thread::get_id();
}

SteadyClock::SteadyClock()
    : m_startNs(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count())
{}

double SteadyClock::now() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Subtracting as integers first leaves the double only the time since the start to hold; it
    // stays exact to the nanosecond up to 2^53 ns, about 104 days.
    return static_cast<double>(ns - m_startNs) * 1e-9;
}

bool ManualClock::advanceTo(double t)
{
    double cur = m_now.load();
    // A failed exchange reloads cur and the test runs again, so when two threads advance at once
    // the later time wins and the clock never goes back.
    while (t > cur && !m_now.compare_exchange_weak(cur, t)) {}
    // True even when t lies in the past: it tells runUntil that the clock is steered by hand and
    // that it must not block.
    return true;
}

namespace {

// The word's address as the kernel's futex calls take it (std::atomic<uint32_t> is the bare word).
std::uint32_t* futexWord(std::atomic<std::uint32_t>& word)
{
    // The kernel compares exactly 32 bits at this address, so the atomic may carry nothing besides
    // its value.
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(&word);
}

} // namespace

void ConditionWaiter::wait(std::optional<double> timeoutSeconds)
{
    using SteadyTime = std::chrono::steady_clock;
    // Fixed once, so sleeps that end early do not lengthen the whole wait. A negative timeout
    // counts as 0.
    const auto deadline =
        timeoutSeconds
            ? SteadyTime::now() + std::chrono::duration_cast<SteadyTime::duration>(
                                      std::chrono::duration<double>(std::max(0.0, *timeoutSeconds)))
            : SteadyTime::time_point::max();
    // Sleeps while the word reads 0: a wake() between the check and the sleep changes it first, and the
    // kernel then refuses to sleep.
    while (m_woken.load() == 0) {
        timespec rel{};
        timespec* timeout = nullptr;
        if (timeoutSeconds) {
            const auto left = deadline - SteadyTime::now();
            if (left <= SteadyTime::duration::zero()) break;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // The kernel takes a relative time in two parts: 1.5 s left becomes tv_sec 1 and
            // tv_nsec 500000000.
            rel.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            rel.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout = &rel;
        }
        // Only a timeout leaves the loop here. A signal, or a word that is no longer 0, goes back
        // to the check above with the remaining time worked out afresh.
        if (syscall(SYS_futex, futexWord(m_woken), FUTEX_WAIT_PRIVATE, 0u, timeout, nullptr, 0) != 0 &&
            errno == ETIMEDOUT)
            break;
    }
    // Takes all wakes so far as one. A wake landing between a timeout and this store is cleared
    // too, but its work is not lost: callers change the loop's state before waking, and the next
    // turn looks at that state.
    m_woken.store(0);
}

void ConditionWaiter::wake()
{
    // One system call that neither blocks nor allocates, and none when a wake is already pending.
    if (m_woken.exchange(1) == 0)
        syscall(SYS_futex, futexWord(m_woken), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

RunLoop& RunLoop::main()
{
    // Never destroyed: worker threads may still post to it while the process exits.
    static RunLoop* loop = [] {
        std::thread::id none{};
        // Succeeds only while no thread is marked, so an earlier markMainThread on another thread
        // stands.
        g_mainThread.compare_exchange_strong(none, std::this_thread::get_id());
        return new RunLoop(std::make_shared<SteadyClock>());
    }();
    return *loop;
}

// m_rawWaiter is declared after m_waiter, so the waiter already exists when its address is taken.
RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<SteadyClock>()),
      m_waiter(std::make_shared<ConditionWaiter>()), m_rawWaiter(m_waiter.get())
{
    m_lastActive = m_clock->now();
}

RunLoop::~RunLoop()
{
    // Cleared before the count is read: a markActive arriving from here on finds null, and one
    // already counted in is waited for.
    m_rawWaiter.store(nullptr);
    while (m_rawWaiterUsers.load() != 0) std::this_thread::yield();
}

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    if (!clock) return;
    std::lock_guard lock(m_mutex);
    // Keep every timer's remaining delay across the change of time base.
    const double oldNow = m_clock->now();
    const double newNow = clock->now();
    // With the old clock at 10 and the new one at 100, a timer due at 12 becomes due at 102.
    for (auto& [id, t] : m_timers) t.fireTime = t.fireTime - oldNow + newNow;
    m_lastActive = m_lastActive - oldNow + newNow;
    m_clock = std::move(clock);
}

std::shared_ptr<Clock> RunLoop::clock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

double RunLoop::now() const
{
    return clock()->now();
}

void RunLoop::setWaiter(std::shared_ptr<RunLoopWaiter> waiter)
{
    if (!waiter) waiter = std::make_shared<ConditionWaiter>();
    // Declared outside the lock's scope so that it keeps the replaced waiter alive until the wait
    // at the end is over.
    std::shared_ptr<RunLoopWaiter> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_waiter, waiter);
        m_rawWaiter.store(waiter.get());
    }
    // A markActive that read the old waiter may still be waking it: it is let go of only afterwards.
    while (m_rawWaiterUsers.load() != 0) std::this_thread::yield();
}

void RunLoop::setBeforeWaitingHook(Task hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeWaiting = std::move(hook);
}

// Takes m_mutex itself, which is not recursive, so callers must have released it. The copied
// pointer keeps the waiter alive if setWaiter replaces it meanwhile.
void RunLoop::wake()
{
    std::shared_ptr<RunLoopWaiter> waiter;
    {
        std::lock_guard lock(m_mutex);
        waiter = m_waiter;
    }
    waiter->wake();
}

void RunLoop::post(Task task)
{
    // Calling an empty std::function throws, so one is refused here rather than met in the middle
    // of a turn.
    if (!task) return;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    wake();
}

TimerId RunLoop::scheduleTimer(double interval, bool repeats, Task callback, TimerMode mode, TimerPace pace)
{
    if (!callback) return kInvalidTimerId;
    // NaN and infinity end up as 0 as well, because a fire time made from them could not be
    // compared or reached.
    if (!std::isfinite(interval) || interval < 0) interval = 0;
    if (repeats) interval = std::max(interval, kMinRepeatInterval);
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTimerId++;
        const double first = m_clock->now() + interval;
        // The callback sits behind a shared_ptr so that runOnce can keep it alive while it runs,
        // even if it invalidates its own timer. One-shot timers ignore both the grid and the
        // requested pace.
        m_timers.emplace(id, Timer{id, repeats ? onGridLocked(interval, first) : first, interval, repeats,
                                   mode, repeats ? pace : TimerPace::Always,
                                   std::make_shared<Task>(std::move(callback))});
    }
    wake();
    return id;
}

void RunLoop::setRestAfter(double seconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_restAfter = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
        // The idle time is counted afresh from the change, so a shorter setting does not start a
        // rest at once.
        m_lastActive = m_clock->now();
        endRest();
    }
    wake();
}

void RunLoop::markActive() noexcept
{
    // A flag still set means the loop has yet to take an earlier activity, whose own call sees to
    // the wake; repeated calls then cost one exchange.
    if (m_activity.exchange(true)) return;
    // Seen together with the loop's own store of m_resting (both sequentially consistent): either the
    // loop sees this activity before it rests, or this call sees it resting and wakes it.
    if (!m_resting.load()) return;
    // Counted in before the pointer is read. setWaiter and the destructor change the pointer and
    // then wait for the count to reach 0, so the waiter used here cannot be destroyed during the
    // call.
    m_rawWaiterUsers.fetch_add(1);
    if (RunLoopWaiter* waiter = m_rawWaiter.load()) waiter->wake();
    m_rawWaiterUsers.fetch_sub(1);
}

// Called with m_mutex held, once per turn. No turn is scheduled for the moment a rest falls due;
// the next turn that happens anyway notices it.
void RunLoop::updateRestLocked(double now)
{
    if (m_activity.exchange(false)) m_lastActive = now;
    // With a rest time of 5 and the last activity at 10, a turn at 14.9 stays active and a turn at
    // 15 rests.
    bool rest = m_restAfter > 0 && now - m_lastActive >= m_restAfter && m_waiter->wakesWithoutLocking();
    if (rest) {
        m_resting.store(true);
        // An activity marked before the store above did not wake the loop: it ends the rest now.
        if (m_activity.exchange(false)) {
            m_lastActive = now;
            rest = false;
        }
    }
    if (!rest) endRest();
}

void RunLoop::endRest()
{
    // Only the call that really ends a rest goes on, so the count rises once per rest.
    if (!m_resting.exchange(false)) return;
    m_restEnds.fetch_add(1);
    syscall(SYS_futex, futexWord(m_restEnds), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void RunLoop::waitWhileResting(double seconds) const
{
    // Read before the flag: in the other order, a rest ending between the two reads would go
    // unnoticed and the caller would sleep on the raised count for its full time.
    const std::uint32_t ends = m_restEnds.load();
    if (!m_resting.load() || !(seconds > 0)) return;
    // The cap of an hour keeps a huge or infinite value within the 64-bit nanosecond count. A
    // signal can also end the sleep early, so callers must not count on the full time.
    const auto ns = static_cast<std::int64_t>(std::min(seconds, 3600.0) * 1e9);
    timespec rel{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // Returns at once when a rest ended after the load above (the word moved on).
    syscall(SYS_futex, futexWord(m_restEnds), FUTEX_WAIT_PRIVATE, ends, &rel, nullptr, 0);
}

// Timers already scheduled keep their pending fire time and join the grid when runOnce works out
// the next one.
void RunLoop::setTimerGrid(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_timerGrid = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// With a grid of 0.1 and an interval of 0.3, a fire time of 12.34 moves to 12.4. An interval of
// 0.25 is 2.5 grid steps and is left alone.
double RunLoop::onGridLocked(double interval, double fireTime) const
{
    if (m_timerGrid <= 0) return fireTime;
    // Other intervals would be stretched to a multiple: such timers keep their own times.
    const double multiple = interval / m_timerGrid;
    // The lower bound turns away intervals so short that their multiple would round to 0 and pass
    // as whole.
    if (multiple < 0.5 || std::abs(multiple - std::round(multiple)) > 1e-6) return fireTime;
    // A time the repeated additions of the interval left a hair off a multiple counts as on it.
    return std::ceil(fireTime / m_timerGrid - 1e-6) * m_timerGrid;
}

void RunLoop::invalidateTimer(TimerId id)
{
    std::lock_guard lock(m_mutex);
    m_timers.erase(id);
}

bool RunLoop::isTimerValid(TimerId id) const
{
    std::lock_guard lock(m_mutex);
    return m_timers.count(id) != 0;
}

void RunLoop::setTimerFireDate(TimerId id, double delaySeconds)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end()) return;
        // This fire comes exactly after the delay; a repeating timer whose interval fits the grid
        // returns to it with its following period.
        it->second.fireTime = m_clock->now() + std::max(0.0, delaySeconds);
    }
    wake();
}

TimerId RunLoop::performAfterDelay(double delaySeconds, Task task, TimerMode mode)
{
    return scheduleTimer(delaySeconds, false, std::move(task), mode);
}

void RunLoop::beginTracking()
{
    std::lock_guard lock(m_mutex);
    ++m_tracking;
}

void RunLoop::endTracking()
{
    {
        std::lock_guard lock(m_mutex);
        // A surplus call is ignored, so the count cannot go negative and swallow a later
        // beginTracking.
        if (m_tracking > 0) --m_tracking;
    }
    // The current wait was timed without the paused default timers, some of which may already be
    // overdue.
    wake();
}

bool RunLoop::isTracking() const
{
    std::lock_guard lock(m_mutex);
    return m_tracking > 0;
}

bool RunLoop::timerMayFireLocked(const Timer& t) const
{
    if (t.pace == TimerPace::WhileActive && m_resting.load()) return false;
    return t.mode == TimerMode::Common || m_tracking == 0;
}

std::optional<double> RunLoop::nextFireTimeLocked() const
{
    std::optional<double> next;
    // The map is ordered by id, not by time, so every timer is looked at.
    for (const auto& [id, t] : m_timers)
        if (timerMayFireLocked(t) && (!next || t.fireTime < *next)) next = t.fireTime;
    return next;
}

std::optional<double> RunLoop::timeUntilNextEvent() const
{
    std::lock_guard lock(m_mutex);
    // Zero makes run and runUntil take another turn without waiting.
    if (!m_tasks.empty()) return 0.0;
    auto next = nextFireTimeLocked();
    if (!next) return std::nullopt;
    return std::max(0.0, *next - m_clock->now());
}

std::size_t RunLoop::pendingTaskCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

std::size_t RunLoop::timerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

int RunLoop::runOnce()
{
    int done = 0;
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        // Tasks posted by the tasks below land in the emptied list and wait for the next turn, so
        // one that reposts itself cannot keep this turn from ending.
        tasks.swap(m_tasks);
        if (!tasks.empty()) m_activity.store(true);
        // Settled before the timer pass, so that WhileActive timers that fell due during a rest
        // fire in the very turn that ends it.
        updateRestLocked(m_clock->now());
    }
    for (Task& t : tasks) {
        t();
        ++done;
    }

    // Timers due at the start of the timer pass, earliest first; each is re-checked before it fires
    // because an earlier callback may have invalidated or moved it.
    std::vector<std::pair<double, TimerId>> due;
    double now;
    {
        std::lock_guard lock(m_mutex);
        // Read after the tasks have run, so timers that fell due during a slow task fire in this
        // turn.
        now = m_clock->now();
        for (const auto& [id, t] : m_timers)
            if (t.fireTime <= now && timerMayFireLocked(t)) due.emplace_back(t.fireTime, id);
    }
    // Equal times are ordered by id, which is the order of scheduling.
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        std::shared_ptr<Task> callback;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_timers.find(id);
            if (it == m_timers.end()) continue;
            Timer& t = it->second;
            if (t.fireTime > now || !timerMayFireLocked(t)) continue;
            callback = t.callback;
            if (t.repeats) {
                // Next period after now; periods missed while paused or busy are skipped.
                const double periods = std::floor((now - t.fireTime) / t.interval) + 1.0;
                // With interval 1, due at 10 and now 12.5, periods is floor(2.5) + 1 = 3, so the
                // next fire is at 13 and those at 11 and 12 are dropped. Done before the call, so
                // that a callback moving its own timer has the last word.
                t.fireTime += periods * t.interval;
                // Rounding in the steps above can leave the time at or before now, which would
                // make the timer due again at once.
                if (t.fireTime <= now) t.fireTime = now + t.interval;
                t.fireTime = onGridLocked(t.interval, t.fireTime);
            } else {
                // Removed before its callback runs, so isTimerValid is already false inside it.
                m_timers.erase(it);
            }
        }
        (*callback)();
        ++done;
    }

    Task hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_beforeWaiting;
    }
    if (hook) hook();
    return done;
}

void RunLoop::runFor(double seconds)
{
    const double deadline = now() + std::max(0.0, seconds);
    // The predicate never holds, so only the deadline or stop() ends the run.
    runUntil([] { return false; }, deadline - now());
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeoutSeconds)
{
    std::shared_ptr<Clock> clk = clock();
    const double deadline = clk->now() + std::max(0.0, timeoutSeconds);
    {
        std::lock_guard lock(m_mutex);
        // Drops a stop made before this call; only later ones count.
        m_stopRequested = false;
    }
    for (;;) {
        runOnce();
        // Tested after a turn, so at least one turn runs even with a timeout of 0, and a predicate
        // that holds wins over a stop.
        if (pred()) return true;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return false;
            }
        }
        const std::optional<double> next = timeUntilNextEvent();
        // Work that is due goes first; the deadline is looked at only when nothing is.
        if (next && *next <= 0) continue;
        clk = clock();
        const double t = clk->now();
        if (t >= deadline) return false;
        const double target = next ? std::min(t + *next, deadline) : deadline;
        // A manual clock at 2 with a timer due in 0.5 and a deadline of 10 jumps to 2.5 and the
        // next turn fires it; a real clock refuses and the waiter blocks instead.
        if (!clk->advanceTo(target)) {
            std::shared_ptr<RunLoopWaiter> waiter;
            {
                std::lock_guard lock(m_mutex);
                waiter = m_waiter;
            }
            waiter->wait(target - t);
        }
    }
}

void RunLoop::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    for (;;) {
        runOnce();
        std::shared_ptr<RunLoopWaiter> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return;
            }
            waiter = m_waiter;
        }
        // Worked out after the hook, so timers and tasks that the hook added are counted.
        const std::optional<double> next = timeUntilNextEvent();
        if (next && *next <= 0) continue;
        // A post that comes after the check above leaves its wake pending, so this wait returns at
        // once. Unlike runUntil, this loop never steps a manual clock.
        waiter->wait(next);
    }
}

// The loop that reads the request clears it, so one stop ends at most one of several nested loops.
void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wake();
}

} // namespace foundation
