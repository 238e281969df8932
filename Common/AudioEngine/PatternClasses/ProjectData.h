#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/GroupData.h"
#include "Common/AudioEngine/PatternClasses/SceneList.h"
#include "Common/AudioEngine/PatternClasses/SelectedRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SharedMemoryTally;

// The song: the scene list, four groups, the tempo and the selected scene. Owns everything by value;
// copies are deep, except that a copy's groups have empty zone lists (see GroupData). Every operation
// that names a group or pattern checks it: out of range, a setter does nothing and a getter returns its
// neutral value. Main thread only.
class ProjectData
{
public:
    ProjectData();
    ProjectData(const ProjectData& other);
    explicit ProjectData(const ProjectData* other);
    ProjectData& operator=(const ProjectData& other);

    // Scenes and tempo.
    SceneList& GetSceneList() { return m_sceneList; }
    const SceneList& GetSceneList() const { return m_sceneList; }
    float GetBpm() const { return m_fBpm; }
    void SetBpm(float bpm) { m_fBpm = bpm; }
    SelectedScene GetSelectedScene() const { return m_selectedScene; }
    void SetSelectedScene(SelectedScene scene) { m_selectedScene = scene; }

    // Read access to a group without a copy; nullptr outside 0..3.
    const GroupData* FindGroup(int group) const;

    // Patterns.
    void SetPattern(const SelectedPattern& pattern, const PatternData& data);
    bool GetPattern(const SelectedPattern& pattern, PatternData& data) const;
    int GetNumberOfPatterns(int group) const;
    bool AddEventToPattern(const SelectedPattern& pattern, int tick, const PatternEvent& event);
    void EraseEventFromPattern(const SelectedPattern& pattern, int id);
    void ClearPattern(const SelectedPattern& pattern);
    void DoublePattern(const SelectedPattern& pattern);
    void SetPatternLength(const SelectedPattern& pattern, int bars);
    int GetPatternLength(const SelectedPattern& pattern) const;
    bool IsGroupPatternEmpty(const SelectedPattern& pattern) const;
    bool DoesGroupPatternExist(const SelectedPattern& pattern) const;
    bool GetPatternEvents(const SelectedPattern& pattern, std::vector<PatternEvent>& events) const;
    // Copies the slot the first names onto the slot the second names, both within the second's group.
    void DuplicateGroupPattern(const SelectedPattern& from, const SelectedPattern& to);
    // Clearing the flag also clears the pattern and unassigns it from every scene in use.
    void SetGroupPatternExists(const SelectedPattern& pattern, bool exists);
    // Id of the first event starting within one unit of the tick with the same channel, note and
    // velocity as the given event; -1 if none.
    int GetPatternEventID(const SelectedPattern& pattern, int tick, const PatternEvent& event) const;

    // Events of a playing scene in [from, to), absolute; `excluded` names a pattern to leave out.
    bool GetEventsInRange(const SeqSelectedScene& scene, MixMusicTime from, MixMusicTime to,
                          std::vector<PatternEvent>& events) const;
    bool GetEventsInRange(const SeqSelectedScene& scene, const SelectedPattern& excluded, MixMusicTime from,
                          MixMusicTime to, std::vector<PatternEvent>& events) const;

    // Scene lengths: a scene lasts as long as its longest pattern, at least one bar.
    int GetBarLengthForSceneID(int id) const;
    MixMusicTime GetLengthForSceneID(int id) const;
    MixMusicTime GetSceneMusicLength(const SelectedScene& scene) const;
    MixMusicTime GetProjectMusicLength() const;
    // (group, the scene's pattern for it); (-1, -1) when the scene or group does not exist.
    SelectedPattern GetSelectedPattern(const SelectedScene& scene, const SelectedGroup& group) const;

    // Group properties.
    void SetGroupMode(int group, eGroupDataMode mode);
    eGroupDataMode GetGroupMode(int group) const;
    void SetGroupColor(int group, std::int32_t color);
    std::int32_t GetGroupColor(int group) const;
    void SetPadColor(int group, int pad, std::int32_t color);
    std::int32_t GetPadColor(int group, int pad) const;
    void SetGroupPatchDirty(int group, GroupDirtyLevel level);
    GroupDirtyLevel GetGroupPatchDirty(int group) const;
    // Zones read from outside are range-checked: a zone with a note above 127 or a stream id above 511
    // is left out and the call answers false.
    bool SetGroupZones(int group, const std::vector<GroupStreamZone>& zones);
    void GetGroupZones(int group, std::vector<GroupStreamZone>& zones) const;

    // One pass of each of the group's four patterns, slot 0 first.
    bool GetAllEventsForGroup(int group, std::vector<PatternEvent>& events) const;
    // Clears pattern 0 and marks patterns 1 to 3 not valid.
    void ResetPatternsForGroup(int group);
    // 16 flags: pads used (pads mode), pitch classes used (keys mode) or flag 0 (audio track).
    void GetUsedNotesInPattern(const SelectedPattern& pattern, std::vector<bool>& flags) const;
    // 16 flags, one per sixteenth of the bar, for the pad's notes.
    void GetPadStepStatesForPatternAndBar(int pad, int bar, const SelectedPattern& pattern,
                                          std::vector<bool>& flags) const;
    // Erases the channel's notes owned by the step (from half a sixteenth before it) and lists their ids.
    void RemoveEventsAtStep(int channel, int step, int bar, const SelectedPattern& pattern,
                            std::vector<int>& ids);
    void EraseAllEventsOnChannel(const SelectedPattern& pattern, int channel);
    bool AreTherePatternEventsOnChannel(const SelectedPattern& pattern, int channel) const;

    // Events in all valid patterns times the size of one event record, in bytes.
    std::int64_t GetMemSizeForAllPatterns() const;
    // Adds the memory this song really holds to the tally: the object itself, and the notes of every
    // pattern, counting blocks shared with other copies (undo snapshots) only once.
    void TallyMemory(SharedMemoryTally& tally) const;
    // Appends the file path of every zone of every audio-track group, group 0 first.
    void GetStreamAudioFileNames(std::vector<std::string>& names) const;

    bool operator==(const ProjectData&) const = default;

private:
    GroupData* group(int g);
    const GroupData* group(int g) const { return FindGroup(g); }
    const PatternData* pattern(const SelectedPattern& p) const;
    void copyFrom(const ProjectData& other);

    SceneList m_sceneList;
    std::array<GroupData, engine::kGroupCount> m_aGroups;
    float m_fBpm = 120.0f;
    SelectedScene m_selectedScene;
};
