#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <cstdint>
#include <type_traits>

// One note of a pattern. A plain value record, also carried inside LivePatternEvent to the voice engine.
// Main thread only for the id counter; the record itself is copied freely.
class PatternEvent
{
public:
    // Process-wide event id counter: increment first, then use the new value, so the first id is 1. Ids
    // are never reused; they name events for erasing and for the engine's note-off and erase reports.
    // Main thread only.
    static inline std::uint32_t s_uIdCounter = 0;
    static std::uint32_t NextId() noexcept { return ++s_uIdCounter; }

    PatternEvent() noexcept = default;
    // A note 60 at velocity 110, 200 ticks long. A valid event draws the next id; an invalid one gets 0.
    explicit PatternEvent(bool valid) noexcept
        : m_bValid(valid), m_uId(valid ? NextId() : 0), m_nNote(60), m_nVelocity(110), m_nLengthTicks(200)
    {}

    bool operator==(const PatternEvent&) const = default;

    bool m_bValid = false;
    std::uint32_t m_uId = 0;
    std::int32_t m_nChannel = 0; // group * 18 + index within the group
    std::int32_t m_nNote = 0;
    std::int32_t m_nVelocity = 4;
    std::int32_t m_nLengthTicks = 0;
    MixMusicTime m_tStart;     // position within the pattern; 0: taken from the tick the event is stored at
    MixMusicTime m_tLength;    // 0: taken from the length in ticks
    bool m_bGenerated = false; // produced by the arpeggiator
};

static_assert(std::is_trivially_copyable_v<PatternEvent>);
