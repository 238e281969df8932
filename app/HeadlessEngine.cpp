/*
 * Ties the engine's lifetime to one object: the constructor creates the session, schedules its
 * tick and then runs the caller's start-up, and the destructor stops playback and audio before it
 * ends the tick and shuts the content database down.
 */
#include "app/HeadlessEngine.h"

#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"

#include <cstdio>

namespace app {

namespace {

constexpr double kTickSeconds = 0.01;
constexpr double kContentTimeoutSeconds = 120.0;

} // namespace

HeadlessEngine::HeadlessEngine(const std::function<void(SessionMgr&)>& startSystem)
{
    foundation::RunLoop& loop = foundation::RunLoop::main();
    m_session = &createSessionMgr();
    // The callback keeps this, so the timer must not outlive the object; the destructor
    // invalidates it.
    m_tick = loop.scheduleTimer(
        kTickSeconds, true, [this] { m_session->RunLoop(); }, foundation::TimerMode::Common);
    startSystem(*m_session);
    // Read once, after the start-up: audioRunning() does not follow later changes of the audio
    // session.
    m_audioRunning = RemoteIO::get().isSessionRunning();
    if (!m_audioRunning) std::fprintf(stderr, "drumvale: the audio session did not start\n");
}

HeadlessEngine::~HeadlessEngine()
{
    if (m_session->IsPlaying()) m_session->StopPlaying();
    RemoteIO::get().stopSession(true);
    foundation::RunLoop::main().invalidateTimer(m_tick);
    CoreDataManager::sharedInstance().shutDown();
}

void HeadlessEngine::waitForContent()
{
    if (!foundation::RunLoop::main().runUntil([] { return CoreDataManager::sharedInstance().isReady(); },
                                              kContentTimeoutSeconds))
        std::fprintf(stderr, "drumvale: the content library is not ready; sounds may be missing\n");
}

} // namespace app
