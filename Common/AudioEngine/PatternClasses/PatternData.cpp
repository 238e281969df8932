/*
 * Keeps a pattern's notes in tick order in shared chunks and finds the notes that start in a
 * stretch of the endlessly repeating pattern. Reading walks the chunks through GetEvents; an edit
 * first gets its own Store from mutableStore, then its own Chunk from mutableChunk, so other
 * copies of the pattern never see the change. After an edit no chunk is empty, count equals the
 * notes in all chunks, and a pattern without notes has a null store. Iteration, indexing and
 * IsEmpty depend on these rules.
 */
#include "Common/AudioEngine/PatternClasses/PatternData.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/PatternClasses/SharedMemoryTally.h"

#include <algorithm>
#include <limits>

namespace {

// Largest multiple of p (p > 0) not above c.
std::int64_t floorToMultiple(std::int64_t c, std::int64_t p)
{
    std::int64_t q = c / p;
    // Division truncates toward zero, so a negative c between two multiples needs one step further
    // down: -5 with p = 4 gives q = -1, corrected to -2, and the result is -8.
    if (c % p != 0 && c < 0) --q;
    return q * p;
}

} // namespace

MixMusicTime PatternData::StartOf(std::int32_t tick, const PatternEvent& event)
{
    return event.m_tStart != 0 ? event.m_tStart : engine::tickToMusicTime(tick);
}

void PatternData::ClearMap()
{
    m_store.reset();
    m_nLength = 0;
}

int PatternData::GetEventCount() const
{
    return m_store ? static_cast<int>(m_store->count) : 0;
}

PatternData::EventRange PatternData::GetEvents() const
{
    const Store* store = m_store.get();
    // The end is the chunk index past the last chunk with entry index 0, which is where operator++
    // arrives after the last note. Without a store both ends are equal, so a loop never
    // dereferences the null pointer.
    return EventRange(const_iterator(store, 0), const_iterator(store, store ? store->chunks.size() : 0),
                      store ? store->count : 0);
}

// Copying a store copies only the chunk pointers, which raises each chunk's use count;
// mutableChunk relies on that to see that a chunk is shared.
PatternData::Store& PatternData::mutableStore()
{
    if (!m_store)
        m_store = std::make_shared<Store>();
    else if (m_store.use_count() > 1)
        m_store = std::make_shared<Store>(*m_store); // the chunks stay shared
    return *m_store;
}

// The store must come from mutableStore. In a store that is still shared, a chunk can have a use
// count of 1, and writing to it would change the other patterns too.
PatternData::Chunk& PatternData::mutableChunk(Store& store, std::size_t index)
{
    std::shared_ptr<Chunk>& chunk = store.chunks[index];
    if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(*chunk);
    return *chunk;
}

void PatternData::insert(std::int32_t tick, const PatternEvent& event)
{
    Store& store = mutableStore();
    // The search below starts at the second chunk, so a first one must exist; that start also
    // keeps the index from falling below 0 for a tick earlier than all others.
    if (store.chunks.empty()) store.chunks.push_back(std::make_shared<Chunk>());
    // The last chunk starting at or before the tick (the first chunk for an earlier tick): any notes
    // already at the tick end inside it, so the new one goes after them.
    const auto after = std::upper_bound(
        store.chunks.begin() + 1, store.chunks.end(), tick,
        [](std::int32_t t, const std::shared_ptr<Chunk>& c) { return t < c->entries.front().first; });
    const auto index = static_cast<std::size_t>(after - store.chunks.begin()) - 1;
    Chunk& chunk = mutableChunk(store, index);
    const auto at = std::upper_bound(chunk.entries.begin(), chunk.entries.end(), tick,
                                     [](std::int32_t t, const Entry& e) { return t < e.first; });
    chunk.entries.emplace(at, tick, event);
    ++store.count;
    if (chunk.entries.size() > kMaxChunkEntries) {
        // The 65th note splits the chunk: 32 stay and 33 move to a new chunk right behind it, so
        // tick order holds across chunks. Notes of one tick may end up on both sides.
        const auto half = static_cast<std::ptrdiff_t>(chunk.entries.size() / 2);
        auto tail = std::make_shared<Chunk>();
        tail->entries.assign(chunk.entries.begin() + half, chunk.entries.end());
        chunk.entries.erase(chunk.entries.begin() + half, chunk.entries.end());
        store.chunks.insert(store.chunks.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
    }
}

// Applies `edit` (which answers whether to keep the entry) to the entries of every chunk holding an entry
// that `touches` selects; chunks without one stay shared.
template <typename Touches, typename Edit> void PatternData::editEntries(Touches touches, Edit edit)
{
    if (!m_store) return;
    const auto chunkTouched = [&](const std::shared_ptr<Chunk>& c) {
        return std::any_of(c->entries.begin(), c->entries.end(), touches);
    };
    // Leaving before mutableStore keeps the store shared when there is nothing to change.
    if (std::none_of(m_store->chunks.begin(), m_store->chunks.end(), chunkTouched)) return;
    Store& store = mutableStore();
    std::size_t count = 0;
    for (std::size_t i = 0; i < store.chunks.size();) {
        if (chunkTouched(store.chunks[i])) {
            std::vector<Entry>& entries = mutableChunk(store, i).entries;
            std::size_t kept = 0;
            for (std::size_t r = 0; r < entries.size(); ++r) {
                if (!edit(entries[r])) continue;
                if (kept != r) entries[kept] = entries[r];
                ++kept;
            }
            entries.resize(kept);
            // An iterator reads an entry of whichever chunk it stands on, so an emptied chunk has
            // to go; i then already names the next one.
            if (entries.empty()) {
                store.chunks.erase(store.chunks.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        count += store.chunks[i]->entries.size();
        ++i;
    }
    store.count = count;
    if (count == 0) m_store.reset();
}

bool PatternData::AddEvent(int tick, const PatternEvent& event)
{
    if (!engine::isValidChannel(event.m_nChannel) || !engine::isValidNote(event.m_nNote)) return false;
    insert(tick, event);
    return true;
}

void PatternData::EraseEvent(int id)
{
    if (!m_store) return;
    const auto uid = static_cast<std::uint32_t>(id);
    for (std::size_t c = 0; c < m_store->chunks.size(); ++c) {
        const std::vector<Entry>& entries = m_store->chunks[c]->entries;
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [uid](const Entry& e) { return e.second.m_uId == uid; });
        if (it == entries.end()) continue;
        // mutableChunk may put a copy in place of the chunk just searched, so the position is
        // carried over as an offset and not as an iterator.
        const auto offset = it - entries.begin();
        Store& store = mutableStore();
        std::vector<Entry>& owned = mutableChunk(store, c).entries;
        owned.erase(owned.begin() + offset);
        if (owned.empty()) store.chunks.erase(store.chunks.begin() + static_cast<std::ptrdiff_t>(c));
        // The reset destroys the store that the local references point into, so nothing may use
        // them afterwards.
        if (--store.count == 0) m_store.reset();
        return;
    }
}

bool PatternData::GetEventForIndex(int index, int* tick, PatternEvent& event) const
{
    // This also covers a missing store, whose count is 0.
    if (index < 0 || index >= GetEventCount()) return false;
    auto remaining = static_cast<std::size_t>(index);
    for (const std::shared_ptr<Chunk>& c : m_store->chunks) {
        if (remaining >= c->entries.size()) {
            remaining -= c->entries.size();
            continue;
        }
        const Entry& e = c->entries[remaining];
        if (tick) *tick = e.first;
        event = e.second;
        return true;
    }
    return false;
}

void PatternData::SetLength(int bars)
{
    if (bars < 0) {
        SetLengthFromData();
        return;
    }
    const std::int64_t endTick = static_cast<std::int64_t>(bars) * engine::kTicksPerBar;
    const auto endBarOf = [](const Entry& e) {
        return (static_cast<std::int64_t>(e.first) + e.second.m_nLengthTicks) / engine::kTicksPerBar;
    };
    // Bars count from 0, so with 2 bars a note at tick 7680 is in bar 2 and goes, while one at
    // 7679 is in bar 1 and stays.
    editEntries([&](const Entry& e) { return e.first / engine::kTicksPerBar >= bars || endBarOf(e) > bars; },
                [&](Entry& entry) {
                    if (entry.first / engine::kTicksPerBar >= bars) return false;
                    if (endBarOf(entry) > bars) {
                        PatternEvent& e = entry.second;
                        e.m_nLengthTicks = static_cast<std::int32_t>(endTick - entry.first);
                        e.m_tLength = engine::barsToMusicTime(bars) - StartOf(entry.first, e);
                    }
                    return true;
                });
    m_nLength = bars;
}

void PatternData::SetLengthFromData()
{
    const EventRange events = GetEvents();
    const bool anyFromZero =
        std::any_of(events.begin(), events.end(), [](const Entry& kv) { return kv.first >= 0; });
    if (!anyFromZero) {
        ClearMap();
        return;
    }
    // 64-bit end bars and doubling capped at the maximum: a corrupt tick or length near the 32-bit limit
    // can neither overflow nor keep the loop doubling.
    std::int64_t bars = 1;
    // A note at tick 7000 lasting 1000 ticks ends in bar 8000 / 3840 = 2, so the length doubles
    // from 1 to 2 to 4.
    for (const auto& [tick, e] : events) {
        const std::int64_t endBar =
            (static_cast<std::int64_t>(tick) + e.m_nLengthTicks) / engine::kTicksPerBar;
        while (bars <= endBar && bars < engine::kMaxPatternBars) bars *= 2;
        bars = std::min<std::int64_t>(bars, engine::kMaxPatternBars);
    }
    m_nLength = static_cast<std::int32_t>(bars);
}

void PatternData::DoubleMap()
{
    const std::int64_t tickShift = static_cast<std::int64_t>(m_nLength) * engine::kTicksPerBar;
    const MixMusicTime timeShift = engine::barsToMusicTime(m_nLength);
    // The copies are gathered first because insert can replace or split the chunks being walked.
    std::vector<Entry> copies;
    copies.reserve(static_cast<std::size_t>(GetEventCount()));
    for (const auto& [tick, e] : GetEvents()) {
        const std::int64_t newTick = tickShift + tick;
        if (newTick > std::numeric_limits<std::int32_t>::max()) continue; // cannot be stored
        PatternEvent copy = e;
        // EraseEvent removes the first note with an id, so a copy sharing its original's id could
        // not be erased on its own.
        copy.m_uId = PatternEvent::NextId();
        // The start is written out even when the original took it from its tick: in a 2-bar
        // pattern a note at tick 480 is copied to tick 8160 with start 32768 + 2048 = 34816.
        copy.m_tStart = timeShift + StartOf(tick, e);
        copies.emplace_back(static_cast<std::int32_t>(newTick), copy);
    }
    for (const auto& [tick, e] : copies) insert(tick, e);
}

void PatternData::TallyMemory(SharedMemoryTally& tally) const
{
    if (!m_store) return;
    if (!tally.add(m_store.get(),
                   sizeof(Store) + m_store->chunks.capacity() * sizeof(std::shared_ptr<Chunk>)))
        return; // every chunk of a store already counted was counted with it
    for (const std::shared_ptr<Chunk>& c : m_store->chunks)
        tally.add(c.get(), sizeof(Chunk) + c->entries.capacity() * sizeof(Entry));
}

bool PatternData::operator==(const PatternData& other) const
{
    if (m_nLength != other.m_nLength || m_bValid != other.m_bValid) return false;
    if (m_store == other.m_store) return true;
    const EventRange a = GetEvents();
    const EventRange b = other.GetEvents();
    // Compares note by note, ids included, since equal patterns may be split into chunks at
    // different places.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool PatternData::GetEventsInRange(MixMusicTime from, MixMusicTime to,
                                   std::vector<PatternEvent>& events) const
{
    // A length of 0 would give a period of 0 and a division by zero below.
    if (m_nLength < 1) return false;
    const std::int64_t period = engine::barsToMusicTime(m_nLength);
    std::int64_t c = from;
    // Each turn handles a piece within a single pass. With a period of 16384, the range 16000 to
    // 17000 becomes 16000 to 16384 and 16384 to 17000; a note at 100 is found in the second piece
    // and reported at 16484.
    while (c < to.Get()) {
        const std::int64_t passStart = floorToMultiple(c, period);
        const std::int64_t e = std::min<std::int64_t>(to, passStart + period);
        // Signed remainder: a piece before time 0 has a negative offset and finds nothing.
        const std::int64_t offset = c % period;
        const std::int64_t span = e - c;
        for (const auto& [tick, ev] : GetEvents()) {
            const std::int64_t s = StartOf(tick, ev);
            if (s < offset || s >= offset + span) continue;
            PatternEvent copy = ev;
            copy.m_tStart = passStart + s;
            const std::int64_t tickLengthTime = engine::tickToMusicTime(ev.m_nLengthTicks);
            if (copy.m_tLength == 0) copy.m_tLength = tickLengthTime;
            // A note at 15360 lasting 960 ticks (4096 units) would run past a period of 16384, so
            // its copy is cut to 1024 units, or 240 ticks. The stored note keeps its length.
            if (s + tickLengthTime > period) {
                copy.m_tLength = period - s;
                copy.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(period - s));
            }
            events.push_back(copy);
        }
        c = e;
    }
    // Events already in the list count too, so the caller must pass an empty list to learn whether
    // this range holds any.
    return !events.empty();
}
