// Mixdown entry points: the render request to the sequencer, the mixdown thread's start and end on the main
// thread, and the planning that keeps the sequencer ahead of a mixdown running far faster than real time.
#include "Common/AudioEngine/Session/SessionMgr.h"

#include "platform/foundation/RunLoop.h"

namespace {

// While a mixdown runs, the plan is topped up every millisecond: at several hundred times real time the
// 0.01 s tick would hold the mixdown thread back. The sequencer plans a mixdown in windows of its own
// (Sequencer::kMixdownLookAhead), at most two of them ahead, which keeps the render side's pool of timed
// notes from overflowing.
constexpr double kMixdownServiceInterval = 0.001;

} // namespace

bool SessionMgr::RenderProjectToFile(const std::string& path, bool tail)
{
    return BeginRender(path, tail, false);
}

bool SessionMgr::RenderCurrentSceneToFile(const std::string& path, bool tail)
{
    return BeginRender(path, tail, true);
}

bool SessionMgr::BeginRender(const std::string& path, bool tail, bool currentScene)
{
    // A second request would restart the sequencer under the running mixdown thread.
    if (IsRendering() || m_mixdown.GetOutcome() == MixdownRunner::Outcome::Running) return false;
    SetLinkActive(false);
    if (currentScene)
        m_pSequencer->BeginExportingCurrentScene(*m_pProjectData, path, tail);
    else
        m_pSequencer->BeginExporting(*m_pProjectData, path, tail);
    m_mixdown.RequestStarted();
    if (m_uMixdownTimer == 0)
        m_uMixdownTimer = foundation::RunLoop::main().scheduleTimer(
            kMixdownServiceInterval, true, [this] { ServiceMixdown(); }, foundation::TimerMode::Common);
    return true;
}

bool SessionMgr::IsRendering() const
{
    const SeqPlayMode mode = GetPlayMode();
    return mode == SeqPlayModeMixdownSong || mode == SeqPlayModeMixdownScene;
}

void SessionMgr::CancelRender()
{
    m_audioControl.CancelExporting();
    m_mixdown.Service(m_audioControl);
}

void SessionMgr::RenderCleanup()
{
    SetLinkActive(true);
    if (!IsRendering() && m_mixdown.GetOutcome() != MixdownRunner::Outcome::Running) StopMixdownTimer();
}

void SessionMgr::ServiceMixdown()
{
    m_mixdown.Service(m_audioControl);
    if (IsRendering()) {
        m_pSequencer->ProcessSequencer(*m_pProjectData, 0, false);
        // The pass may have seen the render thread's end report: its message (restore the transport)
        // is handled now, before anyone learns that the mixdown is over and starts something new.
        m_pSequencer->ConsumeMessages(m_messages);
        for (const SeqMessage& message : m_messages) HandleMessage(message);
        m_messages.clear();
    } else if (m_mixdown.GetOutcome() != MixdownRunner::Outcome::Running) {
        StopMixdownTimer();
    }
}

void SessionMgr::StopMixdownTimer()
{
    if (m_uMixdownTimer == 0) return;
    foundation::RunLoop::main().invalidateTimer(m_uMixdownTimer);
    m_uMixdownTimer = 0;
}
