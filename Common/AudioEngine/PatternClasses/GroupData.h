#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/PatternClasses/GroupStreamZone.h"
#include "Common/AudioEngine/PatternClasses/PatternData.h"

#include <array>
#include <cstdint>
#include <vector>

// How a group is played.
enum eGroupDataMode : std::int32_t {
    eGroupDataModePads = 0,
    eGroupDataModeKeys = 1,
    eGroupDataModeRecorder = 2, // audio track
};

// How far a group's sound differs from what was loaded or saved.
enum GroupDirtyLevel : std::int32_t {
    GroupDirtyLevelNone = 0,
    GroupDirtyLevelSampleSettings = 1, // sample settings edited
    GroupDirtyLevelNewSound = 2,       // a new sound loaded or recorded
};

// One group: four pattern slots, the play mode, the recorded-audio zones and the colours. Colours are
// DVColorHueEnum indexes; a pad colour of -1 follows the group colour. Copying (construction or
// assignment) leaves the zone list empty, because the live zones belong to the sequencer's zone players,
// and makes sure at least pattern 0 is valid. Main thread only.
class GroupData
{
public:
    GroupData();
    GroupData(const GroupData& other);
    GroupData& operator=(const GroupData& other);

    static constexpr int GetNumberOfPatterns() { return engine::kPatternsPerGroup; }

    void SetPatternValid(int slot, bool valid);
    bool IsPatternValid(int slot) const;
    void SetPattern(int slot, const PatternData& pattern);
    bool GetPattern(int slot, PatternData& pattern) const;
    // Read access without a copy; nullptr for a slot outside 0..3.
    const PatternData* FindPattern(int slot) const;
    // Clears the second slot, then copies the first into it (events, length and valid flag); a slot copied
    // onto itself is left unchanged.
    void DuplicatePattern(int fromSlot, int toSlot);
    bool AddEventToPattern(int slot, int tick, const PatternEvent& event);
    void EraseEventFromPattern(int slot, int id);
    void SetPatternLength(int slot, int bars);
    void ClearPattern(int slot);
    // Doubles the events, then sets the length to twice the old length; a pattern of length 0 is left
    // alone.
    void DoublePattern(int slot);
    int GetPatternLength(int slot) const;
    bool IsPatternEmpty(int slot) const;
    bool GetEventsInRange(int slot, MixMusicTime from, MixMusicTime to,
                          std::vector<PatternEvent>& events) const;
    // The events of one pass, 0 to length x 16,384.
    bool GetPatternEvents(int slot, std::vector<PatternEvent>& events) const;

    void SetMode(eGroupDataMode mode) { m_eMode = mode; }
    eGroupDataMode GetMode() const { return m_eMode; }
    void SetZones(const std::vector<GroupStreamZone>& zones) { m_zones = zones; }
    const std::vector<GroupStreamZone>& GetZones() const { return m_zones; }

    void SetColor(std::int32_t color) { m_nColor = color; }
    std::int32_t GetColor() const { return m_nColor; }
    // A colour equal to the group colour is stored as -1, so the pad follows later group colour changes.
    void SetPadColor(int pad, std::int32_t color);
    std::int32_t GetPadColor(int pad) const;
    const std::array<std::int32_t, engine::kPadsPerGroup>& GetPadColors() const { return m_aPadColors; }

    GroupDirtyLevel HasDirtyPatch() const { return m_eDirty; }
    // 0 resets; another level only ever raises the stored one.
    void SetDirtyPatch(GroupDirtyLevel level);

    bool operator==(const GroupData&) const = default;

private:
    static bool isSlot(int slot) { return slot >= 0 && slot < engine::kPatternsPerGroup; }
    void copyFrom(const GroupData& other);

    std::array<PatternData, engine::kPatternsPerGroup> m_aPatterns;
    eGroupDataMode m_eMode = eGroupDataModePads;
    std::vector<GroupStreamZone> m_zones;
    std::int32_t m_nColor = 1;
    std::array<std::int32_t, engine::kPadsPerGroup> m_aPadColors;
    GroupDirtyLevel m_eDirty = GroupDirtyLevelNone;
};
