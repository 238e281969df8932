#pragma once
// The main thread's run loop: posted tasks, timers and performAfterDelay, on an injectable clock.
// Timers belong to a mode: "default" timers pause while the loop is tracking (a finger dragging a
// scroll view, counted by beginTracking/endTracking); "common" timers and posted tasks always run.
// A pluggable waiter blocks between turns (the window host waits for input and the next timer
// together); a before-waiting hook runs once per turn before waiting (layout and drawing).
// Tests drive the loop with a ManualClock and runOnce/runFor: nothing ever sleeps.
// Repeating timers that only look for changes made elsewhere (the engine's messages, its meters) may be
// paced by activity: once the loop has rested for a while (no activity marked, no task posted), they stop
// until the next activity, so an idle program does not wake at all.
//
// All methods are thread-safe; callbacks run on the thread that runs the loop, with no lock held.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace foundation {

// Monotonic time in seconds.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double now() const = 0; // any thread
    // Moves a controllable clock forward to t (never back); real clocks answer false. any thread
    virtual bool advanceTo(double t)
    {
        (void)t;
        return false;
    }
};

// std::chrono::steady_clock, seconds since the clock was made.
class SteadyClock : public Clock
{
public:
    SteadyClock();
    double now() const override;

private:
    std::int64_t m_startNs;
};

// A clock that only moves when told; for tests.
class ManualClock : public Clock
{
public:
    explicit ManualClock(double start = 0.0) : m_now(start) {}
    double now() const override { return m_now.load(); }
    bool advanceTo(double t) override;
    void advanceBy(double seconds) { advanceTo(now() + seconds); }

private:
    std::atomic<double> m_now;
};

// Blocks the loop's thread between turns until woken or until the timeout passes.
class RunLoopWaiter
{
public:
    virtual ~RunLoopWaiter() = default;
    // timeoutSeconds: nullopt = no timer pending (wait until woken). loop thread
    virtual void wait(std::optional<double> timeoutSeconds) = 0;
    // Ends the current or next wait early. any thread
    virtual void wake() = 0;
    // True when wake() neither locks, allocates nor blocks, so that the render thread may call it: only
    // then may the loop rest (see RunLoop::setRestAfter). any thread
    virtual bool wakesWithoutLocking() const { return false; }
};

// The default waiter: a futex word, so that waking it takes no lock.
class ConditionWaiter : public RunLoopWaiter
{
public:
    void wait(std::optional<double> timeoutSeconds) override;
    void wake() override;
    bool wakesWithoutLocking() const override { return true; }

private:
    std::atomic<std::uint32_t> m_woken{0};
};

enum class TimerMode { Default, Common };
// Always: the timer fires whatever happens. WhileActive: a repeating timer that looks for changes made
// elsewhere, paused while the loop rests.
enum class TimerPace { Always, WhileActive };

using TimerId = std::uint64_t;
inline constexpr TimerId kInvalidTimerId = 0;

class RunLoop
{
public:
    using Task = std::function<void()>;

    // The process-wide main run loop (real steady clock until setClock). The first call marks the
    // calling thread as the main thread unless markMainThread was called before.
    static RunLoop& main();

    explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Clock and waiter; replace them before running (tests: a ManualClock). any thread
    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;
    double now() const;
    void setWaiter(std::shared_ptr<RunLoopWaiter> waiter);
    // Runs at the end of every turn that is about to wait (and at the end of runOnce). loop thread
    void setBeforeWaitingHook(Task hook);

    // Runs the task on the loop's thread on its next turn, in posting order. any thread
    void post(Task task);

    // Schedules a timer that first fires `interval` seconds from now, then every `interval` seconds
    // when repeating (missed periods are skipped, not queued). interval <= 0 fires on the next turn;
    // a repeating timer's interval is raised to 0.1 ms. any thread
    TimerId scheduleTimer(double interval, bool repeats, Task callback, TimerMode mode = TimerMode::Default,
                          TimerPace pace = TimerPace::Always);
    // When not 0, repeating timers whose interval is a whole multiple of `seconds` fire on multiples of
    // `seconds` of the clock: the first fire, and the fires after a move or a stall, go to the next
    // multiple at or after their time (later by less than `seconds`, never earlier), the interval kept.
    // Such timers then fall due together and share the loop's wake-ups. Other timers, and one-shot
    // timers, keep their times. 0 (the default) leaves every fire where it falls. any thread
    void setTimerGrid(double seconds);
    // When not 0 (and the waiter wakes without locking): after `seconds` without activity the loop rests,
    // and WhileActive timers neither fire nor end a wait until the next activity, when each fires at once
    // and then keeps its period. 0 (the default) never rests. any thread
    void setRestAfter(double seconds);
    // Activity: the loop does not rest within the rest time after it, and a resting loop wakes. Posted
    // tasks count as activity too. Lock-free and never blocks (the render thread calls it while it makes
    // sound or messages). any thread
    void markActive() noexcept;
    // True while WhileActive timers are paused. any thread
    bool isResting() const { return m_resting.load(); }
    // Another thread's pause for as long as the loop rests, `seconds` at most: returns at once when the
    // loop does not rest, and as soon as it stops resting. never the loop thread
    void waitWhileResting(double seconds) const;

    // Stops a timer; harmless for unknown or fired one-shot ids, and inside its own callback. any thread
    void invalidateTimer(TimerId id);
    bool isTimerValid(TimerId id) const;
    // Moves a timer's next fire to now + delay (keeping its interval). any thread
    void setTimerFireDate(TimerId id, double delaySeconds);

    // One-shot, default mode (pauses while tracking). Returns an id for cancelPerform. any thread
    TimerId performAfterDelay(double delaySeconds, Task task, TimerMode mode = TimerMode::Default);
    void cancelPerform(TimerId id) { invalidateTimer(id); }

    // Counted tracking mode; default-mode timers due while tracking fire when it ends. any thread
    void beginTracking();
    void endTracking();
    bool isTracking() const;

    // One turn without waiting: posted tasks (those queued when the turn starts), then due timers in
    // fire-time order, then the before-waiting hook. Returns the number of tasks and timers run.
    // loop thread
    int runOnce();
    // Runs turns until the clock reaches now + seconds (a manual clock is stepped to each timer's fire
    // time in order, so no time passes unobserved; a real clock waits through the waiter), or until
    // stop(). loop thread
    void runFor(double seconds);
    // Runs turns until pred() holds or the clock passes now + timeoutSeconds; true when pred held.
    // loop thread
    bool runUntil(const std::function<bool()>& pred, double timeoutSeconds);
    // The program's loop: turns and waits until stop(). loop thread
    void run();
    // Makes run/runFor/runUntil return after the current turn. any thread
    void stop();

    // Seconds until the next timer that may fire now (ignoring paused ones), nullopt when none;
    // 0 when tasks are waiting. any thread
    std::optional<double> timeUntilNextEvent() const;
    std::size_t pendingTaskCount() const;
    std::size_t timerCount() const;

private:
    struct Timer
    {
        TimerId id;
        double fireTime;
        double interval;
        bool repeats;
        TimerMode mode;
        TimerPace pace;
        std::shared_ptr<Task> callback;
    };

    bool timerMayFireLocked(const Timer& t) const;
    double onGridLocked(double interval, double fireTime) const;
    std::optional<double> nextFireTimeLocked() const;
    void wake();
    void updateRestLocked(double now);
    void endRest();

    mutable std::mutex m_mutex;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<RunLoopWaiter> m_waiter;
    Task m_beforeWaiting;
    std::vector<Task> m_tasks;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimerId = 1;
    int m_tracking = 0;
    bool m_stopRequested = false;
    double m_timerGrid = 0.0;
    double m_restAfter = 0.0;
    double m_lastActive = 0.0;
    // The waiter as markActive reaches it without the lock; setWaiter lets go of the one it replaces only
    // once no markActive is inside it.
    std::atomic<RunLoopWaiter*> m_rawWaiter{nullptr};
    std::atomic<int> m_rawWaiterUsers{0};
    std::atomic<bool> m_activity{false};
    std::atomic<bool> m_resting{false};
    // Counts the ends of rests: waitWhileResting sleeps on it.
    mutable std::atomic<std::uint32_t> m_restEnds{0};
};

// Marks the calling thread as the main thread (the program calls it first thing in main()). any thread
void markMainThread();
// True on the thread marked as main (or, before any mark, the thread that first asked RunLoop::main()).
bool isMainThread();

} // namespace foundation
