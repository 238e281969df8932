#include "tests/support/RealtimeGuard.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace {

thread_local int t_realtimeDepth = 0;
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_frees{0};
std::atomic<std::size_t> g_locks{0};

void* countedAlloc(std::size_t size)
{
    if (t_realtimeDepth > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    if (t_realtimeDepth > 0) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}

void countedFree(void* p) noexcept
{
    if (p != nullptr && t_realtimeDepth > 0) g_frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

using MutexLockFn = int (*)(pthread_mutex_t*);

MutexLockFn realMutexLock()
{
    static MutexLockFn fn = reinterpret_cast<MutexLockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return fn;
}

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
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept
{
    countedFree(p);
}
void operator delete[](void* p) noexcept
{
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    countedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    countedFree(p);
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (t_realtimeDepth > 0) g_locks.fetch_add(1, std::memory_order_relaxed);
    return realMutexLock()(mutex);
}
