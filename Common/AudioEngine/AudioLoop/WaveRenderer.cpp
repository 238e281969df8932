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

MixdownFileWriter::MixdownFileWriter() = default;
MixdownFileWriter::~MixdownFileWriter() = default;

bool MixdownFileWriter::Open(const std::string& path, std::int64_t totalFrames)
{
    m_file = std::make_unique<CWaveFile>();
    m_path = path;
    m_iTotal = std::max<std::int64_t>(totalFrames, 0);
    m_iWritten = 0;
    if (m_file->OpenSaveFile(path, 2, false, kWriteBufferBytes)) return true;
    m_file.reset();
    return false;
}

bool MixdownFileWriter::WriteNextBlock(IWaveRendererCallback& callback)
{
    if (!m_file) return false;
    callback.PullRenderSamples(m_block.data(), kBlockFrames);
    WaveRenderer::ApplyRampGainIn(m_block.data(), m_iWritten, kBlockFrames);
    WaveRenderer::ApplyRampGainOut(m_block.data(), m_iWritten, kBlockFrames, m_iTotal);
    if (!m_file->PushSamples(m_block.data(), kBlockFrames)) return false;
    m_iWritten += kBlockFrames;
    return true;
}

bool MixdownFileWriter::Close()
{
    if (!m_file) return false;
    m_file.reset(); // the file object writes its final header here
    // Success means the file is there and its header counts every block written.
    CWaveFile check;
    return check.OpenLoadFile(m_path) && check.GetNumSamples() == m_iWritten;
}

void WaveRenderer::WorkerThread()
{
    using Clock = std::chrono::steady_clock;
    const auto stallLimit =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kStallSeconds));
    MixdownFileWriter file;
    if (!file.Open(m_path, m_iTotalFrames.load())) {
        // Reported as a finished rendering with an error: a caller waiting for the end must not wait
        // forever.
        m_eError.store(kRenderOpenFailed);
    } else {
        while (!file.IsDone()) {
            bool ready = false;
            const Clock::time_point asked = Clock::now();
            while (!m_bCancel.load(std::memory_order_acquire)) {
                if ((ready = m_pCallback->IsReadyForPull(kBlockFrames))) break;
                if (Clock::now() - asked > stallLimit) break;
                std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
            }
            if (!ready) {
                if (m_bCancel.load(std::memory_order_acquire))
                    m_bWasCancelled.store(true);
                else
                    m_eError.store(kRenderStalled);
                break;
            }
            if (!file.WriteNextBlock(*m_pCallback)) {
                m_eError.store(kRenderWriteFailed);
                break;
            }
            m_iFramesWritten.store(file.GetFramesWritten(), std::memory_order_relaxed);
        }
        if (!file.Close() && m_eError.load() == kRenderOK && !m_bWasCancelled.load())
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
