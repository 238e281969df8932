/*
 * Checks that the real-time guard counts heap allocations, frees and lock calls made while a
 * RealtimeScope is alive, and none made outside one. The first test covers the edge of the scope.
 * The second runs a table of calls, each with the counts it must give, through countsInScope,
 * which clears the counters, runs the work inside a scope and reads them once the scope has
 * closed.
 */
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <shared_mutex>
#include <vector>

namespace {

// Through a volatile pointer, so the compiler cannot drop an allocation that is freed at once.
void freeOpaque(void* p)
{
    void* volatile sink = p;
    std::free(sink);
}

// The std::function is built by the caller before the counters are cleared, so any allocation it
// needs for its captures stays out of the result.
dvtest::RealtimeCounts countsInScope(const std::function<void()>& work)
{
    dvtest::resetRealtimeViolations();
    {
        dvtest::RealtimeScope scope;
        work();
    }
    return dvtest::realtimeViolations();
}

} // namespace

TEST(RealtimeGuard, CountsAllocationsAndLocksOnlyInsideScope)
{
    std::mutex m;
    dvtest::resetRealtimeViolations();
    {
        auto outside = std::make_unique<int>(1);
        std::lock_guard lock(m);
        freeOpaque(std::malloc(8));
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);

    const auto counts = countsInScope([&] {
        // The 16 ints take one block, and it is given back when the lambda returns, still inside
        // the scope: one allocation, one free. The unlock adds nothing to the lock count.
        std::vector<int> v(16);
        std::lock_guard lock(m);
    });
    EXPECT_EQ(counts.allocations, 1u);
    EXPECT_EQ(counts.frees, 1u);
    EXPECT_EQ(counts.locks, 1u);
}

TEST(RealtimeGuard, SeesEveryAllocatorAndEveryBlockingCall)
{
    // The objects live outside the scope; only the calls under test run inside it.
    std::mutex mutex;
    pthread_mutex_t timed = PTHREAD_MUTEX_INITIALIZER;
    std::shared_mutex shared;
    std::condition_variable cv;
    pthread_spinlock_t spin;
    pthread_spin_init(&spin, PTHREAD_PROCESS_PRIVATE);
    sem_t sem;
    // The count of 2 is needed: the sem_wait case runs twice, once to warm up and once measured,
    // and would block on a third unit. The sem_trywait case then finds 0 and fails at once, yet
    // must still count as one lock.
    sem_init(&sem, 0, 2);
    // The realloc case replaces this pointer on both of its runs, so it is freed only after the
    // loop.
    void* kept = std::malloc(16);

    struct Case
    {
        const char* what;
        std::function<void()> work;
        // Locks come last: {1, 1, 0} is an allocation with its free, {0, 0, 1} a single lock.
        dvtest::RealtimeCounts want;
    };
    const std::vector<Case> cases = {
        {"malloc/free", [] { freeOpaque(std::malloc(32)); }, {1, 1, 0}},
        {"calloc/free", [] { freeOpaque(std::calloc(4, 8)); }, {1, 1, 0}},
        {"realloc", [&] { kept = std::realloc(kept, 4096); }, {1, 1, 0}},
        {"aligned_alloc", [] { freeOpaque(std::aligned_alloc(64, 128)); }, {1, 1, 0}},
        {"new/delete",
         [] {
             int* volatile p = new int(3);
             delete p;
         },
         {1, 1, 0}},
        {"shared_mutex exclusive", [&] { std::lock_guard lock(shared); }, {0, 0, 1}},
        {"shared_mutex shared", [&] { std::shared_lock lock(shared); }, {0, 0, 1}},
        {"mutex try_lock",
         [&] {
             if (mutex.try_lock()) mutex.unlock();
         },
         {0, 0, 1}},
        {"timed lock",
         [&] {
             timespec until{};
             // The deadline is the present moment, but nobody else holds the mutex, so the lock is
             // taken without waiting.
             clock_gettime(CLOCK_REALTIME, &until);
             if (pthread_mutex_timedlock(&timed, &until) == 0) pthread_mutex_unlock(&timed);
         },
         {0, 0, 1}},
        {"spin lock",
         [&] {
             pthread_spin_lock(&spin);
             pthread_spin_unlock(&spin);
         },
         {0, 0, 1}},
        {"sem_wait", [&] { sem_wait(&sem); }, {0, 0, 1}},
        {"sem_trywait", [&] { sem_trywait(&sem); }, {0, 0, 1}},
        {"condition wait",
         [&] {
             std::unique_lock lock(mutex);                    // one lock
             cv.wait_for(lock, std::chrono::microseconds(1)); // one wait
         },
         {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first call of a kind may resolve symbols; the count of a second call is the call's own.
        c.work();
        const auto got = countsInScope(c.work);
        EXPECT_EQ(got.allocations, c.want.allocations);
        EXPECT_EQ(got.frees, c.want.frees);
        EXPECT_EQ(got.locks, c.want.locks);
    }
    std::free(kept);
    sem_destroy(&sem);
    pthread_spin_destroy(&spin);
}
