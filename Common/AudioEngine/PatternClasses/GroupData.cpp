/*
 * Holds the state of one group and guards its four pattern slots: each slot method checks the
 * index, then hands the work to the PatternData in that slot. A bad index turns an edit into no
 * action and a query into false, null, 0 or empty. Both ways of copying go through copyFrom, which
 * shares the notes with the source and leaves the zones behind.
 */
#include "Common/AudioEngine/PatternClasses/GroupData.h"

#include <algorithm>

GroupData::GroupData()
{
    // The array has no initialiser of its own, so without this fill the pad colours would be
    // indeterminate.
    m_aPadColors.fill(-1);
}

GroupData::GroupData(const GroupData& other)
{
    copyFrom(other);
}

GroupData& GroupData::operator=(const GroupData& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

void GroupData::copyFrom(const GroupData& other)
{
    m_eMode = other.m_eMode;
    m_nColor = other.m_nColor;
    m_eDirty = other.m_eDirty;
    m_aPatterns = other.m_aPatterns;
    m_aPadColors = other.m_aPadColors;
    // Assignment can hit a group that already has zones, so the list is emptied here and not
    // merely left uncopied.
    m_zones.clear();
    const bool anyValid =
        std::any_of(m_aPatterns.begin(), m_aPatterns.end(), [](const PatternData& p) { return p.IsValid(); });
    // Slot 0 becomes valid with whatever notes it has, so a copy can differ from its source in
    // this flag.
    if (!anyValid) m_aPatterns[0].SetValid(true);
}

void GroupData::SetPatternValid(int slot, bool valid)
{
    if (isSlot(slot)) m_aPatterns[static_cast<std::size_t>(slot)].SetValid(valid);
}

bool GroupData::IsPatternValid(int slot) const
{
    return isSlot(slot) && m_aPatterns[static_cast<std::size_t>(slot)].IsValid();
}

void GroupData::SetPattern(int slot, const PatternData& pattern)
{
    if (isSlot(slot)) m_aPatterns[static_cast<std::size_t>(slot)] = pattern;
}

bool GroupData::GetPattern(int slot, PatternData& pattern) const
{
    if (!isSlot(slot)) return false;
    pattern = m_aPatterns[static_cast<std::size_t>(slot)];
    return true;
}

const PatternData* GroupData::FindPattern(int slot) const
{
    return isSlot(slot) ? &m_aPatterns[static_cast<std::size_t>(slot)] : nullptr;
}

void GroupData::DuplicatePattern(int fromSlot, int toSlot)
{
    // A slot copied onto itself stays as it is; clearing it first would lose its notes.
    if (!isSlot(fromSlot) || !isSlot(toSlot) || fromSlot == toSlot) return;
    m_aPatterns[static_cast<std::size_t>(toSlot)].ClearMap();
    m_aPatterns[static_cast<std::size_t>(toSlot)] = m_aPatterns[static_cast<std::size_t>(fromSlot)];
}

bool GroupData::AddEventToPattern(int slot, int tick, const PatternEvent& event)
{
    return isSlot(slot) && m_aPatterns[static_cast<std::size_t>(slot)].AddEvent(tick, event);
}

void GroupData::EraseEventFromPattern(int slot, int id)
{
    if (isSlot(slot)) m_aPatterns[static_cast<std::size_t>(slot)].EraseEvent(id);
}

void GroupData::SetPatternLength(int slot, int bars)
{
    if (isSlot(slot)) m_aPatterns[static_cast<std::size_t>(slot)].SetLength(bars);
}

void GroupData::ClearPattern(int slot)
{
    if (isSlot(slot)) m_aPatterns[static_cast<std::size_t>(slot)].ClearMap();
}

void GroupData::DoublePattern(int slot)
{
    if (!isSlot(slot)) return;
    PatternData& p = m_aPatterns[static_cast<std::size_t>(slot)];
    const int old = p.getLength();
    // A pattern without a length has no pass to repeat: doubling would stack every note onto itself and
    // the new length of 0 would then drop them all.
    if (old < 1) return;
    // DoubleMap shifts by the length still stored, so it must run before SetLength: a 2-bar
    // pattern gets its copies 2 bars later and then becomes 4 bars long.
    p.DoubleMap();
    p.SetLength(old * 2);
}

int GroupData::GetPatternLength(int slot) const
{
    return isSlot(slot) ? m_aPatterns[static_cast<std::size_t>(slot)].getLength() : 0;
}

bool GroupData::IsPatternEmpty(int slot) const
{
    return !isSlot(slot) || m_aPatterns[static_cast<std::size_t>(slot)].IsEmpty();
}

bool GroupData::GetEventsInRange(int slot, MixMusicTime from, MixMusicTime to,
                                 std::vector<PatternEvent>& events) const
{
    return isSlot(slot) && m_aPatterns[static_cast<std::size_t>(slot)].GetEventsInRange(from, to, events);
}

bool GroupData::GetPatternEvents(int slot, std::vector<PatternEvent>& events) const
{
    if (!isSlot(slot)) return false;
    const PatternData& p = m_aPatterns[static_cast<std::size_t>(slot)];
    // The range is exactly one pass, so no event is repeated; a length of 0 gives false and adds
    // nothing.
    return p.GetEventsInRange(0, engine::barsToMusicTime(p.getLength()), events);
}

void GroupData::SetPadColor(int pad, std::int32_t color)
{
    if (pad < 0 || pad >= engine::kPadsPerGroup) return;
    // With group colour 4, a pad set to 4 stores -1 and reads 6 once the group turns 6; a pad set
    // to 5 stays 5.
    m_aPadColors[static_cast<std::size_t>(pad)] = (color == m_nColor) ? -1 : color;
}

std::int32_t GroupData::GetPadColor(int pad) const
{
    if (pad < 0 || pad >= engine::kPadsPerGroup) return -1;
    const std::int32_t c = m_aPadColors[static_cast<std::size_t>(pad)];
    return c == -1 ? m_nColor : c;
}

// Relies on the enum values rising with severity: after level 2, a level 1 is ignored until level
// 0 resets it.
void GroupData::SetDirtyPatch(GroupDirtyLevel level)
{
    if (level == GroupDirtyLevelNone)
        m_eDirty = GroupDirtyLevelNone;
    else if (level > m_eDirty)
        m_eDirty = level;
}
