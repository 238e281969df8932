#pragma once
// The engine as the program runs it before any screen exists: the session with its 0.01 s tick on the main
// loop, then the system's start (the caller's: the whole start-up in the application's order, or the part a
// mixdown needs), the content database and the audio session; undone in reverse by the destructor. Main
// thread.
#include "platform/foundation/RunLoop.h"

#include <functional>

class SessionMgr;

namespace app {

class HeadlessEngine
{
public:
    // startSystem brings up everything past the session itself, the audio session last.
    explicit HeadlessEngine(const std::function<void(SessionMgr&)>& startSystem);
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    // The project load waits for the content database, through which documents find their samples; past
    // the time-out it goes on without, after a warning.
    void waitForContent();
    SessionMgr& session() { return *m_session; }
    bool audioRunning() const { return m_audioRunning; }

private:
    SessionMgr* m_session = nullptr;
    foundation::TimerId m_tick = foundation::kInvalidTimerId;
    bool m_audioRunning = false;
};

} // namespace app
