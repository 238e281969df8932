#include "Common/AudioEngine/AudioLoop/MixdownRunner.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "platform/foundation/Log.h"

#include <algorithm>

void MixdownRunner::Service(AudioControl& control)
{
    const bool handedOver = control.IsMixdownHandedOver();
    if (!m_bStarted) {
        if (!handedOver) return;
        m_bStarted = true;
        m_outcome = Outcome::Running;
        if (!StartMixdownWhenHandedOver(control, m_renderer)) {
            // Without a mixdown thread nobody would ever give the engine back: do it here, so the render
            // thread reports the end and the session stops waiting.
            foundation::logMessage("Mixdown: the rendering thread could not be started");
            m_outcome = Outcome::Failed;
            control.MixdownFinished();
        }
        return;
    }
    if (m_renderer.IsRendering()) {
        if (control.IsMixdownCancelled()) m_renderer.Cancel();
        return;
    }
    if (m_renderer.IsComplete() && m_outcome == Outcome::Running) {
        if (m_renderer.Succeeded())
            m_outcome = Outcome::Succeeded;
        else if (m_renderer.GetError() != WaveRenderer::kRenderOK)
            m_outcome = Outcome::Failed;
        else
            m_outcome = Outcome::Cancelled;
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
