#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

class CWaveFile;

// A request to load the blocks around a play position.
struct StreamingPrimeCommand
{
    std::uint32_t wave = 0;
    std::int32_t block = -1; // -1: derive the block from the position
    std::int64_t position = 0;
    std::int32_t primeType = 1;
    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    std::int64_t secondPosition = 0;
    std::int32_t secondBlock = -1;

    // Every field except the prime type.
    bool operator==(const StreamingPrimeCommand& o) const
    {
        return wave == o.wave && block == o.block && position == o.position && reserved0 == o.reserved0 &&
               reserved1 == o.reserved1 && secondPosition == o.secondPosition && secondBlock == o.secondBlock;
    }
};

// Commands of the main thread. The path travels inside the record so the ring stays plain data.
struct streamingMainWorkCommand
{
    std::int32_t kind = 0;
    std::uint32_t wave = 0;
    std::int64_t position = 0;
    std::uint32_t value = 0;
    std::int32_t primeType = 0;
    char path[engine::kMaxCommandTextBytes] = {};
};

// Commands of the render thread (finalise, close): no path, small enough to copy in a callback.
struct streamingRenderWorkCommand
{
    std::int32_t kind = 0;
    std::uint32_t wave = 0;
    std::int64_t position = 0;
    std::uint32_t value = 0;
};

// Prime (kind 1) and save-capture-block (kind 2) requests of the render thread.
struct streamingPcmWorkCommand
{
    std::int32_t kind = 0;
    std::uint32_t wave = 0;
    std::uint32_t block = 0;
    bool operator==(const streamingPcmWorkCommand&) const = default;
};

// What the engine thread tells the main thread: files it could not create, open or write.
struct StreamEngineNotice
{
    enum Kind : std::int32_t {
        kCaptureCreateFailed = 1, // the capture file could not be created: nothing of it is recorded
        kCaptureWriteFailed = 2,  // a captured block could not be written (disk full)
        kCaptureOutOfBuffers = 3, // no free block buffer was left for a capture: later frames are lost
        kOpenFailed = 4,          // a stream file could not be opened for playback
    };
    std::int32_t kind = 0;
    std::uint32_t wave = 0;
};

static_assert(std::is_trivially_copyable_v<streamingMainWorkCommand> &&
              std::is_trivially_copyable_v<streamingRenderWorkCommand> &&
              std::is_trivially_copyable_v<streamingPcmWorkCommand> &&
              std::is_trivially_copyable_v<StreamEngineNotice>);

// Moves recorded audio between disk and memory for the render thread, which may neither wait nor touch
// files. Waves (stream files) 0..511 are cut into blocks of 4,400 frames; up to 200 block buffers are
// shared by all waves and reused least recently used first. The engine's own thread does all file work.
//
// Threads: the main thread submits opens, captures, primes and closes; the render thread pulls played
// frames, pushes captured frames and finalises or closes a capture. Each producer has its own
// single-producer ring; a full ring drops the command and counts it.
class StreamEngine
{
public:
    static constexpr unsigned kMaxWaves = engine::kStreamIdCount;
    static constexpr std::uint32_t kBlockFrames = engine::kStreamBlockFrames;
    static constexpr unsigned kMaxBuffers = engine::kStreamBlockBuffers;
    static constexpr unsigned kBlockMapEntries = 14400;
    static constexpr unsigned kReadyCaptureBlocks = 16;
    static constexpr unsigned kPrimeQueueEntries = 512;

    StreamEngine();
    virtual ~StreamEngine();
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    // Main thread, once. Allocates the buffers and starts the engine thread; returns the thread-creation
    // result (0 on success). With startThread false the caller drives the engine with RunPendingWork.
    int Initialize(unsigned buffers, const std::string& folder, bool startThread = true);

    // Any thread.
    bool IsWaveAvailable(unsigned wave) const;
    MixSamplePos GetSampleCount(unsigned wave) const;

    // Main thread. Each returns at once; false when the command could not be queued.
    bool AddStreamingFileAbs(const std::string& path, unsigned wave);
    // Creates folder/name for capture. A file that cannot be created comes back as a notice.
    bool CreateCaptureFile(const std::string& name, unsigned wave, unsigned channels);
    bool PrimeStream(unsigned wave, MixSamplePos position);

    // Main thread; the render thread has its own entries below (each producer has its own ring).
    bool FinalizeWave(unsigned wave, MixSamplePos length, unsigned value);
    // With wait returns once the engine has closed a capturing wave.
    bool RemoveWave(unsigned wave, const bool& deleteFile, bool wait);

    // Render thread. Never allocate, lock, wait or touch a file.
    bool FinalizeWaveFromRender(unsigned wave, MixSamplePos length, unsigned value) noexcept;
    bool RemoveWaveFromRender(unsigned wave, bool deleteFile) noexcept;
    virtual bool PullSamples(unsigned wave, long long position, int count, float* left,
                             float* right) noexcept;
    bool PushImportSamples(unsigned wave, MixSamplePos position, const short* frames,
                           MixSamplePos count) noexcept;

    // Main thread: the next notice of the engine thread; false when there is none.
    bool PopNotice(StreamEngineNotice& notice);

    // Without an engine thread (tests): runs engine passes on the caller's thread until nothing is left.
    void RunPendingWork();
    // With an engine thread (main thread): returns once every queued command has been handled.
    void WaitUntilIdle();

    // Commands dropped because a ring was full, frames lost because no capture buffer was ready. Any thread.
    std::uint32_t GetDroppedCommandCount() const;
    std::uint32_t GetLostCaptureCallCount() const
    {
        return m_lostCaptureCalls.load(std::memory_order_relaxed);
    }
    // Prime requests of the render thread not yet taken by the engine thread. Any thread (a snapshot).
    std::uint32_t GetQueuedPcmCommandCount() const { return m_pcmQueue.GetCount(); }
    unsigned GetBufferCount() const { return m_bufferCount; }
    // The folder capture names are relative to. Set by Initialize; any thread afterwards.
    const std::string& GetBaseFolder() const { return m_folder; }

private:
    struct WaveSlot;
    struct Buffer;

    enum MainKind : std::int32_t {
        kOpenRead = 1,
        kCreateCapture = 2,
        kFinalize = 3,
        kClose = 4,
        kCloseDelete = 5,
        kPrime = 7,
    };
    enum SlotState : std::uint8_t {
        kSlotFree = 0,
        kSlotClaimed = 1,
    };

    bool submitMain(const streamingMainWorkCommand& cmd);
    bool submitRender(const streamingRenderWorkCommand& cmd) noexcept;
    bool submitPcm(std::int32_t kind, std::uint32_t wave, std::uint32_t block) noexcept;
    // Wakes the engine thread: an atomic increment, and a futex wake-up when the engine sleeps (a system
    // call that neither blocks nor allocates). Any thread, the render thread included.
    void signal() noexcept;
    int findLoadedBuffer(std::uint32_t wave, std::uint32_t block) const noexcept;
    int findPendingBuffer(std::uint32_t wave, std::uint32_t block) const noexcept;
    // Render thread: the loaded buffer of the block, held against reuse until endRead; -1 when none.
    int beginRead(std::uint32_t wave, std::uint32_t block) noexcept;
    void endRead(int index) noexcept;
    void notify(std::int32_t kind, std::uint32_t wave);

    // Engine thread.
    void BackgroundThread();
    bool RunOnce();
    bool ProcessMainCommands();
    bool ProcessRenderCommands();
    bool ProcessPcmCommands();
    bool ProcessImportCommands();
    bool ProcessNextPrimeCommand();
    void runCommand(std::int32_t kind, std::uint32_t wave, std::int64_t position, const char* path);
    void SubmitPrimeCommand(const StreamingPrimeCommand& cmd);
    void ProcessPrimeCommand(const StreamingPrimeCommand& cmd);
    void PrimeStreamSamplePos(const StreamingPrimeCommand& cmd);
    void PrimeStreamBlock(const StreamingPrimeCommand& cmd);
    void LoadBlockRange(std::uint32_t wave, std::int64_t from, std::int64_t to);
    void LoadBlock(std::uint32_t wave, std::uint32_t block);
    void LoadUnityBlock(std::uint32_t wave, std::uint32_t block);
    bool RefreshBlock(std::uint32_t wave, std::uint32_t block);
    int FindMatchingBuffer(std::uint32_t wave, std::uint32_t block) const;
    int ReallocBuffer();
    int pickReusableBuffer(const int* skip, int skipCount) const;
    bool AllocNextSaveBuffer(std::uint32_t wave);
    void SaveBlock(std::uint32_t wave, std::uint32_t block);
    void SavePendingBlocks(std::uint32_t wave);
    void OpenReadFile(const std::string& path, std::uint32_t wave);
    void OpenWriteFile(const std::string& path, std::uint32_t wave, unsigned channels);
    void CommitWriteFile(std::uint32_t wave, std::int64_t length);
    void CloseWaveFile(std::uint32_t wave, bool deleteFile, bool freeSlot = true);
    void PurgeBuffers(std::uint32_t wave);

    std::unique_ptr<WaveSlot[]> m_slots;
    std::unique_ptr<Buffer[]> m_buffers;
    unsigned m_bufferCount = 0;
    std::unique_ptr<std::atomic<std::uint16_t>[]> m_blockMap;
    // Every buffer's audio in one zeroed block straight from the system, whose pages are first touched
    // by the engine thread as it fills a buffer or hands it to a capture: a session that never streams
    // (a mixdown without recorded audio) neither clears nor maps the 7 MB.
    struct FreeDeleter
    {
        void operator()(float* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<float, FreeDeleter> m_audio;

    std::array<std::atomic<std::uint8_t>, kMaxWaves> m_slotState{};
    std::array<std::atomic<std::int64_t>, kMaxWaves> m_sampleCount{};
    std::array<std::atomic<bool>, kMaxWaves> m_writing{};

    MixAtomicQueue<streamingMainWorkCommand> m_mainQueue;
    MixAtomicQueue<streamingRenderWorkCommand> m_renderQueue;
    MixAtomicQueue<streamingPcmWorkCommand> m_pcmQueue;
    MixAtomicQueue<streamingPcmWorkCommand> m_importQueue;
    MixAtomicQueue<StreamEngineNotice> m_notices;

    // A prime request for a wave is dropped while the same request for that wave is still unprocessed,
    // so several waves playing at once each queue one request per block, not one per render cycle.
    // Render thread; an entry's sequence number is the submission count at its push.
    std::array<std::uint32_t, kMaxWaves> m_pcmLastBlock{};
    std::array<std::uint32_t, kMaxWaves> m_pcmLastSeq{};
    std::array<bool, kMaxWaves> m_pcmHaveLast{};
    std::uint32_t m_pcmSubmitted = 0;             // render thread
    std::atomic<std::uint32_t> m_pcmProcessed{0}; // engine thread
    std::atomic<std::uint32_t> m_lostCaptureCalls{0};

    // Engine thread only.
    std::array<StreamingPrimeCommand, kPrimeQueueEntries> m_primeQueue{};
    std::uint32_t m_primeRead = 0;
    std::uint32_t m_primeWrite = 0;
    StreamingPrimeCommand m_lastPrime{};
    bool m_havePrime = false;
    std::unique_ptr<short[]> m_tempBuffer;
    std::string m_folder;
    std::uint32_t m_stampCounter = 1;
    int m_captureCount = 0;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_keepRunning{false};
    std::atomic<bool> m_sleeping{false};
    std::atomic<bool> m_busy{false};
    // The engine thread's wake-up: every producer counts up after queueing, and the engine sleeps only
    // while the count is still the one it read before it last looked at the rings, so no signal is lost
    // and the engine needs no timed wait. A 32-bit counter waits on the futex itself (libstdc++ on Linux).
    std::atomic<std::uint32_t> m_wakeCount{0};
    std::thread m_thread;
};

// The process's stream engine; the session manager initialises it at start-up.
extern StreamEngine g_streamEngine;
