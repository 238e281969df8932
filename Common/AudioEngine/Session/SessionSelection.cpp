/*
 * Moves the user's selection between groups, pads, patterns and scenes, and recolours groups. A
 * scene stores one pattern index per group, so the selected pattern is derived:
 * RefreshSelectedPattern reads it from the current scene and hands it to the sequencer as the
 * pattern to record into. Changes of group, pattern, scene and colour stop a running recording
 * before they alter anything it depends on. Where the notes to be played change, the affected
 * groups are planned again from slightly ahead of the playhead, and notifications then tell
 * listeners about the new state.
 */
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Services/Analytics/Analytics.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

using sessionpost::post;

// The result points into m_previousPatterns, so it must not be held while an entry is added to
// that list. Null means the group has no entry yet.
SelectedPattern* SessionMgr::PreviousPatternFor(int group)
{
    auto it = std::find_if(m_previousPatterns.begin(), m_previousPatterns.end(),
                           [group](const SelectedPattern& p) { return p.m_nGroup == group; });
    return it == m_previousPatterns.end() ? nullptr : &*it;
}

void SessionMgr::SetSelectedGroup(int group)
{
    if (!engine::isValidGroup(group)) return;
    // StopRecording reads m_iSelectedGroup to find the group mode and to label the history entry,
    // so it has to run while the old group is still selected.
    StopRecording(false);
    m_iSelectedGroup = group;
    m_pSequencer->m_nSelectedGroup = group;
    ProjectInfo::get().setCurrentGroup(group);
    RefreshSelectedPattern();
}

void SessionMgr::SetSelectedPad(int group, int pad)
{
    GroupInfo* setup = ProjectInfo::get().getGroup(group);
    if (setup == nullptr || pad < 0 || pad >= GroupInfo::kPadCount) return;
    setup->setCurrentChannel(pad);
}

int SessionMgr::GetSelectedPad(int group) const
{
    const GroupInfo* setup = ProjectInfo::get().getGroup(group);
    return setup != nullptr ? setup->getCurrentChannel() : 0;
}

void SessionMgr::SetSelectedPattern(const SelectedPattern& pattern, bool captureUndo)
{
    // SelectNewPatternForRecording falls back on this list when it finds no free slot. A group's
    // first selection is entered as it is; after that the index selected until now is kept, unless
    // it is -1, which would leave nothing to return to.
    if (SelectedPattern* previous = PreviousPatternFor(pattern.m_nGroup)) {
        if (m_selectedPattern.m_nPattern >= 0) previous->m_nPattern = m_selectedPattern.m_nPattern;
    } else {
        m_previousPatterns.push_back(pattern);
    }
    // This must precede the assignment below: StopRecording takes the bar count and the analytics
    // data from m_selectedPattern, which still has to name the recorded pattern.
    StopRecording(false);
    m_selectedPattern = pattern;
    m_pSequencer->m_recordingPattern = pattern;

    SceneList& scenes = m_pProjectData->GetSceneList();
    SceneItem scene;
    if (!scenes.GetScene(GetCurrentSceneID(), scene)) return;
    const auto slot = static_cast<std::size_t>(pattern.m_nGroup);
    const int oldIndex = scene.m_aPatterns[slot];
    // Stays null unless the pattern is made here, and so also decides which history entry is
    // written further down.
    const char* created = nullptr;
    if (pattern.m_nPattern != -1 && !m_pProjectData->DoesGroupPatternExist(pattern)) {
        m_pProjectData->SetGroupPatternExists(pattern, true);
        // Choosing a pattern that doesn't exist yet makes it. If the scene had pattern 1 for this
        // group and 3 is chosen, 3 starts as a copy of 1; if the scene had -1, 3 starts cleared.
        if (oldIndex == -1) {
            m_pProjectData->ClearPattern(pattern);
            created = "Create Pattern";
        } else {
            m_pProjectData->DuplicateGroupPattern(SelectedPattern(pattern.m_nGroup, oldIndex), pattern);
            created = "Duplicate Pattern";
        }
    }
    scene.m_aPatterns[slot] = pattern.m_nPattern;
    // FindScene and GetScene differ here: this method edits its own SceneItem, so the new index
    // reaches the list through SetScene, and RefreshSelectedPattern must come after it to read
    // that index.
    scenes.SetScene(scene);
    RefreshSelectedPattern();
    if (oldIndex != pattern.m_nPattern) {
        if (captureUndo) {
            if (created != nullptr) {
                CaptureUndoPoint(created, pattern.m_nGroup);
                post(sessionnote::kSelectedPatternDuplicated);
            } else {
                CaptureUndoPoint("Change Selected Pattern", pattern.m_nGroup);
            }
        }
        ReplanGroup(pattern.m_nGroup, NowPlus(0.2f));
    }
    post(sessionnote::kSequencerPatternLengthDidChange);
    post(sessionnote::kSelectedPatternChanged);
}

// If the scene isn't found or the group is out of range, the group is still updated but the old
// pattern index stays.
void SessionMgr::RefreshSelectedPattern()
{
    m_selectedPattern.m_nGroup = m_iSelectedGroup;
    if (const SceneItem* scene = m_pProjectData->GetSceneList().FindScene(GetCurrentSceneID());
        scene != nullptr && engine::isValidGroup(m_iSelectedGroup))
        m_selectedPattern.m_nPattern = scene->m_aPatterns[static_cast<std::size_t>(m_iSelectedGroup)];
    m_pSequencer->m_recordingPattern = m_selectedPattern;
    post(sessionnote::kSelectedPatternChanged);
}

void SessionMgr::SetSelectedScene(const SelectedScene& scene, bool replan)
{
    const int oldId = GetCurrentSceneID();
    if (scene.m_nSceneID == oldId) return;
    StopRecording(false);
    const SceneList& scenes = m_pProjectData->GetSceneList();
    const SceneItem* oldScene = scenes.FindScene(oldId);
    const SceneItem* newScene = scenes.FindScene(scene.m_nSceneID);
    // Stays all false when either scene is missing, in which case nothing is replanned below.
    bool differs[engine::kGroupCount] = {};
    if (oldScene != nullptr && newScene != nullptr)
        for (std::size_t g = 0; g < engine::kGroupCount; ++g)
            differs[g] = oldScene->m_aPatterns[g] != newScene->m_aPatterns[g];
    RefreshSelectedPattern();
    m_pSequencer->setSelectedScene(scene.m_nSceneID,
                                   m_pProjectData->GetBarLengthForSceneID(scene.m_nSceneID));
    // Groups that use the same pattern in both scenes keep their planned notes. With a change in
    // groups 0 and 2 alone, two groups are replanned and the sequencer is then processed once for
    // both.
    if (replan) {
        bool any = false;
        for (int g = 0; g < engine::kGroupCount; ++g) {
            if (!differs[g]) continue;
            ReplanGroup(g, NowPlus(0.2f));
            any = true;
        }
        if (any) m_pSequencer->ProcessSequencer(*m_pProjectData, 0, false);
    }
    m_pProjectData->SetSelectedScene(scene);
    RefreshSelectedPattern();
    post(sessionnote::kSceneSelectedChanged);
}

void SessionMgr::SetGroupColor(int group, std::int32_t color, bool captureUndo)
{
    if (!engine::isValidGroup(group)) return;
    StopRecording(false);
    m_pProjectData->SetGroupColor(group, color);
    // The analytics checkpoint shares the undo condition, so a colour set without a history entry
    // isn't counted either.
    if (captureUndo) {
        CaptureUndoPoint("Change Group Color", group);
        Analytics::passCheckpoint(kALCOLORChangeGroup, kALCOLOR_HueIndex, Analytics::toString(color));
    }
    post(sessionnote::kTimelineRebuild);
    post(sessionnote::kGroupButtonColorChange);
}
