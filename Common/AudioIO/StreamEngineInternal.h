#pragma once
// Shared by the stream engine's API side (main and render threads) and its engine thread: the per-wave
// file state, the block buffers and their hand-over rules, the kinds of the PCM ring. Private to
// StreamEngine*.cpp.

#include "Common/AudioIO/CWaveFile.h"
#include "Common/AudioIO/StreamEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace stream_engine_detail {

constexpr std::int32_t kPcmPrime = 1;
constexpr std::int32_t kImportSave = 2;

} // namespace stream_engine_detail

struct StreamEngine::WaveSlot
{
    std::unique_ptr<CWaveFile> file;
    std::string path;
    std::uint32_t nextSaveBlock = 0;
    std::int64_t length = 0;
    std::uint32_t channels = 0;
    std::uint32_t blockCount = 0;
    bool writing = false;
};

// One block of audio. The render thread reads only buffers marked loaded and writes only buffers marked
// pending; the engine thread clears the flags before it changes anything else. A render-thread read is
// announced in `readers` before the flags are checked, and the engine reuses a buffer only after it has
// cleared `loaded` and then seen no reader (all sequentially consistent), so a block is never refilled
// under a copy that is still running.
struct StreamEngine::Buffer
{
    std::atomic<std::uint32_t> readers{0};
    std::atomic<bool> loaded{false};
    std::atomic<bool> pending{false};
    std::atomic<bool> hasData{false};
    std::atomic<std::uint32_t> wave{0};
    std::atomic<std::uint32_t> block{0};
    std::atomic<std::int64_t> frames{0};
    std::uint32_t stamp = 0;
    // Loaded audio: left and right as floats. Capture: `a` holds interleaved 16-bit stereo frames. Both
    // point into the engine's one block of audio memory (StreamEngine::m_audio).
    float* a = nullptr;
    float* b = nullptr;

    void clear()
    {
        loaded.store(false, std::memory_order_release);
        pending.store(false, std::memory_order_release);
        hasData.store(false, std::memory_order_relaxed);
        wave.store(0, std::memory_order_relaxed);
        block.store(0, std::memory_order_relaxed);
        frames.store(0, std::memory_order_relaxed);
    }
};
