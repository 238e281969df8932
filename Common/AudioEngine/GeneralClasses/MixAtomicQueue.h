#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

// An unsigned 32-bit counter that only grows, by one, and only on its owner's thread. Increment is a
// plain release store (no read-modify-write, no full barrier): it publishes everything the owner wrote
// before it to a thread that reads the counter with Get's acquire load. It wraps modulo 2^32; every user
// compares counters by unsigned difference, so the wrap is harmless.
class MixAtomicPos
{
public:
    explicit MixAtomicPos(std::uint32_t start = 0) noexcept : m_value(start) {}
    std::uint32_t Get() const noexcept { return m_value.load(std::memory_order_acquire); }
    // The owner's own view: no ordering needed for a value only this thread writes.
    std::uint32_t GetOwn() const noexcept { return m_value.load(std::memory_order_relaxed); }
    // Owner thread only.
    void Increment() noexcept
    {
        m_value.store(m_value.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

private:
    std::atomic<std::uint32_t> m_value;
};

// Single-producer, single-consumer ring of 1,024 records between the main thread and the render thread.
// The two counters are the only shared state: the producer fills a slot and then publishes it by
// advancing the write counter (a release store); the consumer reads the write counter with an acquire
// load, copies the slot out and then frees it by advancing the read counter the same way. Records are
// trivially copyable, so push and pull are plain copies: no lock, no allocation, never a wait. A full ring
// refuses the push; refusals are counted.
template <typename T> class MixAtomicQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "ring records must be trivially copyable");
    static_assert(std::is_default_constructible_v<T>, "ring slots are default-constructed");

public:
    static constexpr std::uint32_t kCapacity = engine::kMixQueueCapacity;

    MixAtomicQueue() : MixAtomicQueue(0u) {}
    // Starts both counters at the given value (tests use values near 2^32 to cross the wrap).
    explicit MixAtomicQueue(std::uint32_t initialCounter)
        : m_items(new T[kCapacity]()), m_read(initialCounter), m_write(initialCounter)
    {}
    virtual ~MixAtomicQueue() = default;

    MixAtomicQueue(const MixAtomicQueue&) = delete;
    MixAtomicQueue& operator=(const MixAtomicQueue&) = delete;

    // Producer thread only. False, nothing written and the refusal counted when 1,024 records wait.
    bool PushItem(const T& item) noexcept
    {
        const std::uint32_t write = m_write.GetOwn();
        const std::uint32_t read = m_read.Get(); // acquire: the consumer is done with the slot
        if (write - read >= kCapacity) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        m_items[write & engine::kMixQueueMask] = item;
        m_write.Increment(); // release: publishes the slot
        return true;
    }

    // Consumer thread only. False and out untouched when the ring is empty.
    bool PullItem(T& out) noexcept
    {
        const std::uint32_t read = m_read.GetOwn();
        const std::uint32_t write = m_write.Get(); // acquire: the slot's contents are visible
        if (write == read) return false;
        out = m_items[read & engine::kMixQueueMask];
        m_read.Increment(); // release: frees the slot for the producer
        return true;
    }

    // Records waiting; exact on either end's own thread, a snapshot elsewhere. Any thread.
    std::uint32_t GetCount() const noexcept { return m_write.Get() - m_read.Get(); }
    bool IsFull() const noexcept { return GetCount() >= kCapacity; }
    // Pushes refused because the ring was full, since construction. Any thread.
    std::uint32_t GetDroppedCount() const noexcept { return m_dropped.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<T[]> m_items;
    alignas(64) MixAtomicPos m_read;  // advanced by the consumer only
    alignas(64) MixAtomicPos m_write; // advanced by the producer only
    alignas(64) std::atomic<std::uint32_t> m_dropped{0};
};
