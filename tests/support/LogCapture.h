#pragma once

#include "platform/foundation/Log.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dvtest {

// Runs fn with the log kept off stderr and returns the lines it logged.
inline std::vector<std::string> capturedLog(const std::function<void()>& fn)
{
    std::vector<std::string> lines;
    foundation::setLogToStderr(false);
    foundation::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    fn();
    foundation::setLogSink(nullptr);
    foundation::setLogToStderr(true);
    return lines;
}

} // namespace dvtest
