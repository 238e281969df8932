#include "Common/AudioEngine/PatternClasses/PatternData.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <algorithm>
#include <limits>

namespace {

// Largest multiple of p (p > 0) not above c.
std::int64_t floorToMultiple(std::int64_t c, std::int64_t p)
{
    std::int64_t q = c / p;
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
    m_events.clear();
    m_nLength = 0;
}

bool PatternData::AddEvent(int tick, const PatternEvent& event)
{
    if (!engine::isValidChannel(event.m_nChannel) || !engine::isValidNote(event.m_nNote)) return false;
    m_events.emplace(tick, event); // multimap places it after equal keys
    return true;
}

void PatternData::EraseEvent(int id)
{
    const auto uid = static_cast<std::uint32_t>(id);
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (it->second.m_uId == uid) {
            m_events.erase(it);
            return;
        }
    }
}

bool PatternData::GetEventForIndex(int index, int* tick, PatternEvent& event) const
{
    if (index < 0 || index >= GetEventCount()) return false;
    auto it = std::next(m_events.begin(), index);
    if (tick) *tick = it->first;
    event = it->second;
    return true;
}

void PatternData::SetLength(int bars)
{
    if (bars < 0) {
        SetLengthFromData();
        return;
    }
    const std::int64_t endTick = static_cast<std::int64_t>(bars) * engine::kTicksPerBar;
    for (auto it = m_events.begin(); it != m_events.end();) {
        if (it->first / engine::kTicksPerBar >= bars) {
            it = m_events.erase(it);
            continue;
        }
        PatternEvent& e = it->second;
        const std::int64_t endBar =
            (static_cast<std::int64_t>(it->first) + e.m_nLengthTicks) / engine::kTicksPerBar;
        if (endBar > bars) {
            e.m_nLengthTicks = static_cast<std::int32_t>(endTick - it->first);
            e.m_tLength = engine::barsToMusicTime(bars) - StartOf(it->first, e);
        }
        ++it;
    }
    m_nLength = bars;
}

void PatternData::SetLengthFromData()
{
    const bool anyFromZero =
        std::any_of(m_events.begin(), m_events.end(), [](const auto& kv) { return kv.first >= 0; });
    if (!anyFromZero) {
        ClearMap();
        return;
    }
    // 64-bit end bars and doubling capped at the maximum: a corrupt tick or length near the 32-bit limit
    // can neither overflow nor keep the loop doubling.
    std::int64_t bars = 1;
    for (const auto& [tick, e] : m_events) {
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
    std::vector<std::pair<std::int32_t, PatternEvent>> copies;
    copies.reserve(m_events.size());
    for (const auto& [tick, e] : m_events) {
        const std::int64_t newTick = tickShift + tick;
        if (newTick > std::numeric_limits<std::int32_t>::max()) continue; // cannot be stored
        PatternEvent copy = e;
        copy.m_uId = PatternEvent::NextId();
        copy.m_tStart = timeShift + StartOf(tick, e);
        copies.emplace_back(static_cast<std::int32_t>(newTick), copy);
    }
    for (const auto& [tick, e] : copies) m_events.emplace(tick, e);
}

bool PatternData::GetEventsInRange(MixMusicTime from, MixMusicTime to,
                                   std::vector<PatternEvent>& events) const
{
    if (m_nLength < 1) return false;
    const std::int64_t period = engine::barsToMusicTime(m_nLength);
    std::int64_t c = from;
    while (c < to.Get()) {
        const std::int64_t passStart = floorToMultiple(c, period);
        const std::int64_t e = std::min<std::int64_t>(to, passStart + period);
        // Signed remainder: a piece before time 0 has a negative offset and finds nothing.
        const std::int64_t offset = c % period;
        const std::int64_t span = e - c;
        for (const auto& [tick, ev] : m_events) {
            const std::int64_t s = StartOf(tick, ev);
            if (s < offset || s >= offset + span) continue;
            PatternEvent copy = ev;
            copy.m_tStart = passStart + s;
            const std::int64_t tickLengthTime = engine::tickToMusicTime(ev.m_nLengthTicks);
            if (copy.m_tLength == 0) copy.m_tLength = tickLengthTime;
            if (s + tickLengthTime > period) {
                copy.m_tLength = period - s;
                copy.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(period - s));
            }
            events.push_back(copy);
        }
        c = e;
    }
    return !events.empty();
}
