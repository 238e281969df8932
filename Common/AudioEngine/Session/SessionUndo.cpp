#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"

#include <array>

namespace {

void post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name);
}

} // namespace

std::string SessionMgr::GetFullUndoText(const std::string& text, int group) const
{
    static constexpr std::array<const char*, engine::kGroupCount> kSuffixes{" (Group A)", " (Group B)",
                                                                            " (Group C)", " (Group D)"};
    if (group < 0) return text;
    return group < engine::kGroupCount ? text + kSuffixes[static_cast<std::size_t>(group)] : text;
}

std::string SessionMgr::GetUndoText(std::size_t index) const
{
    return index < m_undoStack.size() ? m_undoStack[index]->text : std::string();
}

void SessionMgr::PushUndoPoint(const std::string& text, int group)
{
    auto entry = std::make_shared<UndoProject>();
    entry->project = std::make_shared<const ProjectData>(*m_pProjectData);
    entry->text = GetFullUndoText(text, group);
    m_undoStack.push_back(std::move(entry));
}

void SessionMgr::CaptureUndoPoint(const std::string& text, int group)
{
    const std::int64_t oldPos = m_undoPos;
    while (static_cast<std::int64_t>(m_undoStack.size()) > m_undoPos + 1) m_undoStack.pop_back();
    PushUndoPoint(text, group);
    if (m_undoStack.size() > kMaxUndoPoints) {
        m_undoStack.pop_front();
        if (m_iSavedUndoPos >= 0) --m_iSavedUndoPos;
    }
    // The saved entry lay on the redo branch just cut off (-1 stays -1).
    if (m_iSavedUndoPos >= 0 && m_iSavedUndoPos > oldPos) m_iSavedUndoPos = -1;
    m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    post("DVPatternHistoryPosDidChange");
}

void SessionMgr::OverwriteUndoPoint(const std::string& text, int group)
{
    if (!m_undoStack.empty()) m_undoStack.pop_back();
    PushUndoPoint(text, group);
    m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    post("DVPatternHistoryPosDidChange");
}

bool SessionMgr::Undo()
{
    if (m_undoPos <= 0) return false;
    if (IsRecording()) StopRecording(false);
    if (m_undoPos <= 0) return false;
    --m_undoPos;
    RefreshSessionForUndoChange();
    post("DVUndoPerformed");
    return true;
}

bool SessionMgr::Redo()
{
    if (m_undoPos + 1 >= static_cast<std::int64_t>(m_undoStack.size())) return false;
    if (IsRecording()) StopRecording(false);
    if (m_undoPos + 1 >= static_cast<std::int64_t>(m_undoStack.size())) return false;
    ++m_undoPos;
    RefreshSessionForUndoChange();
    post("DVRedoPerformed");
    return true;
}

void SessionMgr::SetCurrentUndoPos(std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(m_undoStack.size())) return;
    if (IsRecording()) StopRecording(false);
    m_undoPos = index;
    RefreshSessionForUndoChange();
    post("DVUndoPerformed");
}

void SessionMgr::RefreshSessionForUndoChange()
{
    const int scene = GetCurrentSceneID();
    if (m_undoStack.empty()) CaptureUndoPoint("Open Project", -1);
    if (m_undoPos < 0) m_undoPos = 0;
    if (m_undoPos >= static_cast<std::int64_t>(m_undoStack.size()))
        m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    *m_pProjectData = *m_undoStack[static_cast<std::size_t>(m_undoPos)]->project;

    m_selectedPattern =
        m_pProjectData->GetSelectedPattern(SelectedScene(scene), SelectedGroup(m_iSelectedGroup));
    m_pSequencer->m_recordingPattern = m_selectedPattern;
    // A tempo change that stops a recording must not be undone by that stop; a connected Link session
    // keeps its own tempo.
    if (!m_bSettingBpm && !m_bLinkConnected) m_audioControl.SetBPM(m_pProjectData->GetBpm(), false);
    if (m_pProjectData->GetSceneList().FindScene(scene) == nullptr) {
        const int first = m_pProjectData->GetSceneList().GetNumberOfScenes() > 0
                              ? m_pProjectData->GetSceneList().GetSceneIDForPos(0)
                              : -1;
        if (first != -1) SetSelectedScene(SelectedScene(first), true);
    }
    if (GetPlayMode() != SeqPlayModeLoop) RefreshOnDeckScene(false);
    RefreshSequencerPlayback();
    StuffMidiBuffers(kMIDIBufferStuffEventLight);
    post("DVPatternHistoryPosDidChange");
    post("DVSequencerPatternLengthDidChange");
    post("DVTimelineRebuild");
    post("DVShouldRefreshGroupButtons");
    post("DVGroupButtonColorChange");
}
