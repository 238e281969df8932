#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// A failed step of a conversion: the step's text (at most 255 characters) and its status code.
class CAXException
{
public:
    CAXException(const char* operation, std::int32_t error);

    // The code between single quotes when its four bytes, most significant first, are all printable
    // ('fmt?'); otherwise the code in decimal. Writes into buffer (at least 16 bytes) and returns it.
    static char* FormatError(char* buffer, std::int32_t code);

    char mOperation[256];
    std::int32_t mError;
};

// Converts a finished WAV (or any readable audio file) into AAC in an M4A file. One object per conversion;
// the paused state and its lock are shared by every converter of the process. Runs on the caller's thread.
class AudioConverter
{
public:
    enum eThreadState : std::int32_t { kStateRunning = 0, kStatePaused = 1, kStateIdle = 2 };

    AudioConverter();

    // 0 on success, otherwise the failing step's status after one "Error: %s (%s)" line on stderr. The
    // third argument is not used (the output is always AAC); a rate of 0 keeps the source's rate. On
    // failure the caller deletes the half-written destination.
    std::int32_t doConvertFile(const std::string& sourceURL, const std::string& destinationURL,
                               unsigned format, double sampleRate);
    // Waits while a conversion is paused; true when it had to wait.
    static bool threadStatePausedCheck();
    static eThreadState threadState();

private:
    static std::mutex s_mutex;
    static std::condition_variable s_condition;
    static eThreadState s_state;
};
