#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace foundation {

namespace {
// Shortest period of a repeating timer, so a zero interval cannot spin the loop.
constexpr double kMinRepeatInterval = 0.0001;

std::atomic<std::thread::id> g_mainThread{};
} // namespace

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
    return static_cast<double>(ns - m_startNs) * 1e-9;
}

bool ManualClock::advanceTo(double t)
{
    double cur = m_now.load();
    while (t > cur && !m_now.compare_exchange_weak(cur, t)) {}
    return true;
}

void ConditionWaiter::wait(std::optional<double> timeoutSeconds)
{
    std::unique_lock lock(m_mutex);
    if (!timeoutSeconds) {
        m_cv.wait(lock, [&] { return m_woken; });
    } else if (*timeoutSeconds > 0) {
        m_cv.wait_for(lock, std::chrono::duration<double>(*timeoutSeconds), [&] { return m_woken; });
    }
    m_woken = false;
}

void ConditionWaiter::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
}

RunLoop& RunLoop::main()
{
    // Never destroyed: worker threads may still post to it while the process exits.
    static RunLoop* loop = [] {
        std::thread::id none{};
        g_mainThread.compare_exchange_strong(none, std::this_thread::get_id());
        return new RunLoop(std::make_shared<SteadyClock>());
    }();
    return *loop;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<SteadyClock>()),
      m_waiter(std::make_shared<ConditionWaiter>())
{}

RunLoop::~RunLoop() = default;

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    if (!clock) return;
    std::lock_guard lock(m_mutex);
    // Keep every timer's remaining delay across the change of time base.
    const double oldNow = m_clock->now();
    const double newNow = clock->now();
    for (auto& [id, t] : m_timers) t.fireTime = t.fireTime - oldNow + newNow;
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
    std::lock_guard lock(m_mutex);
    m_waiter = std::move(waiter);
}

void RunLoop::setBeforeWaitingHook(Task hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeWaiting = std::move(hook);
}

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
    if (!task) return;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    wake();
}

TimerId RunLoop::scheduleTimer(double interval, bool repeats, Task callback, TimerMode mode)
{
    if (!callback) return kInvalidTimerId;
    if (!std::isfinite(interval) || interval < 0) interval = 0;
    if (repeats) interval = std::max(interval, kMinRepeatInterval);
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTimerId++;
        const double first = m_clock->now() + interval;
        m_timers.emplace(id, Timer{id, repeats ? onGridLocked(interval, first) : first, interval, repeats,
                                   mode, std::make_shared<Task>(std::move(callback))});
    }
    wake();
    return id;
}

void RunLoop::setTimerGrid(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_timerGrid = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

double RunLoop::onGridLocked(double interval, double fireTime) const
{
    if (m_timerGrid <= 0) return fireTime;
    // Other intervals would be stretched to a multiple: such timers keep their own times.
    const double multiple = interval / m_timerGrid;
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
        if (m_tracking > 0) --m_tracking;
    }
    wake();
}

bool RunLoop::isTracking() const
{
    std::lock_guard lock(m_mutex);
    return m_tracking > 0;
}

bool RunLoop::timerMayFireLocked(const Timer& t) const
{
    return t.mode == TimerMode::Common || m_tracking == 0;
}

std::optional<double> RunLoop::nextFireTimeLocked() const
{
    std::optional<double> next;
    for (const auto& [id, t] : m_timers)
        if (timerMayFireLocked(t) && (!next || t.fireTime < *next)) next = t.fireTime;
    return next;
}

std::optional<double> RunLoop::timeUntilNextEvent() const
{
    std::lock_guard lock(m_mutex);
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
        tasks.swap(m_tasks);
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
        now = m_clock->now();
        for (const auto& [id, t] : m_timers)
            if (t.fireTime <= now && timerMayFireLocked(t)) due.emplace_back(t.fireTime, id);
    }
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
                t.fireTime += periods * t.interval;
                if (t.fireTime <= now) t.fireTime = now + t.interval;
                t.fireTime = onGridLocked(t.interval, t.fireTime);
            } else {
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
    runUntil([] { return false; }, deadline - now());
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeoutSeconds)
{
    std::shared_ptr<Clock> clk = clock();
    const double deadline = clk->now() + std::max(0.0, timeoutSeconds);
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    for (;;) {
        runOnce();
        if (pred()) return true;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return false;
            }
        }
        const std::optional<double> next = timeUntilNextEvent();
        if (next && *next <= 0) continue;
        clk = clock();
        const double t = clk->now();
        if (t >= deadline) return false;
        const double target = next ? std::min(t + *next, deadline) : deadline;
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
        const std::optional<double> next = timeUntilNextEvent();
        if (next && *next <= 0) continue;
        waiter->wait(next);
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wake();
}

} // namespace foundation
