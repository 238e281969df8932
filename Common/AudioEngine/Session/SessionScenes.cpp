/*
 * Answers the timeline's questions about scenes and carries out its swaps, duplications and
 * removals. Scenes are named by id, while neighbours are found by position, so the code converts
 * between the two through the scene list. An edit first writes the new list back, then refreshes
 * the selected pattern and the on-deck scene, because those refreshes work from the project's
 * list. Duplicating and removing also end a running recording beforehand, and post a notification
 * and capture an undo point afterwards.
 */
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"

#include <algorithm>

using sessionpost::post;

// Scene queries and scene-list edits on behalf of the scene timeline. Every edit works on a copy of the
// list and writes it back whole, so a refused edit leaves the song untouched.

int SessionMgr::GetNumActiveScenes() const
{
    return m_pProjectData->GetSceneList().GetNumberOfScenes();
}

int SessionMgr::GetSceneIDForPos(int pos) const
{
    return m_pProjectData->GetSceneList().GetSceneIDForPos(pos);
}

int SessionMgr::GetPosForSceneID(int id) const
{
    return m_pProjectData->GetSceneList().GetPosForSceneID(id);
}

int SessionMgr::GetBarLengthForSceneID(int id) const
{
    return m_pProjectData->GetBarLengthForSceneID(id);
}

// An unknown id leaves the caller's array as it was, so fill it beforehand if that case can occur.
void SessionMgr::GetPatternIndexesForSceneID(int id,
                                             std::array<std::int32_t, engine::kGroupCount>& indexes) const
{
    if (const SceneItem* scene = m_pProjectData->GetSceneList().FindScene(id)) indexes = scene->m_aPatterns;
}

// Tells how many times each group's pattern fits into the scene's longest one. Lengths of 4, 3 and
// no pattern give 1.0, about 1.33 and 0. An unknown id leaves the array untouched.
void SessionMgr::GetLoopCountsForSceneID(int id, std::array<float, engine::kGroupCount>& counts) const
{
    const SceneItem* scene = m_pProjectData->GetSceneList().FindScene(id);
    if (scene == nullptr) return;
    std::array<int, engine::kGroupCount> lengths{};
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const int slot = scene->m_aPatterns[static_cast<std::size_t>(g)];
        if (slot == -1) continue;
        // At least 1, because 0 marks a group without a pattern below and would otherwise be a
        // divisor.
        lengths[static_cast<std::size_t>(g)] =
            std::max(1, m_pProjectData->GetPatternLength(SelectedPattern(g, slot)));
    }
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    for (std::size_t g = 0; g < lengths.size(); ++g)
        counts[g] = lengths[g] == 0
                        ? 0.0f
                        : static_cast<float>(static_cast<double>(longest) / static_cast<double>(lengths[g]));
}

// A result of 0.0 can also mean that the sequencer had no position for this scene. The division is
// done in doubles to keep fractions of a beat.
double SessionMgr::GetBeatPlaybackPosForSceneID(int id) const
{
    MixMusicTime position;
    if (!m_pSequencer->GetScenePlaybackPos(position, id)) return 0.0;
    return static_cast<double>(position) / static_cast<double>(engine::kMusicTimePerBeat);
}

int SessionMgr::GetBeatCountForSelectedScene() const
{
    // Counts four beats to every bar.
    return GetBarLengthForSceneID(GetCurrentSceneID()) * 4;
}

int SessionMgr::GetVisualBarLengthForSelectedScene() const
{
    if (IsRecording() && IsRecordingToEmptyTrack()) return m_iVisualBarLength;
    return GetBarLengthForSceneID(GetCurrentSceneID());
}

bool SessionMgr::SwapScene(int idA, int idB)
{
    SceneList scenes = m_pProjectData->GetSceneList();
    const bool swapped = scenes.ReorderScene(idA, idB);
    m_pProjectData->GetSceneList() = scenes;
    RefreshSelectedPattern();
    RefreshOnDeckScene(false);
    return swapped;
}

void SessionMgr::SwapSceneFinished()
{
    // One history entry per drag, not one per swap on the way.
    CaptureUndoPoint("Moved Scene", -1);
}

bool SessionMgr::DuplicateSceneAtEnd(int id)
{
    // Forgets the copy noted by an earlier in-place duplication, even if this request is then
    // refused.
    m_iDuplicatedScene = -1;
    StopRecording(false);
    ClearUserOnDeckScene();
    SceneList scenes = m_pProjectData->GetSceneList();
    if (!scenes.DuplicateSceneAtEnd(id)) return false;
    m_pProjectData->GetSceneList() = scenes;
    RefreshSelectedPattern();
    SetSelectedScene(SelectedScene(scenes.GetLastItemSceneID()), true);
    RefreshOnDeckScene(false);
    post(sessionnote::kSceneAddedEnd);
    CaptureUndoPoint("Added Scene", -1);
    return true;
}

bool SessionMgr::DuplicateSceneInPlace(int id)
{
    StopRecording(false);
    SceneList scenes = m_pProjectData->GetSceneList();
    if (!scenes.DuplicateSceneInPlace(id)) return false;
    m_pProjectData->GetSceneList() = scenes;
    RefreshSelectedPattern();
    // The copy sits directly behind its source: a source at position 2 has its copy at position 3.
    m_iDuplicatedScene = scenes.GetSceneIDForPos(scenes.GetPosForSceneID(id) + 1);
    RefreshOnDeckSceneForDuplicate();
    post(sessionnote::kSceneAddedInPlace);
    CaptureUndoPoint("Duplicated Scene", -1);
    return true;
}

void SessionMgr::RefreshOnDeckSceneForDuplicate()
{
    // A scene the user has put on deck takes precedence, and outside scene-list playback nothing
    // follows by position.
    if (GetPlayMode() != SeqPlayModeSceneList || m_iUserOnDeckScene != -1) return;
    const SceneList& scenes = m_pProjectData->GetSceneList();
    int next = scenes.GetPosForSceneID(GetCurrentSceneID()) + 1;
    // The list wraps: with four scenes and the current one at position 3, position 0 is next.
    if (next >= scenes.GetNumberOfScenes()) next = 0;
    m_iOnDeckScene = scenes.GetSceneIDForPos(next);
    m_pSequencer->setNextBarScene(-1);
    m_pSequencer->setOnDeckScene(m_iOnDeckScene);
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, m_pSequencer->GetCurrMusicTime(), false);
}

bool SessionMgr::RemoveScene(int id)
{
    // This is a reference to the live list, so positions and the successor must be read before the
    // shortened copy is written back.
    const SceneList& list = m_pProjectData->GetSceneList();
    // An unknown id is refused before anything changes: no recording is ended, no history entry made.
    if (list.GetNumberOfScenes() < 2 || list.FindScene(id) == nullptr) return false;
    StopRecording(false);

    const int current = GetCurrentSceneID();
    const bool removingCurrent = id == current;
    const bool looping = GetPlayMode() == SeqPlayModeLoop;
    int successor = -1;
    bool refreshOnDeck = true;
    bool dropUserScene = false;
    // The successor is kept as an id, since positions shift on removal. Removing position 2 of
    // four scenes picks position 3 in loop mode and position 1 otherwise; in loop mode the last
    // scene wraps to the first.
    if (removingCurrent) {
        const int pos = list.GetPosForSceneID(id);
        int next = 0;
        if (!looping)
            next = std::max(0, pos - 1);
        else
            next = pos + 1 < list.GetNumberOfScenes() ? pos + 1 : 0;
        // Removing the first scene outside loop mode names the removed scene itself; the check for a
        // vanished current scene below then selects the first scene.
        successor = list.GetSceneIDForPos(next);
        refreshOnDeck = !looping;
    } else {
        dropUserScene = id == m_iUserOnDeckScene;
    }
    // Read before the removal, because setNextBarScene(-1) below may clear the waiting scene.
    const bool hadNextScene = m_pSequencer->GetNextScene().m_nSceneID != -1;

    SceneList scenes = list;
    scenes.RemoveScene(id);
    m_pProjectData->GetSceneList() = scenes;
    RefreshSelectedPattern();
    if (removingCurrent) {
        SetSelectedScene(SelectedScene(successor), true);
        m_pSequencer->setNextBarScene(-1);
    }
    if (refreshOnDeck) RefreshOnDeckScene(dropUserScene);
    m_pSequencer->refreshPatternsForSceneSwitch(*m_pProjectData, m_pSequencer->GetCurrMusicTime(),
                                                !hadNextScene || removingCurrent);
    CaptureUndoPoint("Deleted Scene", -1);
    // Looks the current scene up again after the edit and falls back to the first one if it is
    // gone.
    if (m_pProjectData->GetSceneList().FindScene(GetCurrentSceneID()) == nullptr &&
        m_pProjectData->GetSceneList().GetNumberOfScenes() > 0)
        SetSelectedScene(SelectedScene(m_pProjectData->GetSceneList().GetSceneIDForPos(0)), true);
    post(sessionnote::kSceneSelectedChanged);
    return true;
}
