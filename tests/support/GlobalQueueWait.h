#pragma once
// Waiting for work handed to the global queue without blocking the main thread.
#include "platform/foundation/Dispatch.h"
#include "tests/support/BoundedWait.h"

namespace dvtest {

// Returns once every task handed to the global queue so far has finished, turning the main run loop
// meanwhile (a worker may itself wait for the main thread). False after kGiveUpAfter.
inline bool finishGlobalWork()
{
    return foundation::dispatch::waitUntilIdleTurningMainLoop(
        foundation::dispatch::globalQueue(), std::chrono::duration<double>(kGiveUpAfter).count());
}

} // namespace dvtest
