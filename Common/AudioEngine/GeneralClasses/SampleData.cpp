/*
 * Hands out sample slots, gives them 16-bit buffers and frees those buffers after their use count
 * has gone negative. getSampleData reserves a slot, and allocateMemory turns the reservation into
 * a loaded slot with a use count of one. loadSound and deleteSample then move the count without
 * taking the lock, and a later purge frees the loaded slots whose count is below zero. Hand-out,
 * allocation and purge share one global mutex, while the atomic state is set after the buffers so
 * that it can be tested without the lock.
 */
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdio>
#include <new>

// Recursive because purgeLocked runs with it held and calls deallocMemory, which locks it again on
// the same thread.
std::recursive_mutex m_mutexAllocDeallocSamples;

SampleData::~SampleData()
{
    freeBuffers();
}

void SampleData::freeBuffers()
{
    // A mono sample has both pointers on one buffer, so deleting each unconditionally would free
    // it twice.
    if (m_pRight != nullptr && m_pRight != m_pLeft) delete[] m_pRight;
    delete[] m_pLeft;
    m_pLeft = nullptr;
    m_pRight = nullptr;
}

void SampleData::resetSettings()
{
    m_uLength = 0;
    m_iUseCount.store(0, std::memory_order_release);
    m_fSampleRate = 44100.0f;
    m_uSampleStart = 0;
    m_uSampleEnd = 0;
    m_uLoopStart = 0;
    m_fLoopLength = 0.0f;
    m_fPitch = 60.0f;
    m_uVelMin = 1;
    m_uVelMax = 127;
    m_uRootKey = 60;
    m_uNoteMin = 0;
    m_uNoteMax = 127;
    m_bOneshot = true;
    m_bReversed = false;
}

bool SampleData::allocateMemory(int frames, bool stereo, const std::string& identifier, bool cleared)
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    if (getState() != 0) {
        foundation::logMessage("SampleData::allocateMemory %s already allocated", m_sIdentifier.c_str());
        return false;
    }
    const std::size_t count = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    std::int16_t* left = nullptr;
    std::int16_t* right = nullptr;
    try {
        // At least one element is allocated, so a loaded slot of zero frames still has a non-null
        // buffer; that lone element is zeroed even when the caller asked for uncleared memory.
        const std::size_t size = std::max<std::size_t>(count, 1);
        const auto make = [size, zeroed = cleared || count == 0] {
            return zeroed ? new std::int16_t[size]() : new std::int16_t[size];
        };
        left = make();
        if (stereo) right = make();
    } catch (const std::bad_alloc&) {
        // Left may already exist when the right allocation throws. No member has been changed yet,
        // so the slot stays as it was, reservation included.
        delete[] left;
        return false;
    }
    m_bReserved = false;
    m_bReservedSeenByPurge = false;
    m_uLength = static_cast<std::uint32_t>(count);
    // The loader starts out holding one use, which deleteSample later drops.
    m_iUseCount.store(1, std::memory_order_release);
    m_uSampleEnd = static_cast<std::uint32_t>(count);
    m_sIdentifier = identifier;
    m_pLeft = left;
    if (stereo) {
        m_pRight = right;
        // Stored last with release order: a thread that reads a non-zero state through getState
        // also sees the pointers and length written above.
        m_iState.store(2, std::memory_order_release);
    } else {
        m_pRight = left;
        m_uChannels = 1;
        m_iState.store(1, std::memory_order_release);
    }
    return true;
}

void SampleData::deallocMemory()
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    // A count of zero is not enough: the owner has let go, but the final release that makes it
    // negative is still due.
    if (m_iUseCount.load(std::memory_order_acquire) >= 0 || getState() == 0) {
        foundation::logMessage("SampleData::deallocMemory %s failed", m_sIdentifier.c_str());
        return;
    }
    freeBuffers();
    m_iState.store(0, std::memory_order_release);
    resetSettings();
}

void SampleData::loadSound()
{
    std::int32_t count = m_iUseCount.load(std::memory_order_acquire);
    std::int32_t next;
    do {
        // A released count restarts from zero, so -1 becomes 1 rather than 0, while 2 simply
        // becomes 3. The exchange retries with the fresh count if another thread changed it
        // meanwhile.
        next = (count < 0 ? 0 : count) + 1;
    } while (!m_iUseCount.compare_exchange_weak(count, next, std::memory_order_acq_rel));
}

bool SampleData::deleteSample(int)
{
    // A free slot keeps its count, so stray calls cannot drive it negative.
    if (getState() == 0) return false;
    const std::int32_t before = m_iUseCount.fetch_sub(1, std::memory_order_acq_rel);
    // From 2 the result is false, with one use left. From 1 it is true and the count is 0; a
    // further call takes it to -1, which marks the slot for the purge.
    return before < 2;
}

void SampleData::setSampleEnd(std::uint32_t end)
{
    // While the length is still 0 there is nothing to clamp against, so the end is stored as
    // given.
    m_uSampleEnd = (m_uLength > 0 && end > m_uLength) ? m_uLength : end;
}

void SampleData::setLoopLength(float length)
{
    // At 44,100 frames per second the limit is 10.5 frames: a length of 10 is stored as 0, one of
    // 11 is kept.
    m_fLoopLength = length > m_fSampleRate / 4200.0f ? length : 0.0f;
}

bool SampleData::reverseData(SampleData& into, bool adjustStartEnd) const
{
    const bool stereo = getState() == 2;
    // The allocation comes last in the test, so an empty source or a self-reversal fails before
    // the target is touched.
    if (getState() == 0 || &into == this ||
        !into.allocateMemory(static_cast<int>(m_uLength), stereo, m_sIdentifier))
        return false;
    std::reverse_copy(m_pLeft, m_pLeft + m_uLength, into.m_pLeft);
    if (stereo) std::reverse_copy(m_pRight, m_pRight + m_uLength, into.m_pRight);
    into.m_fSampleRate = m_fSampleRate;
    into.m_uSampleStart = m_uSampleStart;
    into.m_uSampleEnd = m_uSampleEnd;
    into.m_uLoopStart = m_uLoopStart;
    into.m_fLoopLength = m_fLoopLength;
    into.m_fPitch = m_fPitch;
    into.m_uVelMin = m_uVelMin;
    into.m_uVelMax = m_uVelMax;
    into.m_uNoteMin = m_uNoteMin;
    into.m_uRootKey = m_uRootKey;
    into.m_uNoteMax = m_uNoteMax;
    into.m_bOneshot = m_bOneshot;
    into.m_uChannels = m_uChannels;
    into.m_bReversed = !m_bReversed;
    if (adjustStartEnd) {
        // Start and end swap roles, measured from the other end: in 1,000 frames, 100 to 400
        // becomes 600 to 900.
        into.m_uSampleStart = m_uLength - m_uSampleEnd;
        const std::uint32_t end = m_uLength - m_uSampleStart;
        // A start beyond the length makes the unsigned subtraction wrap to a large value, which
        // the clamp brings back to the length.
        into.m_uSampleEnd = m_uLength > 0 && end > m_uLength ? m_uLength : end;
    }
    return true;
}

SampleData* SampleDataPool::getSampleData(const std::string&, bool* found)
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    // Purging before the search lets this very call reuse a slot that was released earlier.
    if (m_iHighWaterMark >= kPurgeThreshold) purgeLocked();
    for (int i = 0; i < kSlotCount; ++i) {
        SampleData& s = m_aSlots[static_cast<std::size_t>(i)];
        if (s.getState() != 0 || s.m_bReserved) continue;
        // The state stays 0 until allocateMemory runs, so this flag is what keeps a second loader
        // from getting the same slot.
        s.m_bReserved = true;
        s.m_bReservedSeenByPurge = false;
        if (i >= m_iHighWaterMark) m_iHighWaterMark = i + 1;
        if (found != nullptr) *found = false;
        return &s;
    }
    foundation::logMessage(" Failed getSampleData: CurrentSampleMax %i  MaxSample %i", m_iHighWaterMark,
                           kSlotCount);
    return nullptr;
}

void SampleDataPool::deleteUnusedSamples()
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    purgeLocked();
}

void SampleDataPool::purgeLocked()
{
    for (int i = 0; i < m_iHighWaterMark; ++i) {
        SampleData& s = m_aSlots[static_cast<std::size_t>(i)];
        // The reserved flag was cleared at allocation, so a slot freed here is available for
        // hand-out at once.
        if (s.getUseCount() < 0 && s.getState() != 0) s.deallocMemory();
        // A hand-out whose load never allocated (a failed read) is given back, but only by the second
        // purge that finds it so: a loader between hand-out and allocation keeps its slot.
        if (s.getState() == 0 && s.m_bReserved) {
            if (s.m_bReservedSeenByPurge)
                s.m_bReserved = false;
            else
                s.m_bReservedSeenByPurge = true;
        }
    }
    // A reserved slot is about to be allocated: the mark stays above it so the purge and the count see it.
    while (m_iHighWaterMark > 1) {
        const SampleData& top = m_aSlots[static_cast<std::size_t>(m_iHighWaterMark - 1)];
        // The mark stops at the highest slot in use, leaving free gaps below it; getSampleData
        // fills those first because it searches from slot 0.
        if (top.getState() != 0 || top.m_bReserved) break;
        --m_iHighWaterMark;
    }
}

int SampleDataPool::getNumberOfUsedEntriesInSampleData() const
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    int used = 0;
    for (int i = 0; i < m_iHighWaterMark; ++i)
        if (m_aSlots[static_cast<std::size_t>(i)].getState() != 0) ++used;
    return used;
}

bool SampleDataPool::isEmpty() const
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    return std::all_of(m_aSlots.begin(), m_aSlots.end(),
                       [](const SampleData& s) { return s.getState() == 0 && !s.m_bReserved; });
}

int SampleDataPool::highWaterMark() const
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    return m_iHighWaterMark;
}

int SampleDataPool::indexOf(const SampleData* sample) const
{
    if (sample < m_aSlots.data() || sample >= m_aSlots.data() + kSlotCount) return -1;
    return static_cast<int>(sample - m_aSlots.data());
}
