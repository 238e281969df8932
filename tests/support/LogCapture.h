#pragma once

#include "platform/foundation/Log.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dvtest {

// Keeps the log off stderr and collects every line logged (from any thread) while it lives; the sink
// and the stderr line are restored when it goes. One at a time: the log has a single sink.
class LogCapture
{
public:
    LogCapture()
    {
        foundation::setLogToStderr(false);
        foundation::setLogSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~LogCapture()
    {
        foundation::setLogSink(nullptr);
        foundation::setLogToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines so far (a copy: other threads may still log).
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // True when some line so far contains text.
    bool contains(std::string_view text) const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Runs fn with the log kept off stderr and returns the lines it logged.
inline std::vector<std::string> capturedLog(const std::function<void()>& fn)
{
    LogCapture capture;
    fn();
    return capture.lines();
}

} // namespace dvtest
