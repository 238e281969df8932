#pragma once
// Dispatch queues: the main queue (tasks run on the main run loop), global concurrent queues served by
// a small shared thread pool with priorities, serial queues (one task at a time, in order), and
// delayed submission. Tasks are std::function<void()>; nothing here blocks the render thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation::dispatch {

using Task = std::function<void()>;

enum class Priority { High, Default, Low, Background };

// Where a task runs.
class Queue
{
public:
    virtual ~Queue() = default;
    // Runs the task later, never inside this call. any thread
    virtual void async(Task task) = 0;
    // Runs the task and waits for it; calling it from a task of the same serial queue deadlocks, as
    // on every dispatch system. On the main queue from the main thread it runs the task at once.
    // any thread
    virtual void sync(Task task);
    // Blocks until every task submitted so far has finished (tests, shutdown). Do not call it on
    // the main queue from the main thread (nothing would run the loop). any thread
    virtual void waitUntilIdle() = 0;
};

// Tasks go to RunLoop::main().post.
Queue& mainQueue();
// Concurrent queues sharing one pool of worker threads (4 to 8, by core count); higher
// priorities are taken first.
Queue& globalQueue(Priority priority = Priority::Default);

// Blocks until every task submitted to `queue` so far has finished, turning the main run loop meanwhile,
// so tasks that wait on the main queue (sync) can finish too (tests, shutdown). With a limit it gives up
// after that many seconds and answers false; the waiting thread is left to finish on its own, so the queue
// must outlive it (the global queues do). main thread
bool waitUntilIdleTurningMainLoop(Queue& queue, std::optional<double> limitSeconds = std::nullopt);

// Runs its tasks one after another, in submission order, on pool threads (never two at once).
// The destructor waits for the queued tasks to finish.
class SerialQueue : public Queue
{
public:
    explicit SerialQueue(std::string label, Priority priority = Priority::Default);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(Task task) override;
    void waitUntilIdle() override;

    struct State;

private:
    std::string m_label;
    std::shared_ptr<State> m_state;
};

// Submits the task to queue after delaySeconds. For the main queue the delay runs on the main run
// loop's clock (common mode, so a stepped clock drives it in tests); for other queues on the one timer
// thread ("dv-delay") of the process, with the real steady clock, which hands each due task to its queue.
// any thread
void after(double delaySeconds, Queue& queue, Task task);

// Runs fn(i) for i in [0, count) on the global queue and returns when all are done. any thread
void apply(std::size_t count, const std::function<void(std::size_t)>& fn);

// Waits for groups of tasks.
class Group
{
public:
    Group();
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // Submits task to queue as a member of this group. any thread
    void async(Queue& queue, Task task);
    // Blocks until every member has finished. any thread
    void wait();
    // Runs task on queue once every member submitted so far has finished. any thread
    void notify(Queue& queue, Task task);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace foundation::dispatch
