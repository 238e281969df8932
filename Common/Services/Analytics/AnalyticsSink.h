#pragma once
// The usage-analytics package of this system: a local sink that appends each event as one JSON line to
// Library/Caches/"analytics.jsonl". Nothing is sent anywhere. A session starts only with a well-formed
// analytics key (20 upper-case letters and digits); without one, nothing is recorded. The key itself is
// never written or logged. Any thread.

#include "platform/foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class AnalyticsSink
{
public:
    // The file grows to this size, then the previous file is kept as "analytics.jsonl.1" and a new one
    // starts.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    static AnalyticsSink& shared();

    AnalyticsSink(const AnalyticsSink&) = delete;
    AnalyticsSink& operator=(const AnalyticsSink&) = delete;

    static std::string eventsFilePath();
    // True for 20 characters of A-Z and 0-9.
    static bool isWellFormedKey(std::string_view key);

    // The package operations.
    void enableCrashReporting();
    // Starts a session (one "session" line) for a well-formed key; an empty or malformed key ends any
    // session, after which events are dropped.
    void startSession(std::string_view key);
    bool isSessionActive() const;
    void logEvent(std::string_view name, const foundation::Dictionary& parameters = {});
    void beginTimedEvent(std::string_view name, const foundation::Dictionary& parameters = {});
    // Ends a timed event; the line carries the duration when the event was begun in this session.
    void endTimedEvent(std::string_view name, const foundation::Dictionary& parameters = {});

private:
    AnalyticsSink() = default;
    void appendLocked(const std::string& line);

    mutable std::mutex m_mutex;
    bool m_active = false;
    bool m_crashReporting = false;
    std::string m_sessionId;
    std::map<std::string, double, std::less<>> m_timedStarts;
};
