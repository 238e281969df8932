#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/PatternEvent.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

class SharedMemoryTally;

// One pattern: its notes keyed by tick (960 per beat), in tick order (notes at the same tick in the order
// they were added), and its length in bars. The pattern repeats forever with a period of its length.
//
// Copies share their notes: the notes sit in short sorted runs (chunks) behind shared pointers, and an
// edit copies only the chunk it changes (copy-on-write). The undo history keeps a whole song per entry,
// so a long history of small edits costs a few kilobytes per entry instead of a copy of every note.
// Main thread only: the sharing is not guarded against other threads.
class PatternData
{
    struct Chunk;
    struct Store;

public:
    using Entry = std::pair<std::int32_t, PatternEvent>; // (tick, note)

    // Forward iteration over the notes in tick order.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const
        {
            return m_chunk == o.m_chunk && m_index == o.m_index;
        }

    private:
        friend class PatternData;
        const_iterator(const Store* store, std::size_t chunk) : m_store(store), m_chunk(chunk) {}
        const Store* m_store = nullptr;
        std::size_t m_chunk = 0;
        std::size_t m_index = 0;
    };

    // The notes of one pattern as a range; valid until the pattern is next edited.
    class EventRange
    {
    public:
        const_iterator begin() const { return m_begin; }
        const_iterator end() const { return m_end; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }

    private:
        friend class PatternData;
        EventRange(const_iterator b, const_iterator e, std::size_t n) : m_begin(b), m_end(e), m_size(n) {}
        const_iterator m_begin;
        const_iterator m_end;
        std::size_t m_size;
    };

    // Removes every event and sets the length to 0; the valid flag stays.
    void ClearMap();
    // Inserts a copy after any events already at the tick. Refuses (false) an event whose channel is
    // outside 0..72 or whose note is outside 0..127, so bad input never reaches a per-channel table.
    bool AddEvent(int tick, const PatternEvent& event);
    // Removes the first event, in tick order, with this id.
    void EraseEvent(int id);
    bool GetEventForIndex(int index, int* tick, PatternEvent& event) const;

    int getLength() const { return m_nLength; }
    int getTickLength() const { return m_nLength * engine::kTicksPerBar; }
    // A negative value computes the length from the events. Otherwise drops events from the new end on
    // and cuts notes that cross it.
    void SetLength(int bars);
    // The smallest power of two above every note's end bar, at most 32 bars; 0 (and cleared) when no
    // event lies at a tick of 0 or more.
    void SetLengthFromData();
    // Appends a copy of every event one pattern length later, with fresh ids; the length is left alone.
    void DoubleMap();
    // Appends copies of the events of [from, to) of the endlessly looping pattern, with absolute starts
    // and lengths cut at the pattern end. Returns whether the list is non-empty afterwards.
    bool GetEventsInRange(MixMusicTime from, MixMusicTime to, std::vector<PatternEvent>& events) const;

    bool IsValid() const { return m_bValid; }
    void SetValid(bool valid) { m_bValid = valid; }
    bool IsEmpty() const { return m_store == nullptr; }
    int GetEventCount() const;
    EventRange GetEvents() const;

    // The start of an event within the pattern: its music-time start, or its tick converted when 0.
    static MixMusicTime StartOf(std::int32_t tick, const PatternEvent& event);

    // Adds the memory of the notes to the tally, blocks shared with other copies only once.
    void TallyMemory(SharedMemoryTally& tally) const;

    bool operator==(const PatternData& other) const;

private:
    // Chunks split above this many notes; small enough that copying one on an edit is cheap, large enough
    // that walking the chunks stays cache-friendly.
    static constexpr std::size_t kMaxChunkEntries = 64;

    Store& mutableStore();
    Chunk& mutableChunk(Store& store, std::size_t index);
    void insert(std::int32_t tick, const PatternEvent& event);
    template <typename Touches, typename Edit> void editEntries(Touches touches, Edit edit);

    std::shared_ptr<Store> m_store; // null: no events; shared between copies until one of them is edited
    std::int32_t m_nLength = 0;     // bars
    bool m_bValid = false;          // the pattern slot exists
};

struct PatternData::Chunk
{
    std::vector<Entry> entries; // never empty while in a store
};

struct PatternData::Store
{
    std::vector<std::shared_ptr<Chunk>> chunks; // in tick order
    std::size_t count = 0;                      // notes in all chunks
};

inline PatternData::const_iterator::reference PatternData::const_iterator::operator*() const
{
    return m_store->chunks[m_chunk]->entries[m_index];
}

inline PatternData::const_iterator& PatternData::const_iterator::operator++()
{
    if (++m_index == m_store->chunks[m_chunk]->entries.size()) {
        ++m_chunk;
        m_index = 0;
    }
    return *this;
}
