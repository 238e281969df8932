/*
 * Queues work for the engine thread and moves audio between the render thread and the shared block
 * buffers. Initialize comes first, since it allocates those buffers. Main-thread calls become
 * records in m_mainQueue, render-thread calls go to three other rings, and each queued command is
 * followed by signal(). Playback copies from buffers marked loaded while holding a reader count;
 * capture fills buffers marked pending and requests a save once a block is full. Results come back
 * through per-wave atomics and the notice ring.
 */
#include "Common/AudioIO/StreamEngine.h"
#include "Common/AudioIO/StreamEngineInternal.h"

#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioIO/CWaveFile.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <pthread.h>
#include <sched.h>

StreamEngine g_streamEngine;

using namespace stream_engine_detail;

namespace {

constexpr int kRealtimePriorityBelowMax = 12;

} // namespace

// Constructor and destructor are defined here because destroying m_slots and m_buffers needs the
// complete WaveSlot and Buffer types, which the class header only declares.
StreamEngine::StreamEngine() = default;

StreamEngine::~StreamEngine()
{
    // The flag is cleared before the signal, so a woken engine already finds it false. The join
    // must finish before the members the thread uses are destroyed.
    if (m_thread.joinable()) {
        m_keepRunning.store(false);
        signal();
        m_thread.join();
    }
}

int StreamEngine::Initialize(unsigned buffers, const std::string& folder, bool startThread)
{
    if (m_buffers) return 0; // already set up
    m_folder = folder;
    m_bufferCount = std::min(buffers, kMaxBuffers);
    m_slots = std::make_unique<WaveSlot[]>(kMaxWaves);
    m_buffers = std::make_unique<Buffer[]>(m_bufferCount);
    // calloc takes a block this large fresh from the system, already zero: nothing is written here.
    m_audio.reset(
        static_cast<float*>(std::calloc(std::size_t{2} * m_bufferCount * kBlockFrames, sizeof(float))));
    if (!m_audio) throw std::bad_alloc();
    // Each buffer owns two adjacent runs of kBlockFrames floats in the shared allocation. With
    // 4,400 frames, buffer 3 has a at float 26,400 and b at 30,800.
    for (unsigned i = 0; i < m_bufferCount; ++i) {
        m_buffers[i].a = m_audio.get() + std::size_t{2} * i * kBlockFrames;
        m_buffers[i].b = m_buffers[i].a + kBlockFrames;
    }
    // Entries start at 0, so an unset hint names buffer 0; findLoadedBuffer therefore compares
    // wave and block before using a hint.
    m_blockMap = std::make_unique<std::atomic<std::uint16_t>[]>(kBlockMapEntries);
    m_tempBuffer = std::make_unique<short[]>(kBlockFrames * 2);
    if (!startThread) return 0;

    // Set before the thread exists, so the thread cannot start and find the flag still false.
    m_keepRunning.store(true);
    try {
        m_thread = std::thread([this] { BackgroundThread(); });
    } catch (const std::system_error& e) {
        foundation::logMessage("StreamEngine: cannot start the stream thread: %s", e.what());
        m_keepRunning.store(false);
        // A code of 0 would read as success to the caller, so EAGAIN replaces it.
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    pthread_setname_np(m_thread.native_handle(), "dv-stream");
    // Disk work must keep ahead of playback: ask for round-robin scheduling below the top priorities.
    sched_param param{};
    // Linux has a maximum of 99 here, which gives 87. The floor of 1 keeps the priority valid even
    // if the query fails with -1.
    param.sched_priority = std::max(sched_get_priority_max(SCHED_RR) - kRealtimePriorityBelowMax, 1);
    // pthread calls return the error number instead of setting errno. A refusal is only logged,
    // and Initialize still returns 0.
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

void StreamEngine::signal() noexcept
{
    // The count goes up after the command is queued: an engine that read the count before it looked at
    // the rings either finds the command or finds the count changed and does not sleep. Sequentially
    // consistent with the engine's m_sleeping store, so either the engine sees the new count or this
    // thread sees it asleep and wakes it.
    m_wakeCount.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleeping.load(std::memory_order_seq_cst)) m_wakeCount.notify_one();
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

// Skips a request when the wave's last one was for the same block and is still unprocessed. A
// request with sequence number 5 counts as waiting while m_pcmProcessed is 5 or less; at 6 the
// same block may be queued again. The signed difference keeps this right when the 32-bit counters
// wrap. The caller must have checked wave, which indexes the arrays directly.
bool StreamEngine::submitPcm(std::int32_t kind, std::uint32_t wave, std::uint32_t block) noexcept
{
    // The same request for this wave is still waiting: the engine will serve it.
    if (m_pcmHaveLast[wave] && m_pcmLastBlock[wave] == block &&
        static_cast<std::int32_t>(m_pcmProcessed.load(std::memory_order_acquire) - m_pcmLastSeq[wave]) <= 0)
        return true;
    if (!m_pcmQueue.PushItem({kind, wave, block})) return false;
    // Recorded only after a successful push: a request lost to a full ring must not suppress the
    // next attempt, nor use up a sequence number.
    m_pcmHaveLast[wave] = true;
    m_pcmLastBlock[wave] = block;
    m_pcmLastSeq[wave] = m_pcmSubmitted++;
    signal();
    return true;
}

bool StreamEngine::AddStreamingFileAbs(const std::string& path, unsigned wave)
{
    // A path of exactly kMaxCommandTextBytes is refused too, since its terminating null must also
    // fit in the record.
    if (wave >= kMaxWaves || path.size() >= engine::kMaxCommandTextBytes) return false;
    streamingMainWorkCommand cmd;
    cmd.kind = kOpenRead;
    cmd.wave = wave;
    std::memcpy(cmd.path, path.c_str(), path.size() + 1);
    // Claimed before the command is queued, so IsWaveAvailable already reports the wave as taken
    // while the open waits in the ring. An occupied wave is not refused here; the caller must
    // choose a free one.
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
    // The record has no channel field, so the count travels in position.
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
    streamingMainWorkCommand cmd;
    cmd.kind = deleteFile ? kCloseDelete : kClose;
    cmd.wave = wave;
    if (!submitMain(cmd)) return false;
    if (wait && m_thread.joinable()) {
        // Polls every 10 ms until m_writing clears, and signals again after every 100 sleeps,
        // about once a second. A wave whose flag is not set returns without sleeping.
        for (int sleeps = 1; m_writing[wave].load(std::memory_order_acquire); ++sleeps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (sleeps % 100 == 0) signal();
        }
    } else if (wait) {
        RunPendingWork();
    }
    return true;
}

bool StreamEngine::FinalizeWaveFromRender(unsigned wave, MixSamplePos length, unsigned value) noexcept
{
    return wave < kMaxWaves && submitRender({kFinalize, wave, length.Get(), value});
}

bool StreamEngine::RemoveWaveFromRender(unsigned wave, bool deleteFile) noexcept
{
    return wave < kMaxWaves && submitRender({deleteFile ? kCloseDelete : kClose, wave, 0, 0});
}

// The map is indexed by block number alone, so all waves share its entries and a hint may belong
// to another wave. A wrong hint costs only the scan of all buffers below. Blocks from 14,400 up,
// which begin at frame 63,360,000, have no entry and go straight to the scan.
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

// Pairs with endRead only when the result is not -1; on failure the reader count has already been
// taken back. The count must rise before the second check, otherwise the buffer could be reused
// between check and count.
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

// Looks for capture buffers, which are marked pending rather than loaded. The block map is not
// consulted, so each lookup scans the buffers.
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
    // Here false leaves left and right unwritten, unlike a missing block further down, which fills
    // the rest with silence.
    if (wave >= kMaxWaves || !m_buffers) return false;
    // Asked on every call, even when the block is loaded; submitPcm drops repeats. A negative
    // position asks for block 0.
    submitPcm(kPcmPrime, wave, static_cast<std::uint32_t>(std::max(position, 0LL) / kBlockFrames));
    // Each pass handles one stretch that stays within a block or before frame 0. Position 4,300
    // with count 256 takes 100 frames from block 0 and 156 from block 1; position -100 gives 100
    // zeros first.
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
            // A block may hold fewer frames than its full size. If block 2, starting at 8,800,
            // holds 1,000 frames, a read at 9,700 gets 100 of them; the next pass, at 9,800, lands
            // here and clears the remainder.
            if (index < 0 || blockStart + held <= position) {
                if (index >= 0) endRead(index);
                ClearSamples(left, count);
                ClearSamples(right, count);
                return false;
            }
            n = static_cast<int>(std::min<long long>(count, blockStart + held - position));
            const Buffer& b = m_buffers[index];
            CopySamples(b.a + (position - blockStart), n, left);
            CopySamples(b.b + (position - blockStart), n, right);
            // Released only after both copies, since the reader count is what holds the buffer
            // against reuse.
            endRead(index);
        }
        position += n;
        left += n;
        right += n;
        count -= n;
    }
    return true;
}

// Stores captured frames as interleaved 16-bit pairs, 4 bytes each, in the memory of a: 4,400
// frames fill exactly the space of its 4,400 floats. The input must therefore hold two shorts per
// frame.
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
            // Counts one lost call however many frames remain. Parts already copied into earlier
            // blocks by this call stay there.
            m_lostCaptureCalls.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Buffer& b = m_buffers[index];
        const std::int64_t offset = position - block * kBlockFrames;
        const std::int64_t n = std::min<std::int64_t>(count, kBlockFrames - offset);
        std::memcpy(reinterpret_cast<char*>(b.a) + offset * 4, frames, static_cast<std::size_t>(n) * 4);
        b.hasData.store(true, std::memory_order_relaxed);
        // The release order makes the copied audio and hasData visible to a thread that reads this
        // count with acquire. The count sums the frames pushed, not the highest offset, so writing
        // the same range twice would make the block look full too early.
        const std::int64_t held = b.frames.fetch_add(n, std::memory_order_release) + n;
        if (held >= kBlockFrames) {
            // With 4,300 frames held, a push of 256 adds 100, reaches 4,400 and requests the save;
            // the other 156 go to the next block.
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
    // Indexed by StreamEngineNotice::Kind, whose values start at 1, hence the empty first entry. A
    // new kind needs its text at the matching place.
    static const char* const texts[] = {
        "", "capture file could not be created", "captured audio could not be written",
        "no block buffer left for a capture", "stream file could not be opened"};
    foundation::logMessage("StreamEngine: wave %u: %s", wave, texts[kind]);
    m_notices.PushItem({kind, wave});
}

std::uint32_t StreamEngine::GetDroppedCommandCount() const
{
    // Notices lost to a full ring are not part of this sum.
    return m_mainQueue.GetDroppedCount() + m_renderQueue.GetDroppedCount() + m_pcmQueue.GetDroppedCount() +
           m_importQueue.GetDroppedCount();
}

void StreamEngine::RunPendingWork()
{
    // Returns at once when an engine thread exists, because passes run here as well would make a
    // second consumer of the rings.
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
        // Each check first wakes the engine, so it looks at the rings again before it can count as
        // quiet. Any queued command, busy flag or waking state resets the count to 0.
        signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (queued() == 0 && !m_busy.load() && m_sleeping.load())
            ++quiet;
        else
            quiet = 0;
    }
}
