#pragma once
// Waiting for work handed to the global queue without blocking the main thread.
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/BoundedWait.h"

#include <atomic>
#include <memory>
#include <thread>

namespace dvtest {

// Returns once every task handed to the global queue so far has finished, turning the main run loop
// meanwhile: a worker may itself wait for the main thread (a context's performAndWait, a sync onto the
// main queue), so the main thread must not simply block. False after kGiveUpAfter.
inline bool finishGlobalWork()
{
    // The waiting thread owns its flag: on a time-out it is left behind without touching this frame.
    auto idle = std::make_shared<std::atomic<bool>>(false);
    std::thread([idle] {
        foundation::dispatch::globalQueue().waitUntilIdle();
        *idle = true;
    }).detach();
    return spinUntil([&] { return idle->load(); },
                     [] {
                         foundation::RunLoop::main().runOnce();
                         std::this_thread::yield();
                     });
}

} // namespace dvtest
