#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/PatternEvent.h"

#include <cstdint>
#include <map>
#include <vector>

// One pattern: its notes keyed by tick (960 per beat), in tick order, and its length in bars. The pattern
// repeats forever with a period of its length. Main thread only.
class PatternData
{
public:
    using EventMap = std::multimap<std::int32_t, PatternEvent>;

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
    bool IsEmpty() const { return m_events.empty(); }
    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    const EventMap& GetEvents() const { return m_events; }

    // The start of an event within the pattern: its music-time start, or its tick converted when 0.
    static MixMusicTime StartOf(std::int32_t tick, const PatternEvent& event);

    bool operator==(const PatternData&) const = default;

private:
    EventMap m_events;
    std::int32_t m_nLength = 0; // bars
    bool m_bValid = false;      // the pattern slot exists
};
