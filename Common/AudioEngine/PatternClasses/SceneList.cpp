/*
 * Keeps the scenes in song order in the first m_nCount slots of a fixed array. Callers mostly name
 * a scene by id, which GetPosForSceneID turns into a slot by a linear scan; positions shift as
 * scenes are removed, swapped or inserted, while ids stay with their scenes.
 */
#include "Common/AudioEngine/PatternClasses/SceneList.h"

#include <utility>

SceneList::SceneList() noexcept
{
    // The 32 slots drew (and now discard) ids when they were built.
    for (SceneItem& s : m_aScenes) {
        s.m_aPatterns = {};
        s.m_nSceneID = 0;
    }
}

bool SceneList::AddSceneAtEnd(const SceneItem& item)
{
    if (m_nCount >= engine::kMaxScenes) return false;
    SceneItem& slot = m_aScenes[static_cast<std::size_t>(m_nCount)];
    slot.m_aPatterns = item.m_aPatterns;
    // The item's own id is ignored, so adding the same item twice gives two separate scenes.
    slot.m_nSceneID = SceneItem::NextSceneID();
    ++m_nCount;
    return true;
}

int SceneList::GetPosForSceneID(int id) const
{
    // Stopping at m_nCount keeps stale ids in the spare slots from matching.
    for (int pos = 0; pos < m_nCount; ++pos)
        if (m_aScenes[static_cast<std::size_t>(pos)].m_nSceneID == id) return pos;
    return -1;
}

void SceneList::RemoveScene(int id)
{
    const int pos = GetPosForSceneID(id);
    if (pos < 0) return;
    // Closes the gap: with 4 scenes and pos 1, slots 2 and 3 move to 1 and 2. Slot 3 keeps its old
    // content but falls outside the count.
    for (int i = pos; i + 1 < m_nCount; ++i)
        m_aScenes[static_cast<std::size_t>(i)] = m_aScenes[static_cast<std::size_t>(i + 1)];
    --m_nCount;
}

const SceneItem* SceneList::FindScene(int id) const
{
    const int pos = GetPosForSceneID(id);
    // Points into the array, so after a removal, swap or insertion it may show a different scene.
    return pos < 0 ? nullptr : &m_aScenes[static_cast<std::size_t>(pos)];
}

bool SceneList::GetScene(int id, SceneItem& item) const
{
    const int pos = GetPosForSceneID(id);
    if (pos < 0) return false;
    item = m_aScenes[static_cast<std::size_t>(pos)];
    return true;
}

void SceneList::SetScene(const SceneItem& item)
{
    const int pos = GetPosForSceneID(item.m_nSceneID);
    if (pos >= 0) m_aScenes[static_cast<std::size_t>(pos)].m_aPatterns = item.m_aPatterns;
}

int SceneList::GetSceneIDForPos(int pos) const
{
    if (pos < 0 || pos >= engine::kMaxScenes || pos >= m_nCount) return -1;
    return m_aScenes[static_cast<std::size_t>(pos)].m_nSceneID;
}

bool SceneList::ReorderScene(int idA, int idB)
{
    const int a = GetPosForSceneID(idA);
    const int b = GetPosForSceneID(idB);
    if (a < 0 || b < 0) return false;
    // Whole items trade places, ids included; the scenes between them stay put.
    std::swap(m_aScenes[static_cast<std::size_t>(a)], m_aScenes[static_cast<std::size_t>(b)]);
    return true;
}

bool SceneList::DuplicateSceneAtEnd(int id)
{
    const int pos = GetPosForSceneID(id);
    if (pos < 0 || m_nCount >= engine::kMaxScenes) return false;
    return AddSceneAtEnd(m_aScenes[static_cast<std::size_t>(pos)]);
}

bool SceneList::DuplicateSceneInPlace(int id)
{
    const int pos = GetPosForSceneID(id);
    if (pos < 0 || m_nCount >= engine::kMaxScenes) return false;
    // Runs from the end so no scene is overwritten before it is moved: with 4 scenes and pos 1,
    // slot 3 goes to 4, then 2 to 3, freeing slot 2.
    for (int i = m_nCount; i > pos + 1; --i)
        m_aScenes[static_cast<std::size_t>(i)] = m_aScenes[static_cast<std::size_t>(i - 1)];
    SceneItem& slot = m_aScenes[static_cast<std::size_t>(pos + 1)];
    slot.m_aPatterns = m_aScenes[static_cast<std::size_t>(pos)].m_aPatterns;
    // The slot may still hold the id of the scene just moved up, so it needs a new one to stay
    // unique.
    slot.m_nSceneID = SceneItem::NextSceneID();
    ++m_nCount;
    return true;
}

int SceneList::GetLastItemSceneID() const
{
    if (m_nCount < 1 || m_nCount > engine::kMaxScenes) return -1;
    return m_aScenes[static_cast<std::size_t>(m_nCount - 1)].m_nSceneID;
}

bool SceneList::GetSceneForPos(int pos, SceneItem& item) const
{
    if (pos < 0 || pos >= m_nCount) return false;
    item = m_aScenes[static_cast<std::size_t>(pos)];
    return true;
}
