#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <array>
#include <cstdint>

// One scene: the pattern slot (0..3, -1 for none) each group plays, and the scene's id.
struct SceneItem
{
    // Process-wide id counter; every default construction takes the current value, then it grows. Ids
    // only grow and are never reused. Main thread only.
    static inline std::int32_t m_nextSceneID = 0;
    static std::int32_t NextSceneID() noexcept { return m_nextSceneID++; }

    // A new scene plays pattern 0 in every group and has a fresh id.
    SceneItem() noexcept : m_nSceneID(NextSceneID()) {}
    // Copies keep the id.
    SceneItem(const SceneItem&) noexcept = default;
    SceneItem& operator=(const SceneItem&) noexcept = default;
    bool operator==(const SceneItem&) const = default;

    std::array<std::int32_t, engine::kGroupCount> m_aPatterns{}; // per group
    std::int32_t m_nSceneID = 0;
};

// The song: up to 32 scenes in order. Positions 0..count-1 are in use; the other slots are spare and are
// never found by a lookup. Main thread only.
class SceneList
{
public:
    // Count 0 and every slot zeroed (id 0, patterns 0).
    SceneList() noexcept;

    // Unless 32 scenes exist, appends the item's pattern indexes under a fresh id.
    bool AddSceneAtEnd(const SceneItem& item);
    // Removes the scene with that id, moving the later scenes down.
    void RemoveScene(int id);
    bool GetScene(int id, SceneItem& item) const;
    // Overwrites the pattern indexes of the scene with the item's id.
    void SetScene(const SceneItem& item);
    // -1 for a position not in use.
    int GetSceneIDForPos(int pos) const;
    int GetPosForSceneID(int id) const;
    // Swaps the two scenes (patterns and ids).
    bool ReorderScene(int idA, int idB);
    bool DuplicateSceneAtEnd(int id);
    // Inserts a copy with a fresh id directly after the scene.
    bool DuplicateSceneInPlace(int id);
    int GetLastItemSceneID() const;

    int GetNumberOfScenes() const { return m_nCount; }
    // Read access to a scene in use without building a SceneItem (which would draw an id); nullptr if
    // none has that id.
    const SceneItem* FindScene(int id) const;
    bool GetSceneForPos(int pos, SceneItem& item) const;
    void Clear() { *this = SceneList(); }

    bool operator==(const SceneList&) const = default;

private:
    std::array<SceneItem, engine::kMaxScenes> m_aScenes;
    std::int32_t m_nCount = 0;
};
