/*
 * Keeps the song's undo history as a stack of whole-project snapshots and a position that names
 * the one now live. Capturing cuts off the entries after the position, appends a snapshot and
 * moves onto it. Undo, redo and a jump only change the position; RefreshSessionForUndoChange then
 * copies the chosen snapshot over the live project and brings selection, tempo, scene and playback
 * into line with it. Position and saved position are indexes into the same stack, so removing
 * entries has to keep both in step. The remaining methods measure the memory the history takes.
 */
#include "Common/AudioEngine/PatternClasses/SharedMemoryTally.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

using sessionpost::post;

// Group 1 turns "Clear" into "Clear (Group B)". A negative group or one past the last leaves the
// text as it is, so -1 serves for steps that belong to no single group.
std::string SessionMgr::GetFullUndoText(const std::string& text, int group) const
{
    // Each group needs its own string here: a slot without one would hold a null pointer, which
    // must not be appended.
    static constexpr std::array<const char*, engine::kGroupCount> kSuffixes{" (Group A)", " (Group B)",
                                                                            " (Group C)", " (Group D)"};
    if (group < 0) return text;
    return group < engine::kGroupCount ? text + kSuffixes[static_cast<std::size_t>(group)] : text;
}

// An index past the end gives an empty string, so callers may probe without knowing the stack
// size.
std::string SessionMgr::GetUndoText(std::size_t index) const
{
    return index < m_undoStack.size() ? m_undoStack[index]->text : std::string();
}

// Only appends. The callers set m_undoPos, apply the size limit and post the notification.
void SessionMgr::PushUndoPoint(const std::string& text, int group)
{
    auto entry = std::make_shared<UndoProject>();
    // Cheap: the copy shares every note chunk with the live song until one of them is edited.
    entry->project = std::make_shared<const ProjectData>(*m_pProjectData);
    entry->text = GetFullUndoText(text, group);
    m_undoStack.push_back(std::move(entry));
}

// With entries 0 to 4 and the position at 2, entries 3 and 4 are dropped and the new one becomes
// 3. A saved position of 4 then turns into -1, while a saved position of 1 stays.
void SessionMgr::CaptureUndoPoint(const std::string& text, int group)
{
    const std::int64_t oldPos = m_undoPos;
    while (static_cast<std::int64_t>(m_undoStack.size()) > m_undoPos + 1) m_undoStack.pop_back();
    PushUndoPoint(text, group);
    // Over the limit the oldest entry goes and every index shifts down by one. If the saved entry
    // was that oldest one, 0 becomes -1: its state can no longer be reached. Dropping redo entries
    // above makes room, so this shift and the reset below do not both apply in one call.
    if (m_undoStack.size() > kMaxUndoPoints) {
        m_undoStack.pop_front();
        if (m_iSavedUndoPos >= 0) --m_iSavedUndoPos;
    }
    // The saved entry lay on the redo branch just cut off (-1 stays -1).
    if (m_iSavedUndoPos >= 0 && m_iSavedUndoPos > oldPos) m_iSavedUndoPos = -1;
    m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    // Posted last, so that observers read the new position and stack.
    post(sessionnote::kPatternHistoryPosDidChange);
}

// Swaps the last entry for a fresh snapshot instead of adding a step. One entry goes out and one
// comes in, so the limit needs no check; on an empty stack this is a plain push.
void SessionMgr::OverwriteUndoPoint(const std::string& text, int group)
{
    if (!m_undoStack.empty()) m_undoStack.pop_back();
    PushUndoPoint(text, group);
    m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    post(sessionnote::kPatternHistoryPosDidChange);
}

bool SessionMgr::Undo()
{
    // Entry 0 is the oldest state, so there is nothing to step back to from there.
    if (m_undoPos <= 0) return false;
    if (IsRecording()) StopRecording(false);
    // Tested again because stopping a recording can remove its entry and move the position.
    // Without this, the decrement could go below 0.
    if (m_undoPos <= 0) return false;
    --m_undoPos;
    RefreshSessionForUndoChange();
    post(sessionnote::kUndoPerformed);
    return true;
}

bool SessionMgr::Redo()
{
    if (m_undoPos + 1 >= static_cast<std::int64_t>(m_undoStack.size())) return false;
    if (IsRecording()) StopRecording(false);
    // Stopping the recording may have changed both the position and the stack, so the entry after
    // the position has to be confirmed again before stepping onto it.
    if (m_undoPos + 1 >= static_cast<std::int64_t>(m_undoStack.size())) return false;
    ++m_undoPos;
    RefreshSessionForUndoChange();
    post(sessionnote::kRedoPerformed);
    return true;
}

bool SessionMgr::SetCurrentUndoPos(std::int64_t index)
{
    // Checked before the recording is stopped, so an invalid index leaves a running recording
    // alone.
    if (index < 0 || index >= static_cast<std::int64_t>(m_undoStack.size())) return false;
    if (IsRecording()) StopRecording(false);
    // A recording that captured nothing has just removed its own entry.
    m_undoPos = std::min(index, static_cast<std::int64_t>(m_undoStack.size()) - 1);
    RefreshSessionForUndoChange();
    post(sessionnote::kUndoPerformed);
    return false;
}

void SessionMgr::RefreshSessionForUndoChange(bool keepTempo)
{
    // Scene and tempo are read before the project is overwritten below; afterwards the old values
    // would be gone.
    const int scene = GetCurrentSceneID();
    const float tempo = m_pProjectData->GetBpm();
    // Guarantees an entry to restore: an empty history first gets a snapshot of the live project.
    // The position is then clamped, which makes the index below valid.
    if (m_undoStack.empty()) CaptureUndoPoint("Open Project", -1);
    if (m_undoPos < 0) m_undoPos = 0;
    if (m_undoPos >= static_cast<std::int64_t>(m_undoStack.size()))
        m_undoPos = static_cast<std::int64_t>(m_undoStack.size()) - 1;
    *m_pProjectData = *m_undoStack[static_cast<std::size_t>(m_undoPos)]->project;

    // The selection is looked up again in the restored project, for the scene that was current
    // before, and the sequencer must record into that same pattern.
    m_selectedPattern =
        m_pProjectData->GetSelectedPattern(SelectedScene(scene), SelectedGroup(m_iSelectedGroup));
    m_pSequencer->m_recordingPattern = m_selectedPattern;
    if (keepTempo)
        m_pProjectData->SetBpm(tempo);
    else
        SetBpmForLoadedProject(m_pProjectData->GetBpm());
    // The restored song may lack the scene that was selected. The first scene takes over then; a
    // song with no scenes gives -1 and the selection is left alone.
    if (m_pProjectData->GetSceneList().FindScene(scene) == nullptr) {
        const int first = m_pProjectData->GetSceneList().GetNumberOfScenes() > 0
                              ? m_pProjectData->GetSceneList().GetSceneIDForPos(0)
                              : -1;
        if (first != -1) SetSelectedScene(SelectedScene(first), true);
    }
    if (GetPlayMode() != SeqPlayModeLoop) RefreshOnDeckScene(false);
    RefreshSequencerPlayback();
    StuffMidiBuffers(kMIDIBufferStuffEventLight);
    RefreshChannelSetup(); // the restored song may hold other group modes than the live setup plays
    // Posted after all state is in place, since observers may read the session back at once.
    post(sessionnote::kPatternHistoryPosDidChange);
    post(sessionnote::kSequencerPatternLengthDidChange);
    post(sessionnote::kTimelineRebuild);
    post(sessionnote::kShouldRefreshGroupButtons);
    post(sessionnote::kGroupButtonColorChange);
}

// Counts each entry as if it owned its whole project, so data shared between entries is counted
// again for each one. GetUndoMemoryStats goes through a shared tally instead.
void SessionMgr::GetUndoStackStats(std::int64_t& totalBytes, std::int64_t& count,
                                   std::int64_t& currentBytes) const
{
    totalBytes = 0;
    currentBytes = 0;
    for (std::size_t i = 0; i < m_undoStack.size(); ++i) {
        const UndoProject& entry = *m_undoStack[i];
        const std::int64_t bytes = static_cast<std::int64_t>(entry.text.size()) +
                                   entry.project->GetMemSizeForAllPatterns() +
                                   static_cast<std::int64_t>(sizeof(ProjectData));
        totalBytes += bytes;
        // If the position matches no entry, as in an empty stack, currentBytes stays 0.
        if (static_cast<std::int64_t>(i) == m_undoPos) currentBytes = bytes;
    }
    count = static_cast<std::int64_t>(m_undoStack.size());
}

void SessionMgr::DumpUndoStackStats() const
{
    std::int64_t total = 0;
    std::int64_t count = 0;
    std::int64_t current = 0;
    GetUndoStackStats(total, count, current);
    char line[128];
    // The total is given in units of 1048576 bytes, the current entry in units of 1024.
    const int length = std::snprintf(line, sizeof line, "Undo %.1f MB, %d items, cur %.1f",
                                     static_cast<double>(total) / 1048576.0, static_cast<int>(count),
                                     static_cast<double>(current) / 1024.0);
    const std::filesystem::path path =
        std::filesystem::path(foundation::documentsPath()) / "LastCrashUndoStats.txt";
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::create_directories(path.parent_path(), ignored); // a first start has no Documents yet
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // snprintf returns the length the full text would have had, or a negative value on error. The
    // clamp keeps the write between 0 and 127 bytes, without the terminating zero.
    file.write(line, std::clamp(length, 0, static_cast<int>(sizeof line) - 1));
    // A failed open also leaves the stream in a failed state, so this one check covers it.
    if (!file.good()) foundation::logMessage("Could not write %s", path.c_str());
}

// One tally runs across all entries, so that blocks reachable from several snapshots can be
// recognised as the same.
SessionMgr::UndoMemoryStats SessionMgr::GetUndoMemoryStats() const
{
    SharedMemoryTally tally;
    for (const std::shared_ptr<UndoProject>& entry : m_undoStack) {
        tally.add(entry.get(), sizeof(UndoProject) + entry->text.capacity());
        entry->project->TallyMemory(tally);
    }
    UndoMemoryStats stats;
    stats.bytes = tally.bytes();
    stats.entries = m_undoStack.size();
    // Takes off the one block added above for each UndoProject itself, which leaves those reported
    // by the projects.
    stats.sharedBlocks = tally.blocks() - m_undoStack.size();
    return stats;
}
