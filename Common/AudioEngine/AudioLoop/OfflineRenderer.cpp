/*
 * Plays the part of a sound device in a plain loop: render cuts a length into cycles and
 * renderCycle runs each one through the audio control on a made-up host clock. The clock and its
 * fractional remainder live in the object, so consecutive calls continue one timeline.
 */
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <algorithm>

OfflineRenderer::OfflineRenderer(AudioControl& control, float sampleRate, std::uint64_t startHostTime)
    : m_control(control), m_fSecondsPerFrame(1.0f / sampleRate), m_uHostTime(startHostTime)
{}

void OfflineRenderer::renderCycle(tStereo16bit* out, int frames) noexcept
{
    frames = std::clamp(frames, 1, engine::kMaxBufferFrames);
    AudioTimeStamp ts;
    ts.mHostTime = m_uHostTime;
    const auto n = static_cast<unsigned>(frames);
    m_control.BeginAudioCallback(ts, n, m_fSecondsPerFrame);
    // The pointer is not advanced: each cycle pushes from its start until setInput changes it.
    if (m_pInput != nullptr) m_control.PushSamples(m_pInput, frames, true);
    m_control.UpdateLinkTiming(ts, n, m_fSecondsPerFrame);
    m_control.PullSamplesAudioCallback(out, frames);
    const double ticks =
        static_cast<double>(frames) * m_fSecondsPerFrame * hosttime::ticksPerSecond() + m_dHostRemainder;
    const auto whole = static_cast<std::uint64_t>(ticks);
    // The lost fraction goes into the next cycle: at 10.6 ticks a cycle the clock moves 10, then
    // 11.
    m_dHostRemainder = ticks - static_cast<double>(whole);
    m_uHostTime += whole;
}

void OfflineRenderer::render(std::vector<tStereo16bit>& out, std::int64_t totalFrames, int bufferFrames)
{
    bufferFrames = std::clamp(bufferFrames, 1, engine::kMaxBufferFrames);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(std::max<std::int64_t>(totalFrames, 0)));
    for (std::int64_t done = 0; done < totalFrames;) {
        // The last cycle may be shorter: 1,000 frames in buffers of 256 give 256, 256, 256 and
        // 232.
        const int n = static_cast<int>(std::min<std::int64_t>(bufferFrames, totalFrames - done));
        renderCycle(out.data() + start + done, n);
        done += n;
    }
}
