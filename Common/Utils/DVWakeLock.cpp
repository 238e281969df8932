/*
 * Counts wake locks in one process-wide state and passes on only the changes between zero and
 * non-zero. The mutex guards both the count and the handler. The handler itself runs later, from a
 * block queued on the main queue.
 */
#include "Common/Utils/DVWakeLock.h"

#include "platform/foundation/Dispatch.h"

#include <memory>
#include <mutex>

namespace {

struct State
{
    std::mutex mutex;
    std::int64_t count = 0;
    std::shared_ptr<const std::function<void(bool)>> handler;
};

State& state()
{
    static State s;
    return s;
}

// Called with the mutex held, so the main thread sees the switches in the order the count changed.
void switchIdleTimer(bool disabled)
{
    // The queued block shares ownership, so the handler survives being replaced before the block
    // runs.
    auto handler = state().handler;
    if (!handler || !*handler) return;
    foundation::dispatch::mainQueue().async(
        [handler = std::move(handler), disabled] { (*handler)(disabled); });
}

} // namespace

void DVWakeLock::lock()
{
    std::lock_guard guard(state().mutex);
    // Going from 0 to 1 switches; 1 to 2 does not.
    if (state().count++ == 0) switchIdleTimer(true);
}

void DVWakeLock::unlock()
{
    std::lock_guard guard(state().mutex);
    if (state().count == 0) return;
    if (state().count-- == 1) switchIdleTimer(false);
}

std::int64_t DVWakeLock::count()
{
    std::lock_guard guard(state().mutex);
    return state().count;
}

void DVWakeLock::setIdleTimerHandler(std::function<void(bool idleTimerDisabled)> handler)
{
    std::lock_guard guard(state().mutex);
    state().handler =
        handler ? std::make_shared<const std::function<void(bool)>>(std::move(handler)) : nullptr;
}
