#pragma once

#include "Common/AudioEngine/AudioLoop/IWaveRendererCallback.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class AudioControl;
class CWaveFile;

// A mixdown's file, written block by block on one thread: each 256-frame block is pulled from the callback,
// faded over the first and last 88 frames of the whole rendering, and written through a buffer of
// kWriteBufferBytes, so that the disk sees writes of that size rather than one per block.
class MixdownFileWriter
{
public:
    static constexpr int kBlockFrames = 256;
    static constexpr int kFadeFrames = 88;
    static constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 20;

    MixdownFileWriter();
    ~MixdownFileWriter();
    MixdownFileWriter(const MixdownFileWriter&) = delete;
    MixdownFileWriter& operator=(const MixdownFileWriter&) = delete;

    // Creates the file for a rendering of totalFrames (rounded up to whole blocks when written). False
    // when it cannot be created.
    bool Open(const std::string& path, std::int64_t totalFrames);
    bool IsDone() const { return m_iWritten >= m_iTotal; }
    // Pulls the next block from the callback, which must be ready for it, and writes it. False when the
    // write failed (the block is not counted).
    bool WriteNextBlock(IWaveRendererCallback& callback);
    std::int64_t GetFramesWritten() const { return m_iWritten; }
    // Writes the header and closes the file; true when it holds every block written.
    bool Close();

private:
    std::unique_ptr<CWaveFile> m_file;
    std::string m_path;
    std::int64_t m_iTotal = 0;
    std::int64_t m_iWritten = 0;
    std::array<short, 2 * kBlockFrames> m_block{};
};

// Renders a mixdown into a 16-bit stereo WAV file on a thread of its own: pulls 256-frame blocks from an
// IWaveRendererCallback (the audio control core, which renders them with the voice engine while the render
// callback stays silent), fades the first and last 88 frames and writes whole blocks.
//
// Threads: BeginRendering, Cancel, Reset and the queries run on the main thread (the queries on any
// thread); the worker is the mixdown thread and the only caller of the callback while it runs.
class WaveRenderer
{
public:
    static constexpr int kBlockFrames = MixdownFileWriter::kBlockFrames;
    static constexpr int kFadeFrames = MixdownFileWriter::kFadeFrames;
    static constexpr int kFadeShapeSine = 1; // quarter sine in, quarter cosine out; the only shape used
    // How long the worker sleeps while the callback is not ready. Short, because a mixdown runs hundreds
    // of times faster than real time and the sequencer tops the plan up every millisecond meanwhile.
    static constexpr int kPollMicroseconds = 1000;
    // How long the worker waits for one block before the rendering fails as stalled: the plan is topped
    // up every millisecond, so a block that is not ready for seconds never will be.
    static constexpr double kStallSeconds = 5.0;

    enum eRenderError : std::int32_t {
        kRenderOK = 0,
        kRenderOpenFailed = 1,
        kRenderWriteFailed = 2,
        kRenderStalled = 3, // the callback stayed not ready for kStallSeconds
    };

    WaveRenderer() = default;
    ~WaveRenderer();
    WaveRenderer(const WaveRenderer&) = delete;
    WaveRenderer& operator=(const WaveRenderer&) = delete;

    // Starts the worker unless a rendering runs (then nothing changes and the result is 0). Clears a
    // cancel left over from an earlier rendering. 0 when started, otherwise an errno value.
    int BeginRendering(IWaveRendererCallback* callback, const std::string& path, const std::int64_t& frames);
    bool IsRendering() const { return m_bRendering.load(std::memory_order_acquire); }
    bool IsComplete() const { return m_bComplete.load(std::memory_order_acquire); }
    // The worker stops before its next block (or while it waits for the callback).
    void Cancel() { m_bCancel.store(true, std::memory_order_release); }
    void Reset();

    // Why a complete rendering failed: the file could not be created or written, or the render stalled.
    // kRenderOK otherwise.
    eRenderError GetError() const { return m_eError.load(std::memory_order_acquire); }
    bool WasCancelled() const { return m_bWasCancelled.load(std::memory_order_acquire); }
    // Complete, not cancelled, and every block written: the file holds the whole mixdown.
    bool Succeeded() const { return IsComplete() && !WasCancelled() && GetError() == kRenderOK; }
    // Frames written so far and the frames asked for, for a progress display. Any thread
    std::int64_t GetFramesWritten() const { return m_iFramesWritten.load(std::memory_order_relaxed); }
    std::int64_t GetTotalFrames() const { return m_iTotalFrames.load(std::memory_order_relaxed); }
    // Runs on the mixdown thread when the rendering has ended, just before IsComplete() turns true (the
    // session hands the engine back there: AudioControl::MixdownFinished). Set before BeginRendering.
    void SetCompletionHandler(std::function<void()> handler) { m_onComplete = std::move(handler); }

    // The fades of one block of frames starting at `offset` in a rendering of `total` frames. Any thread
    static void ApplyRampGainIn(short* buffer, std::int64_t offset, int frames);
    static void ApplyRampGainOut(short* buffer, std::int64_t offset, int frames, std::int64_t total);

private:
    void WorkerThread();

    IWaveRendererCallback* m_pCallback = nullptr;
    std::string m_path;
    std::atomic<std::int64_t> m_iTotalFrames{0};
    std::atomic<std::int64_t> m_iFramesWritten{0};
    std::atomic<bool> m_bRendering{false};
    std::atomic<bool> m_bComplete{false};
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bWasCancelled{false};
    std::atomic<eRenderError> m_eError{kRenderOK};
    std::function<void()> m_onComplete;
    std::thread m_thread;
};

// Starts the mixdown once the render thread has handed the engine over (AudioControl::BeginExporting was
// acknowledged): the renderer pulls from the control and hands the engine back when it is complete. True
// when it started a rendering. The caller resets the renderer when the control reports the completion
// event, and cancels through WaveRenderer::Cancel. Main thread
bool StartMixdownWhenHandedOver(AudioControl& control, WaveRenderer& renderer);
