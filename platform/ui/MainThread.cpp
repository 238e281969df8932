/*
 * A process-wide atomic flag switches the thread check on or off; while it is on, a call from
 * another thread prints the caller's name and aborts.
 */
#include "platform/ui/MainThread.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {
std::atomic<bool> g_checks{false};
} // namespace

void setMainThreadChecks(bool on)
{
    g_checks.store(on, std::memory_order_relaxed);
}

void checkMainThread(const char* where)
{
    if (!g_checks.load(std::memory_order_relaxed) || foundation::isMainThread()) return;
    std::fprintf(stderr, "ui: %s called off the main thread\n", where);
    std::abort();
}

} // namespace ui
