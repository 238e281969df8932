#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioIO/CWaveFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <numbers>
#include <system_error>

WaveRenderer::~WaveRenderer()
{
    Cancel();
    if (m_thread.joinable()) m_thread.join();
}

int WaveRenderer::BeginRendering(IWaveRendererCallback* callback, const std::string& path,
                                 const std::int64_t& frames)
{
    if (IsRendering()) return 0;
    if (m_thread.joinable()) m_thread.join(); // the previous worker has finished: its flag is down
    m_pCallback = callback;
    m_path = path;
    m_iTotalFrames.store(std::max<std::int64_t>(frames, 0));
    m_iFramesWritten.store(0);
    m_bComplete.store(false);
    m_bCancel.store(false); // an earlier cancel must not stop this rendering at once
    m_bWasCancelled.store(false);
    m_eError.store(kRenderOK);
    m_fFadeInGain = 0.0f;
    m_fFadeOutGain = 1.0f;
    m_bRendering.store(true, std::memory_order_release);
    try {
        m_thread = std::thread([this] { WorkerThread(); });
    } catch (const std::system_error& e) {
        m_bRendering.store(false);
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    return 0;
}

void WaveRenderer::Reset()
{
    m_bCancel.store(false);
    m_bComplete.store(false);
}

void WaveRenderer::ApplyRampGainIn(short* buffer, std::int64_t offset, int frames)
{
    if (offset > kFadeFrames) return;
    for (int i = 0; i < frames; ++i) {
        const double p = static_cast<double>(offset + i);
        const double g = std::sin(std::min(p / kFadeFrames, 1.0) * std::numbers::pi / 2.0);
        buffer[2 * i] = static_cast<short>(g * buffer[2 * i]);
        buffer[2 * i + 1] = static_cast<short>(g * buffer[2 * i + 1]);
    }
}

void WaveRenderer::ApplyRampGainOut(short* buffer, std::int64_t offset, int frames, std::int64_t total)
{
    if (offset + frames < total - kFadeFrames) return;
    for (std::int64_t p = std::max<std::int64_t>(total - kFadeFrames, offset); p < offset + frames; ++p) {
        const double r = static_cast<double>(total - 1 - p);
        const double g = std::cos(std::min(1.0 - r / kFadeFrames, 1.0) * std::numbers::pi / 2.0);
        const std::size_t i = static_cast<std::size_t>(p - offset);
        buffer[2 * i] = static_cast<short>(g * buffer[2 * i]);
        buffer[2 * i + 1] = static_cast<short>(g * buffer[2 * i + 1]);
    }
}

void WaveRenderer::WorkerThread()
{
    std::int64_t written = 0;
    const std::int64_t total = m_iTotalFrames.load();
    {
        CWaveFile file;
        if (!file.OpenSaveFile(m_path, 2, false)) {
            // Reported as a finished rendering with an error: a caller waiting for the end must not wait
            // forever.
            m_eError.store(kRenderOpenFailed);
        } else {
            std::array<short, 2 * kBlockFrames> buffer{};
            for (std::int64_t offset = 0; offset < total; offset += kBlockFrames) {
                bool ready = false;
                while (!m_bCancel.load(std::memory_order_acquire)) {
                    if ((ready = m_pCallback->IsReadyForPull(kBlockFrames))) break;
                    std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
                }
                if (!ready) {
                    m_bWasCancelled.store(true);
                    break;
                }
                m_pCallback->PullRenderSamples(buffer.data(), kBlockFrames);
                ApplyRampGainIn(buffer.data(), offset, kBlockFrames);
                ApplyRampGainOut(buffer.data(), offset, kBlockFrames, total);
                if (!file.PushSamples(buffer.data(), kBlockFrames)) {
                    m_eError.store(kRenderWriteFailed);
                    break;
                }
                written += kBlockFrames;
                m_iFramesWritten.store(written, std::memory_order_relaxed);
            }
        }
    } // the file object writes its final header here
    if (m_eError.load() == kRenderOK) {
        // Success means the file is there and its header counts every block written.
        CWaveFile check;
        if (!check.OpenLoadFile(m_path) || check.GetNumSamples() != written)
            m_eError.store(kRenderWriteFailed);
    }
    m_pCallback = nullptr;
    // The engine is handed back before completion shows: whoever sees IsComplete() may count on the next
    // render cycle taking it back.
    if (m_onComplete) m_onComplete();
    m_bRendering.store(false, std::memory_order_release);
    m_bComplete.store(true, std::memory_order_release);
}

bool StartMixdownWhenHandedOver(AudioControl& control, WaveRenderer& renderer)
{
    if (!control.IsMixdownHandedOver() || renderer.IsRendering() || renderer.IsComplete()) return false;
    std::string path;
    MixSamplePos length = 0;
    control.GetExportRequest(path, length);
    renderer.SetCompletionHandler([&control] { control.MixdownFinished(); });
    // Started is what counts: a render that fails at once (an unwritable file) may already have finished
    // and handed the engine back, and must not be reported as never started, which would hand it back twice.
    return renderer.BeginRendering(&control, path, length) == 0;
}
