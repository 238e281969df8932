#include "Common/AudioEngine/AudioLoop/MixdownRunner.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "platform/foundation/Log.h"

#include <algorithm>

void MixdownRunner::RequestStarted()
{
    // The session asks again only once the render thread has taken the engine back and the last worker
    // has shown itself complete (the outcome is no longer Running): what is left of that hand-over goes,
    // so the next hand-over starts a rendering of its own even when no Service call saw the engine idle.
    if (!m_bWorker) {
        m_renderer.Reset();
        m_bStarted = false;
    }
    m_outcome = Outcome::Running;
}

void MixdownRunner::Service(AudioControl& control)
{
    const bool handedOver = control.IsMixdownHandedOver();
    if (!m_bStarted) {
        if (!handedOver) return;
        m_bStarted = true;
        m_outcome = Outcome::Running;
        m_bWorker = StartMixdownWhenHandedOver(control, m_renderer);
        if (!m_bWorker) {
            // Without a mixdown thread nobody would ever give the engine back: do it here, so the render
            // thread reports the end and the session stops waiting.
            foundation::logMessage("Mixdown: the rendering thread could not be started");
            m_outcome = Outcome::Failed;
            control.MixdownFinished();
        }
        return;
    }
    if (m_bWorker) {
        // The worker's last act is to show itself complete; until then it still writes to the renderer
        // (its rendering flag drops just before), so neither the outcome nor a reset may come earlier.
        if (!m_renderer.IsComplete()) {
            if (control.IsMixdownCancelled()) m_renderer.Cancel();
            return;
        }
        m_bWorker = false;
        if (m_renderer.Succeeded())
            m_outcome = Outcome::Succeeded;
        else if (m_renderer.GetError() != WaveRenderer::kRenderOK)
            m_outcome = Outcome::Failed;
        else
            m_outcome = Outcome::Cancelled;
        if (m_renderer.GetError() == WaveRenderer::kRenderStalled)
            foundation::logMessage(
                "Mixdown: the render stalled at frame %lld of %lld: nothing planned covered "
                "the next block for %.0f s",
                static_cast<long long>(m_renderer.GetFramesWritten()),
                static_cast<long long>(m_renderer.GetTotalFrames()), WaveRenderer::kStallSeconds);
    }
    // The renderer is reset only once the render thread has taken the engine back, so the same hand-over
    // can never start a second rendering.
    if (!handedOver) {
        m_renderer.Reset();
        m_bStarted = false;
    }
}

double MixdownRunner::GetProgress() const
{
    const std::int64_t total = m_renderer.GetTotalFrames();
    if (total <= 0) return m_outcome == Outcome::Succeeded ? 1.0 : 0.0;
    return std::clamp(static_cast<double>(m_renderer.GetFramesWritten()) / static_cast<double>(total), 0.0,
                      1.0);
}
