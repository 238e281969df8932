/*
 * Writes usage events as JSON lines to a file in the caches folder. The event operations take the
 * mutex, return at once when no session is active, build an object from line() and toJson(), and
 * pass the dumped text to appendLocked(). The session id ties the lines of one session together,
 * and the starts of timed events wait in a map by name until their end or the next startSession().
 */
#include "Common/Services/Analytics/AnalyticsSink.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TimeUtils.h"
#include "platform/foundation/Uuid.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

nlohmann::json toJson(const foundation::Dictionary& parameters)
{
    // A default-constructed json is null; starting from an object makes an event without
    // parameters carry {} instead. A value of none of the four kinds below is left out together
    // with its key.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : parameters) {
        if (const std::string* s = value.getString())
            out[key] = *s;
        else if (const std::int64_t* i = value.getInteger())
            out[key] = *i;
        else if (const bool* b = value.getBool())
            out[key] = *b;
        else if (const double* d = value.getDouble())
            out[key] = *d;
    }
    return out;
}

nlohmann::json line(std::string_view type, const std::string& session)
{
    nlohmann::json j;
    j["time"] = foundation::timeIntervalSinceReferenceDate();
    j["type"] = std::string(type);
    j["session"] = session;
    return j;
}

// Indent -1 prints without line breaks, and JSON escapes those inside texts, so each record fills
// exactly one line.
std::string dump(const nlohmann::json& j)
{
    // Replacement keeps a line writable when a parameter is not valid UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace

AnalyticsSink& AnalyticsSink::shared()
{
    static AnalyticsSink sink;
    return sink;
}

std::string AnalyticsSink::eventsFilePath()
{
    return foundation::appendingPathComponent(foundation::cachesPath(), "analytics.jsonl");
}

bool AnalyticsSink::isWellFormedKey(std::string_view key)
{
    if (key.size() != 20) return false;
    // Explicit ranges keep the test independent of the locale, unlike isupper().
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

void AnalyticsSink::enableCrashReporting()
{
    std::lock_guard lock(m_mutex);
    m_crashReporting = true;
}

void AnalyticsSink::startSession(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    // Cleared even when the key is then refused, so that no duration can span two sessions.
    m_timedStarts.clear();
    if (!isWellFormedKey(key)) {
        // An empty key is the ordinary way to keep analytics off and is not logged; the message
        // for a malformed one leaves out the key itself.
        if (!key.empty())
            foundation::logString("Analytics: the analytics key is malformed; analytics stay off");
        m_active = false;
        m_sessionId.clear();
        return;
    }
    m_active = true;
    m_sessionId = foundation::makeUuidString();
    nlohmann::json j = line("session", m_sessionId);
    j["crash_reporting"] = m_crashReporting;
    appendLocked(dump(j));
}

bool AnalyticsSink::isSessionActive() const
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

void AnalyticsSink::logEvent(std::string_view name, const foundation::Dictionary& parameters)
{
    std::lock_guard lock(m_mutex);
    if (!m_active) return;
    nlohmann::json j = line("event", m_sessionId);
    j["name"] = std::string(name);
    j["params"] = toJson(parameters);
    appendLocked(dump(j));
}

void AnalyticsSink::beginTimedEvent(std::string_view name, const foundation::Dictionary& parameters)
{
    std::lock_guard lock(m_mutex);
    if (!m_active) return;
    nlohmann::json j = line("timed_start", m_sessionId);
    // Takes the time from the line itself, so the duration matches the two logged times. Beginning
    // a name again replaces its start: begun at 100 and 130, ended at 150, it lasts 20.
    m_timedStarts.insert_or_assign(std::string(name), j["time"].get<double>());
    j["name"] = std::string(name);
    j["params"] = toJson(parameters);
    appendLocked(dump(j));
}

void AnalyticsSink::endTimedEvent(std::string_view name, const foundation::Dictionary& parameters)
{
    std::lock_guard lock(m_mutex);
    if (!m_active) return;
    nlohmann::json j = line("timed_end", m_sessionId);
    j["name"] = std::string(name);
    j["params"] = toJson(parameters);
    // An end without a start is still written, just without a duration. Erasing the start makes a
    // second end such a case too.
    if (auto it = m_timedStarts.find(name); it != m_timedStarts.end()) {
        j["duration"] = j["time"].get<double>() - it->second;
        m_timedStarts.erase(it);
    }
    appendLocked(dump(j));
}

// The caller holds m_mutex, which keeps the size check, the rename and the write together among
// the threads of this process.
void AnalyticsSink::appendLocked(const std::string& text)
{
    const std::string path = eventsFilePath();
    struct stat st
    {};
    // The check counts the new line: 1048500 bytes plus a line of 100 exceeds 1048576, so the file
    // is renamed first, replacing an older ".1". If stat fails, as for a file not there yet,
    // nothing is renamed.
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) + text.size() > kMaxFileBytes)
        std::rename(path.c_str(), (path + ".1").c_str());
    // O_CREAT makes the file but not its folder.
    foundation::createDirectories(foundation::cachesPath());
    // One write per line with O_APPEND: lines never interleave, even across processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A failed open loses this line only; the caller is not told, and the next event tries again.
    if (fd < 0) {
        foundation::logMessage("Analytics: cannot open %s (errno %d)", path.c_str(), errno);
        return;
    }
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size()))
        foundation::logMessage("Analytics: cannot write %s (errno %d)", path.c_str(), errno);
    ::close(fd);
}
