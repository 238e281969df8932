/*
 * Formats log messages and hands each to stderr, to a sink, or to both. logMessage expands its
 * format and passes the text to logString, which escapes it, copies the shared settings under
 * their mutex and then writes without holding it. The setters change those settings under the same
 * mutex, so they may be called while other threads log.
 */
#include "platform/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

extern char* program_invocation_short_name;

namespace foundation {

namespace {
struct LogState
{
    std::mutex mutex;
    std::string programName;
    std::function<void(std::string_view)> sink;
    bool toStderr = true;
};

LogState& state()
{
    static LogState* s = new LogState; // outlives static destructors that still log
    return *s;
}
} // namespace

void setLogProgramName(std::string name)
{
    std::lock_guard lock(state().mutex);
    state().programName = std::move(name);
}

void setLogSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(state().mutex);
    state().sink = std::move(sink);
}

void setLogToStderr(bool enabled)
{
    std::lock_guard lock(state().mutex);
    state().toStderr = enabled;
}

std::string escapedForLog(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up: UTF-8 text would
        // then count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
            // Room for a backslash, x, two digits and the final null: byte 0x1b becomes \x1b.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void logString(std::string_view rawMessage)
{
    const std::string escaped = escapedForLog(rawMessage);
    const std::string_view message = escaped;
    LogState& s = state();
    std::function<void(std::string_view)> sink;
    bool toStderr;
    std::string name;
    {
        // Copied so that the sink runs unlocked and may itself log or call the setters. A sink
        // just replaced can therefore still receive a message already under way, and several
        // threads may be in it at once.
        std::lock_guard lock(s.mutex);
        sink = s.sink;
        toStderr = s.toStderr;
        name = s.programName.empty() ? std::string(program_invocation_short_name) : s.programName;
    }
    if (toStderr) {
        timeval tv{};
        ::gettimeofday(&tv, nullptr);
        std::tm local{};
        ::localtime_r(&tv.tv_sec, &local);
        char stamp[40];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        std::string line;
        line.reserve(message.size() + 64);
        // An overlong program name is cut to fit here; the message is appended separately and
        // keeps its full length.
        char prefix[160];
        std::snprintf(prefix, sizeof prefix, "%s.%03ld %s[%d:%ld] ", stamp,
                      static_cast<long>(tv.tv_usec / 1000), name.c_str(), static_cast<int>(::getpid()),
                      static_cast<long>(::syscall(SYS_gettid)));
        line.append(prefix);
        line.append(message);
        line.push_back('\n');
        // One write per line, so lines of several threads never mix.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    // The view points into a local string, so a sink that keeps the message must copy it.
    if (sink) sink(message);
}

void logMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up an argument list, so it gets a copy and the real pass keeps the
    // original.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a final null: for "42", n is 2, three bytes are made, and the
        // resize below drops the third.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    logString(text);
}

} // namespace foundation
