#pragma once
// NSLog-style logging: one line on stderr, "YYYY-MM-DD hh:mm:ss.mmm <program>[<pid>:<tid>] <message>".
// A message is always one line: its line breaks and other control characters are written escaped, so
// text from outside (an address handed to the program, a server's answer) cannot forge a line.
// Never call from the render thread (it formats and writes). Lines are written whole, so lines from
// several threads never interleave. any thread
#include <functional>
#include <string>
#include <string_view>

namespace foundation {

void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logString(std::string_view message);
// The message as it is logged: CR, LF and the other control characters (tab excepted) as "\r", "\n" and
// "\xNN"; everything else as it is.
std::string escapedForLog(std::string_view message);

// Program name shown in each line (default: the executable's name).
void setLogProgramName(std::string name);
// Also hands every message (without the prefix) to sink; pass nullptr to stop. For tests and for
// collecting logs in the program. The sink runs on the logging thread.
void setLogSink(std::function<void(std::string_view)> sink);
// Turns the stderr line off or on (tests keep their output quiet); the sink still runs.
void setLogToStderr(bool enabled);

} // namespace foundation
