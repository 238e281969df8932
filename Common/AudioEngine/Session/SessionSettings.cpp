/*
 * Applies tempo, swing, quantize, metronome and step-mode settings, edits single steps of the
 * selected pattern, and forwards key and audio-routing state to the engine. Settings that matter
 * during playback go to the stored data and to the sequencer or audio control together, so the two
 * agree. Step editing works on the current channel of the selected pattern's group and on one
 * focus bar, which AddStep, RemoveStep and GetCurrentStep all use to place a step in the pattern.
 * Edits to steps change the project first, then the sequencer, and then enter the history.
 */
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Services/Analytics/Analytics.h"

#include <algorithm>
#include <cstdio>

using sessionpost::post;

namespace {

// A step note: a sixteenth of 240 ticks, held for 180 ticks (768 in music time).
constexpr int kTicksPerStep = 240;
constexpr std::int32_t kStepNoteTicks = 180;
constexpr std::int64_t kStepNoteLength = 768;

// Also turns away the -1 that the step methods use when there is no group info, so a true result
// implies that their info pointer is set.
bool isPad(int channelIndex)
{
    return channelIndex >= 0 && channelIndex < engine::kPadsPerGroup;
}

} // namespace

// Goes by the group of the selected pattern, not by m_iSelectedGroup, so that pad, focus bar and
// pattern belong together in the step methods.
GroupInfo* SessionMgr::SelectedGroupInfo() const
{
    const int group = m_selectedPattern.m_nGroup;
    return engine::isValidGroup(group) ? ProjectInfo::get().getGroup(group) : nullptr;
}

// The tempo is read from the project, so the new value must be stored before this is called. A
// tempo of 120 gives the entry "Changed BPM - 120.0".
void SessionMgr::CaptureBpmUndoPoint()
{
    char text[64];
    std::snprintf(text, sizeof text, "Changed BPM - %.1f", static_cast<double>(m_pProjectData->GetBpm()));
    CaptureUndoPoint(text, -1);
}

void SessionMgr::SetBpmForLoadedProject(float bpm)
{
    // The project's own tempo is ignored here: with the Link session at 120 and a project loaded
    // at 95, SetBpm receives 120.
    if (IsLinkConnected()) {
        // A connected Link session keeps its own tempo.
        SetBpm(static_cast<float>(ABLLinkGetSessionTempo(m_pLink)), true);
        return;
    }
    m_audioControl.SetBPM(bpm, true);
    m_pProjectData->SetBpm(bpm);
}

void SessionMgr::SetSwing(float swing)
{
    m_pRunTimeData->m_fSwing = swing;
    m_pSequencer->setSwing(swing);
}

void SessionMgr::SetQuantize(bool quantize)
{
    // The run-time copy is what ReportRecording reads for analytics; the sequencer has its own, so
    // both must be set.
    m_pRunTimeData->m_bQuantizeRecording = quantize;
    m_pSequencer->setQuantize(quantize);
}

void SessionMgr::SetMetronomeOn(bool on)
{
    ProjectInfo::get().getMetronome().setMetronome(on);
    // Clicks already planned follow the new setting.
    ReplanGroup(kMetronomeReplanGroup, m_pSequencer->GetCurrMusicTime());
}

void SessionMgr::SetMetronomeAutoEnableOn(bool on)
{
    ProjectInfo::get().getMetronome().setAutoEnable(on);
    ReplanGroup(kMetronomeReplanGroup, m_pSequencer->GetCurrMusicTime());
}

void SessionMgr::SetStepModeEnabled(bool enabled)
{
    // Leaving step mode closes the timed analytics checkpoint opened on entry. Loop mode stays on,
    // since entering may have switched it on but nothing here switches it back.
    if (!enabled) {
        Analytics::endTimedCheckpoint(kALPATTERNStepMode);
        m_pSequencer->m_bStepEdit = false;
        return;
    }
    StopRecording(false);
    Analytics::startTimedCheckpoint(kALPATTERNStepMode);
    // Notes played while editing steps stay out of recordings.
    m_pSequencer->m_bStepEdit = true;
    // The steps being edited belong to one pattern, so the current scene is looped instead of
    // moving on. The test avoids a needless replan when looping is already on.
    if (GetPlayMode() != SeqPlayModeLoop) SetLoopMode(true);
}

int SessionMgr::GetStepEditFocusBar() const
{
    const GroupInfo* info = SelectedGroupInfo();
    return info != nullptr ? info->getStepEditFocusBar() : 0;
}

void SessionMgr::SetStepEditFocusBar(int bar)
{
    // The focus bar must name a bar of the pattern: at most its last bar, and bar 0 for an empty pattern.
    const int last = std::max(0, GetPatternLength(m_selectedPattern) - 1);
    // In a pattern of 4 bars, last is 3, so a request for bar 7 becomes 3 and one for -1 becomes
    // 0.
    bar = std::clamp(bar, 0, last);
    if (GroupInfo* info = SelectedGroupInfo()) info->setStepEditFocusBar(bar);
    post(sessionnote::kPatternStepModeBarChanged);
}

void SessionMgr::AddStep(int step)
{
    const int group = m_selectedPattern.m_nGroup;
    GroupInfo* info = SelectedGroupInfo();
    const int pad = info != nullptr ? info->getCurrentChannel() : -1;
    if (isPad(pad)) {
        // A note needs a bar of the pattern to live in: a pattern left empty in step mode (by an undo, or by
        // choosing another pattern) gets the bar that entering step mode gives it, else the note would lie
        // past the pattern's end, never play and be dropped when the song is read back.
        if (DoesPatternExist(m_selectedPattern) && GetPatternLength(m_selectedPattern) < 1)
            SetPatternLength(m_selectedPattern, 1);
        const MidiChannel* channel = info->getMidiChannel(pad);
        // Step 5 in bar 0 gives tick 240 * 5 = 1200, which is 1200 / 960 = 1.25 beats once
        // converted to music time below. A later focus bar adds whole bars to the tick.
        const int tick = kTicksPerStep * step + engine::kTicksPerBar * info->getStepEditFocusBar();
        PatternEvent note;
        note.m_bValid = true;
        // The id identifies the note in the sequencer as well, where RemoveStep later uses such
        // ids to take notes out.
        note.m_uId = PatternEvent::NextId();
        note.m_nChannel = engine::channelFor(group, pad);
        note.m_nNote = channel->getNote();
        note.m_nVelocity = channel->getVelocity();
        note.m_nLengthTicks = kStepNoteTicks;
        note.m_tLength = kStepNoteLength;
        // Single precision, truncated, as the stored music time has always been computed.
        note.m_tStart = static_cast<std::int64_t>(static_cast<float>(tick) / 960.0f *
                                                  static_cast<float>(engine::kMusicTimePerBeat));
        m_pProjectData->AddEventToPattern(m_selectedPattern, tick, note);
        // The sequencer is given the same note directly, so the edit reaches it without replanning
        // the group.
        m_pSequencer->AddStepNote(*m_pProjectData, note);
    }
    CaptureUndoPoint("Add Step Note", group);
    Analytics::logPatternEvent(Analytics::PatternEventAddStep, group, m_selectedPattern.m_nPattern);
}

void SessionMgr::RemoveStep(int step)
{
    const int group = m_selectedPattern.m_nGroup;
    const GroupInfo* info = SelectedGroupInfo();
    const int pad = info != nullptr ? info->getCurrentChannel() : -1;
    if (isPad(pad)) {
        // Filled with the ids of the events removed from the project, so that the sequencer drops
        // exactly those notes.
        std::vector<int> ids;
        m_pProjectData->RemoveEventsAtStep(engine::channelFor(group, pad), step, info->getStepEditFocusBar(),
                                           m_selectedPattern, ids);
        for (int id : ids) m_pSequencer->RemoveStepNote(static_cast<std::uint32_t>(id));
    }
    CaptureUndoPoint("Remove Step Note", group);
    Analytics::logPatternEvent(Analytics::PatternEventRemoveStep, group, m_selectedPattern.m_nPattern);
}

// Returns the step under the playhead within the focus bar, or -1 when stopped or when the
// playhead is in another bar. The time since the scene started is wrapped to the pattern length,
// split into a bar and a rest, and the rest is quantized to sixteenths. A pattern without length
// counts as standing at position 0.
int SessionMgr::GetCurrentStep() const
{
    if (!IsPlaying()) return -1;
    const std::int64_t sinceStart =
        m_pSequencer->GetCurrMusicTime() - m_pSequencer->m_selectedScene.m_tStartTime;
    const std::int64_t length = engine::barsToMusicTime(GetPatternLength(m_selectedPattern));
    const std::int64_t position = length == 0 ? 0 : sinceStart % length; // keeps the dividend's sign
    std::int64_t bar = position / engine::kMusicTimePerBar;
    // Integer division rounds toward zero, but a time before the scene start belongs to the bar
    // before. Position -1 would give bar 0; the correction makes it bar -1, so the rest becomes
    // one bar length minus 1 instead of a negative number.
    if (position % engine::kMusicTimePerBar != 0 && position < 0) --bar;
    if (bar != GetStepEditFocusBar()) return -1;
    const MixMusicTime inBar(position - bar * engine::kMusicTimePerBar);
    return static_cast<int>(inBar.Quantize(engine::kMusicTimePerSixteenth) / engine::kMusicTimePerSixteenth);
}

void SessionMgr::SetDeleteEvent(bool on, int channel, int note)
{
    m_pSequencer->setDeleteEvent(on, channel, note);
    // Notes are erased while the mode is on. The one history entry is written when it is switched
    // off, and none if nothing was erased.
    if (on || !m_pSequencer->m_bNotesErased) return;
    CaptureUndoPoint(IsPatternEmpty(m_selectedPattern) ? "Erase All Events" : "Erase Events",
                     m_iSelectedGroup);
}

void SessionMgr::KillLiveNotesForGroup(const SelectedGroup& group)
{
    // Other group modes are left alone, so their live notes keep sounding.
    if (GetGroupMode(group.m_nGroup) == eGroupDataModeKeys) m_pSequencer->KillLiveEvents(group.m_nGroup);
}

void SessionMgr::SetKeyPressed(bool pressed)
{
    AudioEngine& engine = AudioEngine::get();
    // Several keys may be down at once, hence a count. A release without a matching press leaves
    // the count at 0 instead of taking it below.
    if (pressed)
        engine.m_iKeysDown.fetch_add(1, std::memory_order_relaxed);
    else if (engine.m_iKeysDown.load(std::memory_order_relaxed) > 0)
        engine.m_iKeysDown.fetch_sub(1, std::memory_order_relaxed);
    engine.m_bKeyReleased.store(!pressed, std::memory_order_relaxed);
}

void SessionMgr::SetOutputLatency(double seconds)
{
    m_audioControl.SetOutputLatency(seconds);
}

void SessionMgr::SetRoutingConnected(bool connected)
{
    m_audioControl.SetRoutingConnected(connected);
}

bool SessionMgr::IsGroupStreaming(int group) const
{
    // The range check has to come first, since a negative group would turn into a huge number in
    // the cast to unsigned.
    return engine::isValidGroup(group) && m_audioControl.IsGroupStreaming(static_cast<unsigned>(group));
}

std::uint32_t SessionMgr::GetRenderedFrameCount() const
{
    return AudioEngine::get().getFrameCounter();
}
