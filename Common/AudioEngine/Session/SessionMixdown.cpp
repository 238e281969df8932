// Mixdown entry points: the render request to the sequencer, the mixdown thread's start and end on the main
// thread, and the planning that keeps the sequencer ahead of a mixdown running far faster than real time.
#include "Common/AudioEngine/Session/SessionMgr.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/link/HostTime.h"

namespace {

// While a mixdown runs, the plan is topped up every millisecond: at several hundred times real time the
// 0.01 s tick would hold the mixdown thread back. The sequencer plans a mixdown in windows of its own
// (Sequencer::kMixdownLookAhead), at most two of them ahead, which keeps the render side's pool of timed
// notes from overflowing.
constexpr double kMixdownServiceInterval = 0.001;

// A block the plan still does not cover after this many planning passes that sent nothing never will be:
// each pass plans a whole window (a second of music) when the render has come near its end.
constexpr int kMaxPlanningPasses = 64;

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
    if (m_bRenderingHere) return; // RenderToFileHere plans and renders itself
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

MixdownRunner::Outcome SessionMgr::RenderToFileHere(const std::string& path, bool tail, bool currentScene,
                                                    const std::function<bool(double)>& progress)
{
    using Outcome = MixdownRunner::Outcome;
    if (m_bRenderingHere || IsRendering() || m_mixdown.GetOutcome() == Outcome::Running)
        return Outcome::Failed;
    m_bRenderingHere = true;
    SetLinkActive(false);
    if (currentScene)
        m_pSequencer->BeginExportingCurrentScene(*m_pProjectData, path, tail);
    else
        m_pSequencer->BeginExporting(*m_pProjectData, path, tail);
    // With no device running, this thread takes the render thread's part: the cycle that finds the
    // request hands the engine over, and the cycle after the end takes it back.
    const auto deviceCycle = [this] {
        AudioTimeStamp stamp;
        stamp.mHostTime = hosttime::now();
        m_audioControl.BeginAudioCallback(stamp, WaveRenderer::kBlockFrames,
                                          1.0f / static_cast<float>(engine::kEngineSampleRate));
    };
    // One sequencer pass: the plan topped up when the render has come near its end, the render side's
    // reports read (which also sends the commands the ring had no room for) and the messages handled.
    const auto plan = [this] {
        AudioEngine::get().collectReturnedObjects();
        m_pSequencer->ProcessSequencer(*m_pProjectData, 0, false);
        m_pSequencer->ConsumeMessages(m_messages);
        for (const SeqMessage& message : m_messages) HandleMessage(message);
        m_messages.clear();
    };
    // The request may wait behind commands the ring had no room for: each pass sends what it can.
    for (int pass = 0; pass < kMaxPlanningPasses && !m_audioControl.IsMixdownHandedOver(); ++pass) {
        deviceCycle();
        if (!m_audioControl.IsMixdownHandedOver()) plan();
    }
    Outcome outcome = Outcome::Failed;
    if (!m_audioControl.IsMixdownHandedOver()) {
        foundation::logMessage("Mixdown: the request did not reach the render side");
    } else {
        std::string requested;
        MixSamplePos frames = 0;
        m_audioControl.GetExportRequest(requested, frames);
        MixdownFileWriter file;
        if (!file.Open(requested, frames.Get())) {
            foundation::logMessage("Mixdown: cannot create %s", requested.c_str());
        } else {
            outcome = Outcome::Succeeded;
            while (!file.IsDone()) {
                plan();
                // Not ready: the commands still waiting for room in the ring go first (the render side
                // takes them up as the block needs), then further planning passes. A block that no pass
                // brings any nearer never comes.
                int idlePasses = 0;
                while (!m_audioControl.IsReadyForPull(WaveRenderer::kBlockFrames) &&
                       idlePasses <= kMaxPlanningPasses) {
                    if (m_audioControl.SendDeferredCommands() > 0) {
                        idlePasses = 0;
                        continue;
                    }
                    ++idlePasses;
                    plan();
                }
                if (idlePasses > kMaxPlanningPasses) {
                    foundation::logMessage(
                        "Mixdown: the render stalled at frame %lld of %lld: nothing planned "
                        "covers the next block",
                        static_cast<long long>(file.GetFramesWritten()),
                        static_cast<long long>(frames.Get()));
                    outcome = Outcome::Failed;
                    break;
                }
                if (!file.WriteNextBlock(m_audioControl)) {
                    foundation::logMessage("Mixdown: cannot write %s", requested.c_str());
                    outcome = Outcome::Failed;
                    break;
                }
                const double share = frames.Get() > 0 ? static_cast<double>(file.GetFramesWritten()) /
                                                            static_cast<double>(frames.Get())
                                                      : 1.0;
                if (progress && !progress(std::min(share, 1.0))) {
                    outcome = Outcome::Cancelled;
                    break;
                }
            }
            if (!file.Close() && outcome == Outcome::Succeeded) {
                foundation::logMessage("Mixdown: %s does not hold every block written", requested.c_str());
                outcome = Outcome::Failed;
            }
        }
    }
    // The end as the mixdown thread's would be: the engine handed back, its report read, the transport
    // restored. A request that never reached the render side leaves nothing to take back.
    m_audioControl.MixdownFinished();
    deviceCycle();
    plan();
    m_bRenderingHere = false;
    return outcome;
}
