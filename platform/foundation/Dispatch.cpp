#include "platform/foundation/Dispatch.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <pthread.h>
#include <queue>
#include <thread>
#include <vector>

namespace foundation::dispatch {

namespace {
constexpr std::size_t kPriorityCount = 4;

// The worker threads behind every global and serial queue. Lives for the whole process; its threads
// are detached and sleep when there is no work. A worker starts only when a task finds none of them
// free, up to the limit, so a process that hands over a task or two (a command-line mixdown) runs no
// more threads than it has work for.
class ThreadPool
{
public:
    static ThreadPool& instance()
    {
        static ThreadPool* pool = new ThreadPool;
        return *pool;
    }

    // `finished` runs after the task, once its worker counts as free again: a caller waiting for it can
    // hand the next task to the same worker.
    void submit(Priority priority, Task task, Task finished = {})
    {
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            m_queues[static_cast<std::size_t>(priority)].push_back({std::move(task), std::move(finished)});
            ++m_queued;
            if (m_queued > m_idle && m_workers < m_limit) {
                ++m_workers;
                ++m_idle; // counted free from now on, so the next task does not start another for this one
                start = true;
            }
        }
        if (start)
            std::thread([this] { work(); }).detach();
        else
            m_cv.notify_one();
    }

private:
    ThreadPool()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        // At least 4 even on 2 cores: a few long jobs (a library rebuild, a download) must not starve
        // the serial queues that share the pool.
        m_limit = std::clamp(cores, 4u, 8u);
    }

    void work()
    {
        pthread_setname_np(pthread_self(), "dv-pool");
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_queued > 0; });
                for (auto& q : m_queues) {
                    if (q.empty()) continue;
                    job = std::move(q.front());
                    q.pop_front();
                    break;
                }
                --m_queued;
                --m_idle;
            }
            job.task();
            job.task = nullptr;
            {
                std::lock_guard lock(m_mutex);
                ++m_idle;
            }
            if (job.finished) job.finished();
        }
    }

    struct Job
    {
        Task task;
        Task finished;
    };

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::array<std::deque<Job>, kPriorityCount> m_queues;
    std::size_t m_queued = 0; // tasks in the queues, not yet taken
    unsigned m_idle = 0;      // workers not running a task (waiting, or started and not yet waiting)
    unsigned m_workers = 0;   // started so far
    unsigned m_limit = 4;
};

// Counts tasks in flight so waitUntilIdle can block until they are done.
class PendingCounter
{
public:
    void add()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }
    void done()
    {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0) m_cv.notify_all();
    }
    void waitZero()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::size_t m_count = 0;
};

class GlobalQueue : public Queue
{
public:
    explicit GlobalQueue(Priority p) : m_priority(p) {}
    void async(Task task) override
    {
        if (!task) return;
        m_pending.add();
        ThreadPool::instance().submit(m_priority, std::move(task), [this] { m_pending.done(); });
    }
    void waitUntilIdle() override { m_pending.waitZero(); }

private:
    Priority m_priority;
    PendingCounter m_pending;
};

class MainQueue : public Queue
{
public:
    void async(Task task) override
    {
        if (!task) return;
        m_pending.add();
        RunLoop::main().post([this, task = std::move(task)] {
            task();
            m_pending.done();
        });
    }
    void sync(Task task) override
    {
        if (isMainThread()) {
            if (task) task();
            return;
        }
        Queue::sync(std::move(task));
    }
    void waitUntilIdle() override { m_pending.waitZero(); }

private:
    PendingCounter m_pending;
};

// Runs delayed submissions to queues other than the main queue, on the real steady clock.
class DelayThread
{
public:
    static DelayThread& instance()
    {
        static DelayThread* t = new DelayThread;
        return *t;
    }

    void add(double delaySeconds, Queue& queue, Task task)
    {
        const auto when = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(std::max(0.0, delaySeconds)));
        {
            std::lock_guard lock(m_mutex);
            m_items.push(Item{when, m_seq++, &queue, std::move(task)});
        }
        m_cv.notify_one();
    }

private:
    struct Item
    {
        std::chrono::steady_clock::time_point when;
        std::uint64_t seq;
        Queue* queue;
        Task task;
        bool operator>(const Item& o) const { return when != o.when ? when > o.when : seq > o.seq; }
    };

    DelayThread()
    {
        std::thread([this] { work(); }).detach();
    }

    void work()
    {
        pthread_setname_np(pthread_self(), "dv-delay");
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_items.empty()) {
                m_cv.wait(lock);
                continue;
            }
            const auto when = m_items.top().when;
            if (std::chrono::steady_clock::now() < when) {
                m_cv.wait_until(lock, when);
                continue;
            }
            Item item = std::move(const_cast<Item&>(m_items.top()));
            m_items.pop();
            lock.unlock();
            item.queue->async(std::move(item.task));
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> m_items;
    std::uint64_t m_seq = 0;
};
} // namespace

void Queue::sync(Task task)
{
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        if (task) task();
        done.set_value();
    });
    finished.wait();
}

Queue& mainQueue()
{
    static MainQueue* q = new MainQueue;
    return *q;
}

Queue& globalQueue(Priority priority)
{
    static std::array<GlobalQueue*, kPriorityCount> queues = {
        new GlobalQueue(Priority::High), new GlobalQueue(Priority::Default), new GlobalQueue(Priority::Low),
        new GlobalQueue(Priority::Background)};
    return *queues[static_cast<std::size_t>(priority)];
}

bool waitUntilIdleTurningMainLoop(Queue& queue, std::optional<double> limitSeconds)
{
    // The waiting thread owns its flag, so giving up leaves it nothing of this frame to touch.
    auto idle = std::make_shared<std::atomic<bool>>(false);
    std::thread([&queue, idle] {
        queue.waitUntilIdle();
        idle->store(true, std::memory_order_release);
    }).detach();
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds.value_or(0));
    while (!idle->load(std::memory_order_acquire)) {
        if (limitSeconds && std::chrono::steady_clock::now() >= giveUp) return false;
        if (RunLoop::main().runOnce() == 0) std::this_thread::yield();
    }
    return true;
}

struct SerialQueue::State
{
    Priority priority;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> tasks;
    bool running = false;
};

namespace {
void drainSerial(const std::shared_ptr<SerialQueue::State>& s)
{
    for (;;) {
        Task task;
        {
            std::lock_guard lock(s->mutex);
            if (s->tasks.empty()) {
                s->running = false;
                s->idle.notify_all();
                return;
            }
            task = std::move(s->tasks.front());
            s->tasks.pop_front();
        }
        task();
    }
}
} // namespace

SerialQueue::SerialQueue(std::string label, Priority priority)
    : m_label(std::move(label)), m_state(std::make_shared<State>())
{
    m_state->priority = priority;
}

SerialQueue::~SerialQueue()
{
    waitUntilIdle();
}

void SerialQueue::async(Task task)
{
    if (!task) return;
    bool start = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
        if (!m_state->running) {
            m_state->running = true;
            start = true;
        }
    }
    if (start) ThreadPool::instance().submit(m_state->priority, [s = m_state] { drainSerial(s); });
}

void SerialQueue::waitUntilIdle()
{
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return !m_state->running && m_state->tasks.empty(); });
}

void after(double delaySeconds, Queue& queue, Task task)
{
    if (!task) return;
    if (&queue == &mainQueue()) {
        RunLoop::main().performAfterDelay(delaySeconds, std::move(task), TimerMode::Common);
        return;
    }
    DelayThread::instance().add(delaySeconds, queue, std::move(task));
}

struct Group::State
{
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t count = 0;
    std::vector<std::pair<Queue*, Task>> notifies;
};

namespace {
void leaveGroup(const std::shared_ptr<Group::State>& s)
{
    // The notify tasks are submitted before waiters see the count reach zero, so a caller of wait()
    // that then drains the notify queue finds them there. async only queues, so holding the lock is safe.
    std::lock_guard lock(s->mutex);
    if (--s->count != 0) return;
    for (auto& [q, t] : s->notifies) q->async(std::move(t));
    s->notifies.clear();
    s->cv.notify_all();
}
} // namespace

Group::Group() : m_state(std::make_shared<State>()) {}

Group::~Group() = default;

void Group::async(Queue& queue, Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->count;
    }
    queue.async([s = m_state, task = std::move(task)] {
        if (task) task();
        leaveGroup(s);
    });
}

void Group::wait()
{
    std::unique_lock lock(m_state->mutex);
    m_state->cv.wait(lock, [&] { return m_state->count == 0; });
}

void Group::notify(Queue& queue, Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->count != 0) {
            m_state->notifies.emplace_back(&queue, std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

void apply(std::size_t count, const std::function<void(std::size_t)>& fn)
{
    Group group;
    for (std::size_t i = 0; i < count; ++i) group.async(globalQueue(), [&fn, i] { fn(i); });
    group.wait();
}

} // namespace foundation::dispatch
