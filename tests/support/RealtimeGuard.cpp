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
#define DV_GUARD_SANITIZER_HOOKS 1
#endif
#endif

namespace {

thread_local int t_realtimeDepth = 0;
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_frees{0};
std::atomic<std::size_t> g_locks{0};

void countAllocation() noexcept
{
    if (t_realtimeDepth > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void countFree(const volatile void* p) noexcept
{
    if (p != nullptr && t_realtimeDepth > 0) g_frees.fetch_add(1, std::memory_order_relaxed);
}

void countLock() noexcept
{
    if (t_realtimeDepth > 0) g_locks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a symbol after ours: the C library's, or a sanitizer's interceptor in front of
// it. Condition-variable calls exist in two versions; the current one is asked for by name.
template <typename Fn> Fn nextSymbol(const char* name, const char* version = nullptr)
{
    void* sym = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : nullptr;
    if (sym == nullptr) sym = dlsym(RTLD_NEXT, name);
    if (sym == nullptr) std::abort();
    return reinterpret_cast<Fn>(sym);
}

void* allocateForNew(std::size_t size)
{
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* allocateAlignedForNew(std::size_t size, std::align_val_t align)
{
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}

#ifdef DV_GUARD_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

void onSanitizerMalloc(const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

const bool g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, countFree) != 0;
#endif

} // namespace

namespace dvtest {

RealtimeScope::RealtimeScope() noexcept
{
    ++t_realtimeDepth;
}
RealtimeScope::~RealtimeScope()
{
    --t_realtimeDepth;
}

RealtimeCounts realtimeViolations() noexcept
{
    return {g_allocations.load(), g_frees.load(), g_locks.load()};
}

void resetRealtimeViolations() noexcept
{
    g_allocations = 0;
    g_frees = 0;
    g_locks = 0;
}

} // namespace dvtest

// The replacements below are linked into every test program.
void* operator new(std::size_t size)
{
    return allocateForNew(size);
}
void* operator new[](std::size_t size)
{
    return allocateForNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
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
    return allocateAlignedForNew(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return allocateAlignedForNew(size, align);
}
void operator delete(void* p) noexcept
{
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

#ifndef DV_GUARD_SANITIZER_HOOKS
// The C library's allocator under its internal names; every malloc-family call of the process comes here.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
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
    countAllocation();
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
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size)
{
    countAllocation();
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(align, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// Every call that can block on another thread. Each forwards to the next definition.
#define DV_GUARD_FORWARD(ret, name, version, params, args)                                                   \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        countLock();                                                                                         \
        static const auto next = nextSymbol<ret(*) params>(#name, version);                                  \
        return next args;                                                                                    \
    }

DV_GUARD_FORWARD(int, pthread_mutex_lock, nullptr, (pthread_mutex_t * m), (m))
DV_GUARD_FORWARD(int, pthread_mutex_trylock, nullptr, (pthread_mutex_t * m), (m))
DV_GUARD_FORWARD(int, pthread_mutex_timedlock, nullptr, (pthread_mutex_t * m, const timespec* t), (m, t))
DV_GUARD_FORWARD(int, pthread_mutex_clocklock, nullptr, (pthread_mutex_t * m, clockid_t c, const timespec* t),
                 (m, c, t))
DV_GUARD_FORWARD(int, pthread_rwlock_rdlock, nullptr, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_wrlock, nullptr, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_tryrdlock, nullptr, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_trywrlock, nullptr, (pthread_rwlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_rwlock_timedrdlock, nullptr, (pthread_rwlock_t * l, const timespec* t), (l, t))
DV_GUARD_FORWARD(int, pthread_rwlock_timedwrlock, nullptr, (pthread_rwlock_t * l, const timespec* t), (l, t))
DV_GUARD_FORWARD(int, pthread_rwlock_clockrdlock, nullptr,
                 (pthread_rwlock_t * l, clockid_t c, const timespec* t), (l, c, t))
DV_GUARD_FORWARD(int, pthread_rwlock_clockwrlock, nullptr,
                 (pthread_rwlock_t * l, clockid_t c, const timespec* t), (l, c, t))
DV_GUARD_FORWARD(int, pthread_spin_lock, nullptr, (pthread_spinlock_t * l), (l))
DV_GUARD_FORWARD(int, pthread_spin_trylock, nullptr, (pthread_spinlock_t * l), (l))
DV_GUARD_FORWARD(int, sem_wait, nullptr, (sem_t * s), (s))
DV_GUARD_FORWARD(int, sem_trywait, nullptr, (sem_t * s), (s))
DV_GUARD_FORWARD(int, sem_timedwait, nullptr, (sem_t * s, const timespec* t), (s, t))
DV_GUARD_FORWARD(int, sem_clockwait, nullptr, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
DV_GUARD_FORWARD(int, pthread_cond_wait, "GLIBC_2.3.2", (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
DV_GUARD_FORWARD(int, pthread_cond_timedwait, "GLIBC_2.3.2",
                 (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t), (c, m, t))
DV_GUARD_FORWARD(int, pthread_cond_clockwait, nullptr,
                 (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
