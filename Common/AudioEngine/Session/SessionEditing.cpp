#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"

#include <algorithm>
#include <cstdio>

using sessionpost::post;

// Pattern queries and pattern edits on behalf of the pattern edit menu and the pads page. Every edit
// re-plans the group it changed, so what plays follows the edit at once.

int SessionMgr::GetPreviousPatternIndex()
{
    const SelectedPattern* previous = PreviousPatternFor(m_iSelectedGroup);
    return previous != nullptr ? previous->m_nPattern : -1;
}

int SessionMgr::GetPatternLength(const SelectedPattern& pattern) const
{
    return m_pProjectData->GetPatternLength(pattern);
}

bool SessionMgr::IsPatternEmpty(const SelectedPattern& pattern) const
{
    return m_pProjectData->IsGroupPatternEmpty(pattern);
}

bool SessionMgr::DoesPatternExist(const SelectedPattern& pattern) const
{
    return m_pProjectData->DoesGroupPatternExist(pattern);
}

void SessionMgr::GetUsedNotesInPattern(const SelectedPattern& pattern, std::vector<bool>& flags) const
{
    m_pProjectData->GetUsedNotesInPattern(pattern, flags);
}

bool SessionMgr::AreTherePatternEventsOnChannel(int channel) const
{
    return m_pProjectData->AreTherePatternEventsOnChannel(m_selectedPattern, channel);
}

void SessionMgr::GetPadStepStatesForBar(int /*pad*/, std::vector<bool>& flags) const
{
    int pad = 0;
    int bar = 0;
    if (const GroupInfo* info = SelectedGroupInfo()) {
        const int current = info->getCurrentChannel();
        if (current >= 0 && current < engine::kPadsPerGroup) pad = current;
        bar = info->getStepEditFocusBar();
    }
    m_pProjectData->GetPadStepStatesForPatternAndBar(pad, bar, m_selectedPattern, flags);
}

void SessionMgr::ClearPattern(const SelectedPattern& pattern)
{
    StopRecording(false);
    const int bars = GetPatternLength(m_selectedPattern);
    m_pProjectData->ClearPattern(pattern);
    ReplanGroup(pattern.m_nGroup, m_pSequencer->GetCurrMusicTime());
    char text[64];
    std::snprintf(text, sizeof text, "Cleared a%s %d bar pattern", bars == 8 ? "n" : "", bars);
    CaptureUndoPoint(text, pattern.m_nGroup);
    post(sessionnote::kSequencerPatternLengthDidClear);
    post(sessionnote::kSequencerPatternLengthDidChange);
    m_pSequencer->recalculateSceneStartTime(*m_pProjectData);
}

void SessionMgr::DoublePattern(const SelectedPattern& pattern)
{
    StopRecording(false);
    m_pProjectData->DoublePattern(pattern);
    CaptureUndoPoint("Doubled Pattern", pattern.m_nGroup);
    post(sessionnote::kSequencerPatternLengthDidChange);
    m_pSequencer->recalculateSceneStartTime(*m_pProjectData);
    ReplanGroup(pattern.m_nGroup, NowPlus(0.05f));
}

void SessionMgr::SetPatternLength(const SelectedPattern& pattern, int bars)
{
    if (GetPatternLength(m_selectedPattern) == bars) return;
    // Every edit ends a running recording first; a recording growing this very pattern would otherwise
    // keep doubling the length just set. A recording that captured nothing restores the song as it was.
    StopRecording(false);
    const int old = GetPatternLength(m_selectedPattern);
    if (old == bars) return;
    m_pProjectData->SetPatternLength(pattern, bars);
    const bool narrow = m_fScreenWidth < 350.0f;
    const char* format = nullptr;
    if (bars > old) {
        format = narrow ? "Inc. Pattern to %d bar%s" : "Increased Pattern to %d bar%s";
    } else {
        format = narrow ? "Dec. Pattern to %d bar%s" : "Decreased Pattern to %d bar%s";
        if (GetStepEditFocusBar() >= bars) SetStepEditFocusBar(bars - 1);
    }
    char text[64];
    std::snprintf(text, sizeof text, format, bars, bars == 1 ? "" : "s");
    CaptureUndoPoint(text, m_selectedPattern.m_nGroup);
    post(sessionnote::kSequencerPatternLengthDidChange);
    m_pSequencer->recalculateSceneStartTime(*m_pProjectData);
    ReplanGroup(pattern.m_nGroup, NowPlus(0.05f));
}

void SessionMgr::SetPatternExists(const SelectedPattern& pattern, bool exists)
{
    StopRecording(false);
    m_pProjectData->SetGroupPatternExists(pattern, exists);
    ReplanGroup(pattern.m_nGroup, m_pSequencer->GetCurrMusicTime());
    if (!exists) CaptureUndoPoint("Delete Pattern", pattern.m_nGroup);
    post(sessionnote::kTimelineRebuild);
}

void SessionMgr::EraseAllNotesOnChannel(int channel)
{
    // Nothing to erase is no edit: an undo point here would drop the redo steps and mark the project changed.
    if (!AreTherePatternEventsOnChannel(channel)) return;
    // Erasing while recording is part of the performance: the recording goes on.
    m_pProjectData->EraseAllEventsOnChannel(m_selectedPattern, channel);
    ReplanGroup(m_selectedPattern.m_nGroup, NowPlus(0.1f));
    CaptureUndoPoint("Erase All Notes", m_selectedPattern.m_nGroup);
}
