// The stream engine's own thread: its wait loop, the commands of every ring, and the file work (priming,
// loading and saving blocks, opening, committing and closing wave files).
#include "Common/AudioIO/StreamEngine.h"
#include "Common/AudioIO/StreamEngineInternal.h"

#include "Common/AudioEngine/GeneralClasses/SampleBufferOps.h"
#include "Common/AudioIO/CWaveFile.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sched.h>

using namespace stream_engine_detail;

namespace {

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

// Writes each page of a buffer back with its own bytes: the page is mapped, nothing changes.
void touchPages(void* data, std::size_t bytes)
{
    constexpr std::size_t kPage = 4096; // no larger than any page size, so no page is skipped
    auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; i += kPage) p[i] = p[i];
}

} // namespace

void StreamEngine::BackgroundThread()
{
    m_running.store(true);
    while (m_keepRunning.load()) {
        m_busy.store(true);
        const bool didWork = RunOnce();
        m_busy.store(false);
        if (didWork) continue;
        // The count is read before the rings are looked at: a command queued after the look has moved
        // it on, and the wait below then returns at once.
        const std::uint32_t seen = m_wakeCount.load(std::memory_order_seq_cst);
        m_sleeping.store(true, std::memory_order_seq_cst);
        const bool queued = !m_keepRunning.load() || m_mainQueue.GetCount() != 0 ||
                            m_renderQueue.GetCount() != 0 || m_pcmQueue.GetCount() != 0 ||
                            m_importQueue.GetCount() != 0;
        if (!queued) m_wakeCount.wait(seen, std::memory_order_seq_cst);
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
        Convert16StereoTo32Float10Deint(m_tempBuffer.get(), static_cast<int>(kBlockFrames), b.a, b.b);
    } else {
        Convert16To32Float10(m_tempBuffer.get(), static_cast<int>(kBlockFrames), b.a);
        CopySamples(b.a, static_cast<int>(kBlockFrames), b.b);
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
    // The render thread copies captured frames into this buffer: its pages are mapped here, on this
    // thread, so that the render thread never takes the fault of a buffer's first use.
    touchPages(b.a, kBlockFrames * sizeof(float));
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
        if (!slot.file->PushSamples(reinterpret_cast<const short*>(b.a), frames))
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
