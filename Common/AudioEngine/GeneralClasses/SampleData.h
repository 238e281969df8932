#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// One loaded sample: the 16-bit PCM of a file plus the settings of the zone that plays it. The voice
// engine never reads a SampleData; it plays from AudioEngine::tSampleData copies of the buffer pointers.
//
// Memory is given back in two steps so that no voice reads freed memory: the owner drops its use
// (deleteSample returns true), and the final release (a second deleteSample, making the count negative)
// is given once no voice plays the sample. Only the purge of SampleDataPool frees the buffers.
class SampleData
{
public:
    SampleData() = default;
    ~SampleData();
    SampleData(const SampleData&) = delete;
    SampleData& operator=(const SampleData&) = delete;

    // Loader threads. Gives a free slot zeroed buffers of `frames` frames; false when not free. A loader
    // that writes every frame itself passes `cleared` false and gets the buffers as they come.
    bool allocateMemory(int frames, bool stereo, const std::string& identifier, bool cleared = true);
    // Main thread (the purge). Frees the buffers of a released slot and resets it.
    void deallocMemory();

    // Any thread, lock-free: the use count is atomic so the final release may come from any thread.
    void loadSound();
    bool deleteSample(int unused);

    // Main thread. Fills `into`, a free slot, with this sample's settings and its buffers reversed (put
    // back in order when this one is reversed), leaving this one untouched for the voices still reading it;
    // with `adjustStartEnd` the same audio stays selected. False when `into` cannot be allocated.
    bool reverseData(SampleData& into, bool adjustStartEnd) const;

    std::int32_t getState() const { return m_iState.load(std::memory_order_acquire); }
    std::int32_t getUseCount() const { return m_iUseCount.load(std::memory_order_acquire); }
    std::int16_t* getLeftBuffer() const { return m_pLeft; }
    std::int16_t* getRightBuffer() const { return m_pRight; }
    bool isReversed() const { return m_bReversed; }

    std::uint32_t getLength() const { return m_uLength; }
    std::string getIdentifier() const { return m_sIdentifier; }
    float getSampleRate() const { return m_fSampleRate; }
    void setSampleRate(float rate) { m_fSampleRate = rate; }
    std::uint32_t getSampleStart() const { return m_uSampleStart; }
    void setSampleStart(std::uint32_t start) { m_uSampleStart = start; }
    std::uint32_t getSampleEnd() const { return m_uSampleEnd; }
    void setSampleEnd(std::uint32_t end);
    std::uint32_t getLoopStart() const { return m_uLoopStart; }
    void setLoopStart(std::uint32_t start) { m_uLoopStart = start; }
    float getLoopLength() const { return m_fLoopLength; }
    void setLoopLength(float length);
    float getPitch() const { return m_fPitch; }
    void setPitch(float pitch) { m_fPitch = pitch; }
    std::uint16_t getVelMin() const { return m_uVelMin; }
    void setVelMin(std::uint16_t v) { m_uVelMin = v; }
    std::uint16_t getVelMax() const { return m_uVelMax; }
    void setVelMax(std::uint16_t v) { m_uVelMax = v; }
    std::uint16_t getRootKey() const { return m_uRootKey; }
    void setRootKey(std::uint16_t k) { m_uRootKey = k; }
    std::uint16_t getNoteMin() const { return m_uNoteMin; }
    void setNoteMin(std::uint16_t n) { m_uNoteMin = n; }
    std::uint16_t getNoteMax() const { return m_uNoteMax; }
    void setNoteMax(std::uint16_t n) { m_uNoteMax = n; }
    bool getOneshot() const { return m_bOneshot; }
    void setOneshot(bool oneshot) { m_bOneshot = oneshot; }
    std::uint32_t getChannelsCount() const { return m_uChannels; }
    void setChannelsCount(std::uint32_t count) { m_uChannels = count; }

private:
    void freeBuffers();
    void resetSettings();

    friend class SampleDataPool;
    std::atomic<std::int32_t> m_iState{0}; // 0 free, 1 mono (right == left), 2 stereo
    bool m_bReserved = false;              // handed out by the pool, not yet allocated (pool lock)
    bool m_bReservedSeenByPurge = false;   // a purge already found it reserved and unallocated (pool lock)
    std::string m_sIdentifier;
    std::int16_t* m_pLeft = nullptr;
    std::int16_t* m_pRight = nullptr;
    std::uint32_t m_uLength = 0;
    std::atomic<std::int32_t> m_iUseCount{0}; // negative: released, the next purge frees it
    float m_fSampleRate = 44100.0f;
    std::uint32_t m_uSampleStart = 0;
    std::uint32_t m_uSampleEnd = 0;
    std::uint32_t m_uLoopStart = 0;
    float m_fLoopLength = 0.0f;
    float m_fPitch = 60.0f;
    std::uint16_t m_uVelMin = 1;
    std::uint16_t m_uVelMax = 127;
    std::uint16_t m_uNoteMin = 0;
    std::uint16_t m_uRootKey = 60;
    std::uint16_t m_uNoteMax = 127;
    bool m_bOneshot = true;
    std::uint32_t m_uChannels = 1;
    bool m_bReversed = false;
};

// Guards allocation and release of sample buffers, and the pool's hand-out and purge. Never taken on
// the render thread.
extern std::recursive_mutex m_mutexAllocDeallocSamples;

// The fixed pool of sample slots owned by the live sound setup. Slot hand-out, purge and counting run
// under m_mutexAllocDeallocSamples, so loader threads and the main thread never overlap.
class SampleDataPool
{
public:
    static constexpr int kSlotCount = 200;
    static constexpr int kPurgeThreshold = 181;

    SampleDataPool() = default;
    SampleDataPool(const SampleDataPool&) = delete;
    SampleDataPool& operator=(const SampleDataPool&) = delete;

    // Main thread or loader threads. The identifier does not select the slot and *found is always set
    // to false: every caller reads its file into the slot it gets. Null when the pool is full.
    SampleData* getSampleData(const std::string& identifier, bool* found);
    // Main thread. Frees released slots and lowers the high-water mark past free slots at the top.
    void deleteUnusedSamples();
    int getNumberOfUsedEntriesInSampleData() const;
    // No slot holds a sample or is handed out.
    bool isEmpty() const;

    int highWaterMark() const;
    SampleData& slot(int index) { return m_aSlots[static_cast<std::size_t>(index)]; }
    int indexOf(const SampleData* sample) const;

private:
    void purgeLocked();

    std::array<SampleData, kSlotCount> m_aSlots;
    int m_iHighWaterMark = 0;
};
