/*
 * Counts the allocations, frees and blocking calls of threads that are inside a RealtimeScope. A
 * thread-local depth tells whether the calling thread is in a scope, and three process-wide atomic
 * counters add up the hits of all threads until they are reset. The replaced operators new and
 * delete do not count; they go through malloc, aligned_alloc and free, and the counting happens
 * there, in the sanitizer's hooks or in the functions defined here. The lock and wait wrappers
 * count first and then forward to the next definition.
 */
#include "tests/support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>

// Allocations are counted where every allocator path meets: under a sanitizer (which owns malloc) through
// its allocator hooks, otherwise by interposing the malloc family on the C library's own entry points.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DV_GUARD_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in a nested #if because a preprocessor without __has_feature could not
// parse the call in the same condition.
#define DV_GUARD_SANITIZER_HOOKS 1
#endif
#endif

namespace {

// A depth and not a flag: when an inner scope ends, 2 drops to 1 and the outer scope goes on
// counting. Being per thread, it leaves out what other threads do meanwhile.
thread_local int t_realtimeDepth = 0;
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_frees{0};
std::atomic<std::size_t> g_locks{0};

void countAllocation() noexcept
{
    // Relaxed order is enough, as the counter is a plain tally that publishes no other data.
    if (t_realtimeDepth > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void countFree(const volatile void* p) noexcept
{
    // Freeing null does nothing, so it is not counted.
    if (p != nullptr && t_realtimeDepth > 0) g_frees.fetch_add(1, std::memory_order_relaxed);
}

void countLock() noexcept
{
    if (t_realtimeDepth > 0) g_locks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a symbol after ours: a sanitizer's interceptor, or else the C library's. An
// unversioned lookup gives the library's current version (condition variables have two); asking for a
// version by name would skip the interceptor, which must see the mutex released during a wait.
template <typename Fn> Fn nextSymbol(const char* name)
{
    // RTLD_NEXT skips the object this code is in; a default lookup could find our own wrapper and
    // recurse without end.
    void* sym = dlsym(RTLD_NEXT, name);
    // Without the real function the wrapper has nothing to forward to, so the program stops here.
    if (sym == nullptr) std::abort();
    return reinterpret_cast<Fn>(sym);
}

void* allocateForNew(std::size_t size)
{
    // new must return a non-null pointer even for 0 bytes, while malloc(0) may return null, which
    // would look like running out of memory.
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* allocateAlignedForNew(std::size_t size, std::align_val_t align)
{
    const auto a = static_cast<std::size_t>(align);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64 give 163
    // / 64 * 64 = 128. A size of 0 stays 0 here and becomes one alignment unit below.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}

#ifdef DV_GUARD_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

// Adapts countAllocation() to the hook's signature; countFree() already has the right one and is
// installed directly.
void onSanitizerMalloc(const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

// Initialising this constant is what installs the hooks, before main starts. A result of 0 means
// they were not installed.
const bool g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, countFree) != 0;
#endif

} // namespace

namespace dvtest {

// The depth belongs to the constructing thread, so the scope must be destroyed on that same
// thread.
RealtimeScope::RealtimeScope() noexcept
{
    ++t_realtimeDepth;
}
RealtimeScope::~RealtimeScope()
{
    --t_realtimeDepth;
}

// The three loads are separate, so the figures fit together only when no thread is inside a scope
// during the call.
RealtimeCounts realtimeViolations() noexcept
{
    return {g_allocations.load(), g_frees.load(), g_locks.load()};
}

void resetRealtimeViolations() noexcept
{
    // Cleared one after another: a thread still in a scope may add to a counter already reset.
    // Reset before the measured calls begin.
    g_allocations = 0;
    g_frees = 0;
    g_locks = 0;
}

} // namespace dvtest

// The replacements below are linked into every test program.
void* operator new(std::size_t size)
{
    // Not counted here, since the malloc underneath does that; counting in both places would make
    // one new show up as 2.
    return allocateForNew(size);
}
void* operator new[](std::size_t size)
{
    return allocateForNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The shared helper reports failure by throwing, and an exception leaving this noexcept
    // function would end the program, so it becomes null.
    try {
        return allocateForNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocateForNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align)
{
    // Goes through aligned_alloc, which does the counting, as malloc does for the plain forms.
    return allocateAlignedForNew(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAlignedForNew(size, align);
}
void operator delete(void* p) noexcept
{
    // Every form of new above gets its block from malloc or aligned_alloc, and free takes back
    // both. That is why the sized and aligned deletes can ignore their extra arguments; changing
    // the source of one form means changing its delete too.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer runs no allocator hook for aligned allocations: those are counted in front of it.
extern "C" {
void* aligned_alloc(std::size_t align, std::size_t size)
{
    countAllocation();
    // Looked up on the first call and kept, so later calls cost only the count and the jump.
    static const auto next = nextSymbol<void* (*)(std::size_t, std::size_t)>("aligned_alloc");
    return next(align, size);
}
void* memalign(std::size_t align, std::size_t size)
{
    countAllocation();
    static const auto next = nextSymbol<void* (*)(std::size_t, std::size_t)>("memalign");
    return next(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size)
{
    countAllocation();
    static const auto next = nextSymbol<int (*)(void**, std::size_t, std::size_t)>("posix_memalign");
    return next(out, align, size);
}
}
#endif

#ifndef DV_GUARD_SANITIZER_HOOKS
// The C library's allocator under its internal names; every malloc-family call of the process comes here.
extern "C" {
// Called directly and not through nextSymbol(), because dlsym may itself allocate and would come
// back into the functions below.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    // Counted before the attempt, so a request that fails counts as well.
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    countAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size)
{
    // Counted as a new block and the old one freed, whether or not the block moves.
    countAllocation();
    // realloc(nullptr, 64) therefore adds one allocation and no free, while resizing an existing
    // block adds one of each.
    countFree(p);
    return __libc_realloc(p, size);
}
void free(void* p)
{
    countFree(p);
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t size)
{
    countAllocation();
    return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size)
{
    countAllocation();
    // Shares the entry point of memalign; free() below the scope count hands such blocks to
    // __libc_free like any other.
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size)
{
    countAllocation();
    // Errors come back as the return value. With 8-byte pointers, 4 is too small and 24 is no
    // power of two (24 & 23 = 16), so both give EINVAL.
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(align, size);
    // On failure *out keeps its old value.
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// Every call that can block on another thread. Each forwards to the next definition.
#define DV_GUARD_FORWARD(ret, name, params, args)                                                            \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        countLock();                                                                                         \
        static const auto next = nextSymbol<ret(*) params>(#name);                                           \
        return next args;                                                                                    \
    }

// Each line defines a function of that name, and the name as a string finds the next definition on
// first use. The count comes before the call, so an uncontended lock or a failed try counts too,
// and a wait counts once however long it lasts. The parameter list must match the real function,
// because the pointer is cast to it unchecked.
DV_GUARD_FORWARD(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
DV_GUARD_FORWARD(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
DV_GUARD_FORWARD(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t))
DV_GUARD_FORWARD(int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t),
                 (m, c, t))
DV_GUARD_FORWARD(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
DV_GUARD_FORWARD(int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
DV_GUARD_FORWARD(int, pthread_rwlock_clockrdlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t),
                 (l, c, t))
DV_GUARD_FORWARD(int, pthread_rwlock_clockwrlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t),
                 (l, c, t))
DV_GUARD_FORWARD(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
DV_GUARD_FORWARD(int, sem_wait, (sem_t * s), (s))
DV_GUARD_FORWARD(int, sem_trywait, (sem_t * s), (s))
DV_GUARD_FORWARD(int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
DV_GUARD_FORWARD(int, sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
DV_GUARD_FORWARD(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
DV_GUARD_FORWARD(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t),
                 (c, m, t))
DV_GUARD_FORWARD(int, pthread_cond_clockwait,
                 (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
