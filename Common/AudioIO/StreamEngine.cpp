#include "Common/AudioIO/StreamEngine.h"

#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioIO/CWaveFile.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sched.h>

StreamEngine g_streamEngine;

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
    // Loaded audio: left and right as floats. Capture: `a` holds interleaved 16-bit stereo frames.
    std::unique_ptr<float[]> a;
    std::unique_ptr<float[]> b;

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

namespace {

constexpr auto kWaitBackstop = std::chrono::milliseconds(20);
constexpr std::int32_t kPcmPrime = 1;
constexpr std::int32_t kImportSave = 2;
constexpr int kRealtimePriorityBelowMax = 12;

bool pathUnder(const std::string& path, const std::string& root)
{
    if (root.empty()) return false;
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const auto r = std::filesystem::weakly_canonical(root, ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
        if (ri->empty()) continue; // a trailing separator
        if (pi == p.end() || *pi != *ri) return false;
    }
    return pi != p.end();
}

} // namespace

StreamEngine::StreamEngine() = default;

StreamEngine::~StreamEngine()
{
    if (m_thread.joinable()) {
        m_keepRunning.store(false);
        {
            std::lock_guard lock(m_eventMutex);
            m_event.notify_all();
        }
        m_thread.join();
    }
}

int StreamEngine::Initialize(unsigned buffers, const std::string& folder, bool startThread)
{
    if (m_buffers) return 0; // already set up
    m_mainThread = std::this_thread::get_id();
    m_folder = folder;
    m_bufferCount = std::min(buffers, kMaxBuffers);
    m_slots = std::make_unique<WaveSlot[]>(kMaxWaves);
    m_buffers = std::make_unique<Buffer[]>(m_bufferCount);
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        m_buffers[i].a = std::make_unique<float[]>(kBlockFrames);
        m_buffers[i].b = std::make_unique<float[]>(kBlockFrames);
    }
    m_blockMap = std::make_unique<std::atomic<std::uint16_t>[]>(kBlockMapEntries);
    m_tempBuffer = std::make_unique<short[]>(kBlockFrames * 2);
    if (!startThread) return 0;

    m_keepRunning.store(true);
    try {
        m_thread = std::thread([this] { BackgroundThread(); });
    } catch (const std::system_error& e) {
        foundation::logMessage("StreamEngine: cannot start the stream thread: %s", e.what());
        m_keepRunning.store(false);
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    // Disk work must keep ahead of playback: ask for round-robin scheduling below the top priorities.
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_max(SCHED_RR) - kRealtimePriorityBelowMax, 1);
    const int rc = pthread_setschedparam(m_thread.native_handle(), SCHED_RR, &param);
    if (rc != 0) {
        static std::once_flag logged;
        std::call_once(logged, [rc] {
            foundation::logMessage("StreamEngine: real-time priority not permitted (%s); the stream thread "
                                   "runs at normal priority",
                                   std::strerror(rc));
        });
    }
    return 0;
}

bool StreamEngine::IsWaveAvailable(unsigned wave) const
{
    return wave < kMaxWaves && m_slotState[wave].load(std::memory_order_acquire) == kSlotFree;
}

MixSamplePos StreamEngine::GetSampleCount(unsigned wave) const
{
    if (wave >= kMaxWaves) return 0;
    return m_sampleCount[wave].load(std::memory_order_acquire);
}

bool StreamEngine::onMainThread() const
{
    return std::this_thread::get_id() == m_mainThread;
}

void StreamEngine::signal() noexcept
{
    if (m_sleeping.load(std::memory_order_seq_cst)) m_event.notify_one();
}

bool StreamEngine::submitMain(const streamingMainWorkCommand& cmd)
{
    if (!m_mainQueue.PushItem(cmd)) {
        foundation::logMessage("StreamEngine: command queue full, command %d for wave %u dropped", cmd.kind,
                               cmd.wave);
        return false;
    }
    signal();
    return true;
}

bool StreamEngine::submitRender(const streamingRenderWorkCommand& cmd) noexcept
{
    if (!m_renderQueue.PushItem(cmd)) return false; // counted by the ring
    signal();
    return true;
}

bool StreamEngine::submitPcm(std::int32_t kind, std::uint32_t wave, std::uint32_t block) noexcept
{
    // The same request for this wave is still waiting: the engine will serve it.
    if (m_pcmHaveLast[wave] && m_pcmLastBlock[wave] == block &&
        static_cast<std::int32_t>(m_pcmProcessed.load(std::memory_order_acquire) - m_pcmLastSeq[wave]) <= 0)
        return true;
    if (!m_pcmQueue.PushItem({kind, wave, block})) return false;
    m_pcmHaveLast[wave] = true;
    m_pcmLastBlock[wave] = block;
    m_pcmLastSeq[wave] = m_pcmSubmitted++;
    signal();
    return true;
}

bool StreamEngine::AddStreamingFileAbs(const std::string& path, unsigned wave)
{
    if (wave >= kMaxWaves || path.size() >= engine::kMaxCommandTextBytes) return false;
    streamingMainWorkCommand cmd;
    cmd.kind = kOpenRead;
    cmd.wave = wave;
    std::memcpy(cmd.path, path.c_str(), path.size() + 1);
    m_slotState[wave].store(kSlotClaimed, std::memory_order_release);
    return submitMain(cmd);
}

bool StreamEngine::CreateCaptureFile(const std::string& name, unsigned wave, unsigned channels)
{
    const std::string path = m_folder + "/" + name;
    if (wave >= kMaxWaves || path.size() >= engine::kMaxCommandTextBytes) return false;
    streamingMainWorkCommand cmd;
    cmd.kind = kCreateCapture;
    cmd.wave = wave;
    cmd.position = channels;
    std::memcpy(cmd.path, path.c_str(), path.size() + 1);
    m_slotState[wave].store(kSlotClaimed, std::memory_order_release);
    return submitMain(cmd);
}

bool StreamEngine::PrimeStream(unsigned wave, MixSamplePos position)
{
    if (wave >= kMaxWaves) return false;
    streamingMainWorkCommand cmd;
    cmd.kind = kPrime;
    cmd.wave = wave;
    cmd.position = position;
    cmd.primeType = 1;
    return submitMain(cmd);
}

bool StreamEngine::FinalizeWave(unsigned wave, MixSamplePos length, unsigned value)
{
    if (wave >= kMaxWaves) return false;
    if (!onMainThread()) return submitRender({kFinalize, wave, length.Get(), value});
    streamingMainWorkCommand cmd;
    cmd.kind = kFinalize;
    cmd.wave = wave;
    cmd.position = length;
    cmd.value = value;
    return submitMain(cmd);
}

bool StreamEngine::RemoveWave(unsigned wave, const bool& deleteFile, bool wait)
{
    if (wave >= kMaxWaves) return false;
    const std::int32_t kind = deleteFile ? kCloseDelete : kClose;
    if (!onMainThread()) return submitRender({kind, wave, 0, 0});
    streamingMainWorkCommand cmd;
    cmd.kind = kind;
    cmd.wave = wave;
    if (!submitMain(cmd)) return false;
    if (wait && m_thread.joinable()) {
        for (int sleeps = 1; m_writing[wave].load(std::memory_order_acquire); ++sleeps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (sleeps % 100 == 0) {
                std::lock_guard lock(m_eventMutex);
                m_event.notify_one();
            }
        }
    } else if (wait) {
        RunPendingWork();
    }
    return true;
}

int StreamEngine::findLoadedBuffer(std::uint32_t wave, std::uint32_t block) const noexcept
{
    if (block < kBlockMapEntries) {
        const unsigned hint = m_blockMap[block].load(std::memory_order_acquire);
        if (hint < m_bufferCount) {
            const Buffer& b = m_buffers[hint];
            if (b.loaded.load(std::memory_order_acquire) && b.wave.load(std::memory_order_relaxed) == wave &&
                b.block.load(std::memory_order_relaxed) == block)
                return static_cast<int>(hint);
        }
    }
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        const Buffer& b = m_buffers[i];
        if (b.loaded.load(std::memory_order_acquire) && b.wave.load(std::memory_order_relaxed) == wave &&
            b.block.load(std::memory_order_relaxed) == block)
            return static_cast<int>(i);
    }
    return -1;
}

int StreamEngine::beginRead(std::uint32_t wave, std::uint32_t block) noexcept
{
    const int index = findLoadedBuffer(wave, block);
    if (index < 0) return -1;
    Buffer& b = m_buffers[index];
    b.readers.fetch_add(1, std::memory_order_seq_cst);
    // Checked again after announcing the read: the engine may have taken the buffer since the search.
    if (b.loaded.load(std::memory_order_seq_cst) && b.wave.load(std::memory_order_relaxed) == wave &&
        b.block.load(std::memory_order_relaxed) == block)
        return index;
    b.readers.fetch_sub(1, std::memory_order_release);
    return -1;
}

void StreamEngine::endRead(int index) noexcept
{
    m_buffers[index].readers.fetch_sub(1, std::memory_order_release);
}

int StreamEngine::findPendingBuffer(std::uint32_t wave, std::uint32_t block) const noexcept
{
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        const Buffer& b = m_buffers[i];
        if (b.pending.load(std::memory_order_acquire) && b.wave.load(std::memory_order_relaxed) == wave &&
            b.block.load(std::memory_order_relaxed) == block)
            return static_cast<int>(i);
    }
    return -1;
}

bool StreamEngine::PullSamples(unsigned wave, long long position, int count, float* left,
                               float* right) noexcept
{
    if (wave >= kMaxWaves || !m_buffers) return false;
    submitPcm(kPcmPrime, wave, static_cast<std::uint32_t>(std::max(position, 0LL) / kBlockFrames));
    while (count > 0) {
        int n = 0;
        if (position < 0) {
            n = static_cast<int>(std::min<long long>(count, -position));
            ClearSamples(left, n);
            ClearSamples(right, n);
        } else {
            const long long block = position / kBlockFrames;
            const int index = beginRead(wave, static_cast<std::uint32_t>(block));
            const long long blockStart = block * kBlockFrames;
            const long long held =
                index < 0 ? 0
                          : std::min<long long>(m_buffers[index].frames.load(std::memory_order_relaxed),
                                                kBlockFrames);
            if (index < 0 || blockStart + held <= position) {
                if (index >= 0) endRead(index);
                ClearSamples(left, count);
                ClearSamples(right, count);
                return false;
            }
            n = static_cast<int>(std::min<long long>(count, blockStart + held - position));
            const Buffer& b = m_buffers[index];
            CopySamples(b.a.get() + (position - blockStart), n, left);
            CopySamples(b.b.get() + (position - blockStart), n, right);
            endRead(index);
        }
        position += n;
        left += n;
        right += n;
        count -= n;
    }
    return true;
}

bool StreamEngine::PushImportSamples(unsigned wave, MixSamplePos pos, const short* frames,
                                     MixSamplePos frameCount) noexcept
{
    std::int64_t position = pos.Get();
    std::int64_t count = frameCount.Get();
    if (wave >= kMaxWaves || !m_buffers || position < 0) return false;
    while (count > 0) {
        const std::int64_t block = position / kBlockFrames;
        const int index = findPendingBuffer(wave, static_cast<std::uint32_t>(block));
        if (index < 0) {
            m_lostCaptureCalls.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Buffer& b = m_buffers[index];
        const std::int64_t offset = position - block * kBlockFrames;
        const std::int64_t n = std::min<std::int64_t>(count, kBlockFrames - offset);
        std::memcpy(reinterpret_cast<char*>(b.a.get()) + offset * 4, frames, static_cast<std::size_t>(n) * 4);
        b.hasData.store(true, std::memory_order_relaxed);
        const std::int64_t held = b.frames.fetch_add(n, std::memory_order_release) + n;
        if (held >= kBlockFrames) {
            if (m_importQueue.PushItem({kImportSave, wave, static_cast<std::uint32_t>(block)})) signal();
        }
        position += n;
        frames += n * 2;
        count -= n;
    }
    return true;
}

bool StreamEngine::PopNotice(StreamEngineNotice& notice)
{
    return m_notices.PullItem(notice);
}

void StreamEngine::notify(std::int32_t kind, std::uint32_t wave)
{
    static const char* const texts[] = {
        "", "capture file could not be created", "captured audio could not be written",
        "no block buffer left for a capture", "stream file could not be opened"};
    foundation::logMessage("StreamEngine: wave %u: %s", wave, texts[kind]);
    m_notices.PushItem({kind, wave});
}

std::uint32_t StreamEngine::GetDroppedCommandCount() const
{
    return m_mainQueue.GetDroppedCount() + m_renderQueue.GetDroppedCount() + m_pcmQueue.GetDroppedCount() +
           m_importQueue.GetDroppedCount();
}

void StreamEngine::RunPendingWork()
{
    if (m_thread.joinable() || !m_buffers) return;
    while (RunOnce()) {}
}

void StreamEngine::WaitUntilIdle()
{
    if (!m_thread.joinable()) {
        RunPendingWork();
        return;
    }
    auto queued = [this] {
        return m_mainQueue.GetCount() + m_renderQueue.GetCount() + m_pcmQueue.GetCount() +
               m_importQueue.GetCount();
    };
    // Two quiet checks in a row: the engine may have taken a command but not finished it.
    for (int quiet = 0; quiet < 2;) {
        {
            std::lock_guard lock(m_eventMutex);
            m_event.notify_one();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (queued() == 0 && !m_busy.load() && m_sleeping.load())
            ++quiet;
        else
            quiet = 0;
    }
}

void StreamEngine::BackgroundThread()
{
    m_running.store(true);
    while (m_keepRunning.load()) {
        m_busy.store(true);
        const bool didWork = RunOnce();
        m_busy.store(false);
        if (didWork) continue;
        std::unique_lock lock(m_eventMutex);
        m_sleeping.store(true, std::memory_order_seq_cst);
        auto queued = [this] {
            return !m_keepRunning.load() || m_mainQueue.GetCount() != 0 || m_renderQueue.GetCount() != 0 ||
                   m_pcmQueue.GetCount() != 0 || m_importQueue.GetCount() != 0;
        };
        // Producers signal without the mutex; the timed wait bounds the cost of a signal lost between the
        // check and the wait.
        if (!queued()) m_event.wait_for(lock, kWaitBackstop);
        m_sleeping.store(false, std::memory_order_seq_cst);
    }
    m_running.store(false);
}

bool StreamEngine::RunOnce()
{
    bool work = ProcessMainCommands();
    work = ProcessPcmCommands() || work;
    work = ProcessImportCommands() || work;
    work = ProcessRenderCommands() || work;
    work = ProcessNextPrimeCommand() || work;
    return work;
}

bool StreamEngine::ProcessMainCommands()
{
    bool work = false;
    streamingMainWorkCommand cmd;
    while (m_mainQueue.PullItem(cmd)) {
        work = true;
        cmd.path[sizeof cmd.path - 1] = '\0';
        if (cmd.kind == kPrime) {
            StreamingPrimeCommand prime;
            prime.wave = cmd.wave;
            prime.block = -1;
            prime.position = cmd.position;
            prime.primeType = 1;
            SubmitPrimeCommand(prime);
        } else {
            runCommand(cmd.kind, cmd.wave, cmd.position, cmd.path);
        }
    }
    return work;
}

bool StreamEngine::ProcessRenderCommands()
{
    bool work = false;
    streamingRenderWorkCommand cmd;
    while (m_renderQueue.PullItem(cmd)) {
        work = true;
        runCommand(cmd.kind, cmd.wave, cmd.position, "");
    }
    return work;
}

void StreamEngine::runCommand(std::int32_t kind, std::uint32_t wave, std::int64_t position, const char* path)
{
    if (wave >= kMaxWaves) return;
    switch (kind) {
    case kOpenRead:
        OpenReadFile(path, wave);
        break;
    case kCreateCapture:
        OpenWriteFile(path, wave, static_cast<unsigned>(position));
        break;
    case kFinalize:
        CommitWriteFile(wave, position);
        break;
    case kClose:
    case kCloseDelete:
        // A capture closed before its finalise keeps what was captured: its pending blocks go to disk
        // first (the finalise of the render thread may still be on its way through the other ring).
        if (kind == kClose && m_slots[wave].writing) SavePendingBlocks(wave);
        CloseWaveFile(wave, kind == kCloseDelete);
        PurgeBuffers(wave);
        break;
    default:
        break;
    }
}

bool StreamEngine::ProcessPcmCommands()
{
    bool work = false;
    streamingPcmWorkCommand cmd;
    while (m_pcmQueue.PullItem(cmd)) {
        work = true;
        if (cmd.kind == kPcmPrime && cmd.wave < kMaxWaves) {
            StreamingPrimeCommand prime;
            prime.wave = cmd.wave;
            prime.block = static_cast<std::int32_t>(cmd.block);
            prime.position = static_cast<std::int64_t>(cmd.block) * kBlockFrames;
            SubmitPrimeCommand(prime);
        }
        m_pcmProcessed.fetch_add(1, std::memory_order_release);
    }
    return work;
}

bool StreamEngine::ProcessImportCommands()
{
    bool work = false;
    streamingPcmWorkCommand cmd;
    while (m_importQueue.PullItem(cmd)) {
        work = true;
        if (cmd.kind != kImportSave || cmd.wave >= kMaxWaves) continue;
        WaveSlot& slot = m_slots[cmd.wave];
        if (!slot.writing) continue; // finalised meanwhile: the commit saved the block
        SaveBlock(cmd.wave, cmd.block);
        slot.blockCount = std::max(slot.blockCount, cmd.block + 1);
        AllocNextSaveBuffer(cmd.wave);
    }
    return work;
}

void StreamEngine::SubmitPrimeCommand(const StreamingPrimeCommand& cmd)
{
    if (m_havePrime && cmd == m_lastPrime) return;
    if (m_primeWrite - m_primeRead >= kPrimeQueueEntries) ++m_primeRead; // the oldest request is stale
    m_primeQueue[m_primeWrite % kPrimeQueueEntries] = cmd;
    ++m_primeWrite;
    m_lastPrime = cmd;
    m_havePrime = true;
}

bool StreamEngine::ProcessNextPrimeCommand()
{
    if (m_primeRead == m_primeWrite) return false;
    const StreamingPrimeCommand cmd = m_primeQueue[m_primeRead % kPrimeQueueEntries];
    ++m_primeRead;
    ProcessPrimeCommand(cmd);
    return true;
}

void StreamEngine::ProcessPrimeCommand(const StreamingPrimeCommand& cmd)
{
    if (cmd.wave >= kMaxWaves) return;
    if (cmd.block == -1)
        PrimeStreamSamplePos(cmd);
    else
        PrimeStreamBlock(cmd);
}

void StreamEngine::PrimeStreamSamplePos(const StreamingPrimeCommand& cmd)
{
    const WaveSlot& slot = m_slots[cmd.wave];
    if (slot.blockCount == 0) return;
    const std::int64_t length =
        slot.length != 0 ? slot.length : static_cast<std::int64_t>(slot.blockCount) * kBlockFrames;
    std::int64_t block = 0;
    if (length != 0) {
        const std::int64_t wrapped =
            std::max<std::int64_t>(cmd.position - (cmd.position / length) * length, 0);
        block = wrapped / kBlockFrames;
    }
    StreamingPrimeCommand byBlock = cmd;
    byBlock.block = static_cast<std::int32_t>(block);
    PrimeStreamBlock(byBlock);
}

void StreamEngine::PrimeStreamBlock(const StreamingPrimeCommand& cmd)
{
    if (m_slots[cmd.wave].blockCount == 0 || cmd.block < 0) return;
    const std::int64_t b = cmd.block;
    LoadBlockRange(cmd.wave, b, b + 4);
    LoadBlockRange(cmd.wave, b + 5, b + 11);
    if (m_captureCount > 0) LoadBlockRange(cmd.wave, b + 12, b + 20);
}

void StreamEngine::LoadBlockRange(std::uint32_t wave, std::int64_t from, std::int64_t to)
{
    const WaveSlot& slot = m_slots[wave];
    const std::int64_t count = slot.blockCount;
    if (slot.writing) {
        // The newest blocks of a growing file are still in capture buffers, not on disk.
        if (to >= count - 11) to = count - 12;
        if (to < 1) return;
    } else {
        // Blocks past the end of a finished file hold nothing but silence, which plays the same whether
        // loaded or not; loading them would evict the primed blocks of other waves (every zone of a
        // project is primed at load time).
        to = std::min(to, count - 1);
    }
    for (std::int64_t block = from; block <= to; ++block) LoadBlock(wave, static_cast<std::uint32_t>(block));
}

void StreamEngine::LoadBlock(std::uint32_t wave, std::uint32_t block)
{
    if (RefreshBlock(wave, block)) return;
    const WaveSlot& slot = m_slots[wave];
    if (!slot.file || slot.channels == 0) return;
    LoadUnityBlock(wave, block);
}

bool StreamEngine::RefreshBlock(std::uint32_t wave, std::uint32_t block)
{
    const int index = FindMatchingBuffer(wave, block);
    if (index < 0) return false;
    m_buffers[index].stamp = m_stampCounter++;
    return true;
}

int StreamEngine::FindMatchingBuffer(std::uint32_t wave, std::uint32_t block) const
{
    return findLoadedBuffer(wave, block);
}

void StreamEngine::LoadUnityBlock(std::uint32_t wave, std::uint32_t block)
{
    WaveSlot& slot = m_slots[wave];
    const int index = ReallocBuffer();
    if (index < 0) return; // every buffer holds capture audio: leave playback silent, lose nothing
    Buffer& b = m_buffers[index];
    slot.file->SetSamplePos(static_cast<std::int64_t>(block) * kBlockFrames);
    slot.file->PullSamples(m_tempBuffer.get(), kBlockFrames);
    if (slot.channels == 2) {
        Convert16StereoTo32Float10Deint(m_tempBuffer.get(), static_cast<int>(kBlockFrames), b.a.get(),
                                        b.b.get());
    } else {
        Convert16To32Float10(m_tempBuffer.get(), static_cast<int>(kBlockFrames), b.a.get());
        CopySamples(b.a.get(), static_cast<int>(kBlockFrames), b.b.get());
    }
    b.wave.store(wave, std::memory_order_relaxed);
    b.block.store(block, std::memory_order_relaxed);
    b.frames.store(kBlockFrames, std::memory_order_relaxed);
    b.stamp = m_stampCounter++;
    b.loaded.store(true, std::memory_order_release);
    if (block < kBlockMapEntries)
        m_blockMap[block].store(static_cast<std::uint16_t>(index), std::memory_order_release);
}

int StreamEngine::ReallocBuffer()
{
    // A buffer the render thread is copying from cannot be taken; such buffers are passed over (a copy
    // lasts microseconds, so a few retries always find another).
    constexpr int kMaxBusy = 8;
    std::array<int, kMaxBusy> busy{};
    int busyCount = 0;
    for (;;) {
        const int best = pickReusableBuffer(busy.data(), busyCount);
        if (best < 0) return -1; // never take a buffer that holds captured audio
        Buffer& b = m_buffers[best];
        const bool wasLoaded = b.loaded.load(std::memory_order_relaxed);
        b.loaded.store(false, std::memory_order_seq_cst);
        if (b.readers.load(std::memory_order_seq_cst) == 0) {
            b.clear();
            b.stamp = m_stampCounter++;
            return best;
        }
        // A read started before the flag was cleared: leave the block as it was for that read.
        if (wasLoaded) b.loaded.store(true, std::memory_order_release);
        if (busyCount == kMaxBusy) return -1;
        busy[static_cast<std::size_t>(busyCount++)] = best;
    }
}

int StreamEngine::pickReusableBuffer(const int* skip, int skipCount) const
{
    // Unused buffers first: a closed wave's buffers keep their stamps, which may be newer than those of
    // blocks another wave has primed and is about to play. Among equals, the smallest stamp.
    int best = -1;
    bool bestUnused = false;
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        const Buffer& b = m_buffers[i];
        if (b.pending.load(std::memory_order_relaxed)) continue;
        if (std::find(skip, skip + skipCount, static_cast<int>(i)) != skip + skipCount) continue;
        const bool unused = !b.loaded.load(std::memory_order_relaxed);
        if (best < 0 || (unused && !bestUnused) ||
            (unused == bestUnused && b.stamp < m_buffers[best].stamp)) {
            best = static_cast<int>(i);
            bestUnused = unused;
        }
    }
    return best;
}

bool StreamEngine::AllocNextSaveBuffer(std::uint32_t wave)
{
    WaveSlot& slot = m_slots[wave];
    const std::uint32_t block = slot.nextSaveBlock++;
    const int index = ReallocBuffer();
    if (index < 0) {
        notify(StreamEngineNotice::kCaptureOutOfBuffers, wave);
        return false;
    }
    Buffer& b = m_buffers[index];
    b.wave.store(wave, std::memory_order_relaxed);
    b.block.store(block, std::memory_order_relaxed);
    b.pending.store(true, std::memory_order_release);
    if (block < kBlockMapEntries)
        m_blockMap[block].store(static_cast<std::uint16_t>(index), std::memory_order_release);
    return true;
}

void StreamEngine::SaveBlock(std::uint32_t wave, std::uint32_t block)
{
    const int index = findPendingBuffer(wave, block);
    if (index < 0) return;
    Buffer& b = m_buffers[index];
    if (block > 1) b.stamp = 0; // first in line for reuse
    WaveSlot& slot = m_slots[wave];
    if (!slot.file) return;
    slot.file->SetSamplePos(static_cast<std::int64_t>(block) * kBlockFrames);
    if (b.hasData.load(std::memory_order_acquire)) {
        const std::int64_t frames =
            std::min<std::int64_t>(b.frames.load(std::memory_order_acquire), kBlockFrames);
        if (!slot.file->PushSamples(reinterpret_cast<const short*>(b.a.get()), frames))
            notify(StreamEngineNotice::kCaptureWriteFailed, wave);
        m_sampleCount[wave].store(slot.file->GetNumSamples(), std::memory_order_release);
        b.clear();
    } else {
        b.frames.store(0, std::memory_order_relaxed);
        b.pending.store(false, std::memory_order_release);
        b.loaded.store(true, std::memory_order_release);
    }
}

void StreamEngine::OpenReadFile(const std::string& path, std::uint32_t wave)
{
    WaveSlot& slot = m_slots[wave];
    if (slot.file) return;
    auto file = std::make_unique<CWaveFile>();
    if (!file->OpenLoadFile(path)) {
        notify(StreamEngineNotice::kOpenFailed, wave);
        m_slotState[wave].store(kSlotFree, std::memory_order_release);
        return;
    }
    slot.length = file->GetNumSamples();
    slot.channels = file->GetNumChannels();
    slot.file = std::move(file);
    slot.path = path;
    slot.nextSaveBlock = 0;
    slot.blockCount = static_cast<std::uint32_t>(slot.length / kBlockFrames + 1);
    slot.writing = false;
    m_sampleCount[wave].store(slot.length, std::memory_order_release);
    m_slotState[wave].store(kSlotClaimed, std::memory_order_release);
}

void StreamEngine::OpenWriteFile(const std::string& path, std::uint32_t wave, unsigned channels)
{
    WaveSlot& slot = m_slots[wave];
    if (slot.file) return;
    auto file = std::make_unique<CWaveFile>();
    if (!file->OpenSaveFile(path, channels, true)) {
        // Nothing may be captured without a file: no buffers are reserved and the main thread is told.
        notify(StreamEngineNotice::kCaptureCreateFailed, wave);
        m_slotState[wave].store(kSlotFree, std::memory_order_release);
        return;
    }
    slot.file = std::move(file);
    slot.path = path;
    slot.nextSaveBlock = 0;
    slot.length = 0;
    slot.channels = channels;
    slot.blockCount = 0;
    slot.writing = true;
    m_writing[wave].store(true, std::memory_order_release);
    m_sampleCount[wave].store(0, std::memory_order_release);
    for (unsigned i = 0; i < kReadyCaptureBlocks; ++i)
        if (!AllocNextSaveBuffer(wave)) break;
    ++m_captureCount;
}

void StreamEngine::SavePendingBlocks(std::uint32_t wave)
{
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        const Buffer& b = m_buffers[i];
        if (b.pending.load(std::memory_order_acquire) && b.wave.load(std::memory_order_relaxed) == wave)
            SaveBlock(wave, b.block.load(std::memory_order_relaxed));
    }
}

void StreamEngine::CommitWriteFile(std::uint32_t wave, std::int64_t length)
{
    WaveSlot& slot = m_slots[wave];
    SavePendingBlocks(wave);
    if (!slot.file || !slot.writing) return;
    if (length > slot.file->GetNumSamples()) {
        static const short zeros[1024] = {};
        const std::int64_t piece = 1024 / std::max<std::uint32_t>(slot.channels, 1);
        slot.file->SetSamplePos(slot.file->GetNumSamples()); // pad after the audio, wherever the file is
        while (slot.file->GetNumSamples() < length) {
            const std::int64_t n = std::min(piece, length - slot.file->GetNumSamples());
            if (!slot.file->PushSamples(zeros, n)) {
                notify(StreamEngineNotice::kCaptureWriteFailed, wave);
                break;
            }
        }
    } else if (length < slot.file->GetNumSamples()) {
        slot.file->TruncateToNumSamples(std::max<std::int64_t>(length, 0));
    }
    const std::string path = slot.path;
    // An empty capture is deleted when its file closes: the slot is simply free again.
    const bool empty = slot.file->GetNumSamples() == 0;
    CloseWaveFile(wave, false, empty); // writes the final header
    if (!empty) OpenReadFile(path, wave);
}

void StreamEngine::CloseWaveFile(std::uint32_t wave, bool deleteFile, bool freeSlot)
{
    WaveSlot& slot = m_slots[wave];
    if (slot.writing && m_captureCount > 0) --m_captureCount;
    slot.file.reset();
    if (deleteFile && !slot.path.empty()) {
        // Only files of this engine's own folder are ever deleted.
        if (pathUnder(slot.path, m_folder)) {
            std::error_code ec;
            std::filesystem::remove(slot.path, ec);
        } else {
            foundation::logMessage("StreamEngine: not deleting %s: outside %s", slot.path.c_str(),
                                   m_folder.c_str());
        }
    }
    slot.path.clear();
    slot.nextSaveBlock = 0;
    slot.length = 0;
    slot.channels = 0;
    slot.blockCount = 0;
    slot.writing = false;
    m_sampleCount[wave].store(0, std::memory_order_release);
    m_writing[wave].store(false, std::memory_order_release);
    if (freeSlot) m_slotState[wave].store(kSlotFree, std::memory_order_release);
}

void StreamEngine::PurgeBuffers(std::uint32_t wave)
{
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        Buffer& b = m_buffers[i];
        if ((b.loaded.load(std::memory_order_relaxed) || b.pending.load(std::memory_order_relaxed)) &&
            b.wave.load(std::memory_order_relaxed) == wave)
            b.clear();
    }
}
