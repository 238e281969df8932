/*
 * Plans music a little ahead of the audio clock and reports back what was really heard.
 * ProcessSequencer takes the window that begins where the last pass ended, gathers clicks,
 * arpeggiator events and pattern events for it, hands them to the audio control and moves the
 * submitted-to time forward. The playing scene therefore runs ahead of the clock, while the
 * selected scene follows once the clock arrives. Events coming back from the audio side are turned
 * into session messages and pattern edits at the end of the pass. Messages wait in a list until
 * ConsumeMessages takes them.
 */
#include "Common/AudioEngine/Sequencer/Sequencer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Sequencer/SequencerTime.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdio>

namespace {

using seqtime::ceilTo;
using seqtime::floorTo;

// The group a planned event belongs to for its group submitted-to: the metronome counts as group 3.
std::size_t plannedGroupOf(std::int32_t channel)
{
    // The clamp also keeps the table index in range for channels beyond the last group.
    return static_cast<std::size_t>(
        std::clamp(channel / engine::kChannelsPerGroup, 0, engine::kGroupCount - 1));
}

} // namespace

void Sequencer::post(std::int32_t kind, std::int32_t value, std::int32_t word1, std::int32_t word2, bool flag)
{
    m_messages.push_back({kind, value, word1, word2, flag});
}

// Appends to the caller's list without clearing it. The answer tells whether this call added
// something, not whether the list has contents.
bool Sequencer::ConsumeMessages(std::vector<SeqMessage>& messages)
{
    const bool any = !m_messages.empty();
    messages.insert(messages.end(), m_messages.begin(), m_messages.end());
    m_messages.clear();
    return any;
}

MixMusicTime Sequencer::GetCurrMusicTime() const
{
    return m_audioControl.GetCurrMusicTime();
}

// The result is in music-time units: half a second at 120 beats per minute is one beat, or 4,096.
// A tempo of zero or less gives 0.
MixMusicTime Sequencer::ConvertTimeToBeats(float tempo, float seconds)
{
    if (!(tempo > 0.0f)) return 0;
    return static_cast<std::int64_t>(seconds * tempo / 60.0f * static_cast<float>(engine::kMusicTimePerBeat));
}

bool Sequencer::getIsCountIn() const
{
    // Music time runs below zero during the count-in and reaches 0 at the first recorded beat.
    return m_nTransportState == kRecordingFromStop && GetCurrMusicTime() < 0;
}

bool Sequencer::IsGroupStreaming(int group) const
{
    return engine::isValidGroup(group) && m_audioControl.IsGroupStreaming(static_cast<unsigned>(group));
}

void Sequencer::muteChannel(int channel, bool mute)
{
    m_audioControl.MuteChannel(channel, mute);
}

void Sequencer::muteGroup(int group, bool mute)
{
    m_audioControl.MuteGroup(group, mute);
}

void Sequencer::SetLinkIsConnected(bool connected)
{
    m_bLinkConnected = connected;
    // During playback only the flag changes; the repeat grid and the arpeggiators' grid stay as
    // they are, so running steps do not shift.
    if (m_nTransportState != kStopped) return;
    m_audioControl.SetRepeatGridAbsolute(connected);
    for (ArpPlayer& arp : m_aArpPlayers) arp.SetGridSync(connected);
}

// ---------------------------------------------------------------------------------------------------
// The planning pass.

void Sequencer::ProcessSequencer(ProjectData& project, MixMusicTime time, bool force)
{
    const MixMusicTime start = m_tSubmittedTo;
    MixMusicTime end;
    bool due;
    const bool mixdown = m_ePlayMode == SeqPlayModeMixdownSong || m_ePlayMode == SeqPlayModeMixdownScene;
    // Time 0 asks for the usual look-ahead; another value plans exactly up to that time. With the
    // plan at 4,096, a look-ahead of 2,048 and the clock at 3,000, the pass is due because 4,096
    // is below 5,048, and it plans up to 6,144.
    if (time == 0) {
        const MixMusicTime lookAhead =
            ConvertTimeToBeats(project.GetBpm(), mixdown ? kMixdownLookAhead : m_fLookAhead);
        const MixMusicTime now = GetCurrMusicTime();
        due = start < now + lookAhead;
        end = start + lookAhead;
        // Stopped, nothing is planned: only a playing sequencer can run dry (after a mixdown the clock
        // restarts at a point the stopped plan has not reached yet).
        if (now > start && !m_bRestartingClock && m_nTransportState != kStopped)
            foundation::logMessage(" ** sequencer ran dry");
    } else {
        due = start < time;
        end = time;
    }
    // A different look-ahead holds for a single pass.
    m_fLookAhead = kDefaultLookAhead;

    const bool countInNow = getIsCountIn();
    if (due || (countInNow && m_bCountInPending)) {
        // A pass that only sends pending count-in clicks never moves the plan back.
        if (end < start) end = start;
        SendClicks(start, end);
        m_passEvents.clear();
        for (ArpPlayer& arp : m_aArpPlayers) arp.GetEventsInRange(start, end, m_passEvents);
        // The arpeggiators are asked even when stopped, so live keys sound, while patterns need a
        // running transport or force. The end is passed by reference: a scene change may shorten
        // it, and the next pass resumes from there.
        if (m_nTransportState != kStopped || force) getEventsInRange(project, start, end, m_passEvents);
        SendEvents(m_passEvents);
        m_tSubmittedTo = end;
        // A group's time never moves back. Where it is already ahead of the plan, SendEvents drops
        // that group's events up to it.
        for (MixMusicTime& g : m_aGroupSubmittedTo) g = std::max(g, end);
        if (mixdown) m_audioControl.MarkSubmitRangeEnd(end);
    }
    // Remembers that a count-in was seen, so checkForSceneSwitch can report its end once the clock
    // reaches 0.
    if (countInNow && !m_bCountInRunning) m_bCountInRunning = true;
    checkForSceneSwitch(project);
    HandleRenderEvents(project);
}

void Sequencer::SendClicks(MixMusicTime from, MixMusicTime end)
{
    // Count-in clicks do not need the metronome switch: recording from stop gets past the next
    // test even when this is false.
    const bool allBeats = IsMetronomeOn() && m_nTransportState != kStopped &&
                          m_ePlayMode != SeqPlayModeMixdownSong && m_ePlayMode != SeqPlayModeMixdownScene;
    if (!allBeats && m_nTransportState != kRecordingFromStop) return;
    const std::int64_t beat = engine::kMusicTimePerBeat;
    std::int64_t t = from;
    const MixMusicTime absolute = m_audioControl.GetAbsoluteMusicTime();
    // Count-in clicks are still owed although the window starts at or after 0, so begin at the
    // next beat of the absolute clock: at -5,000 that is -4,096.
    if (t >= 0 && absolute < 0 && m_bCountInPending) t = ceilTo(absolute, beat);
    const std::int64_t fromBeat = floorTo(from, beat);
    const std::int64_t lastBeat = floorTo(end, beat);
    // Includes the beat that the window's end falls in or on. For 5,000 to 9,000 the beats are
    // 4,096 and 8,192; the first went out with the previous pass, so just the second clicks.
    for (; floorTo(t, beat) <= lastBeat; t += beat) {
        const std::int64_t b = floorTo(t, beat);
        bool click = b < 0 ? m_nTransportState >= kRecordingFromStop : allBeats && !m_bMetronomeSilenced;
        // The previous pass sent the beat the window starts in, except at the very start of a count-in or
        // of the music.
        if (b == fromBeat) click = click && (from == kCountInStart || (from == 0 && allBeats));
        if (!click) continue;
        AudioCntrlNoteOnParams p;
        p.time = b;
        p.length = kClickLength;
        p.channel = engine::kMetronomeChannel;
        // Multiples of a bar have remainder 0 below zero as well, so the count-in also marks its
        // bar starts.
        p.note = b % engine::kMusicTimePerBar == 0 ? kClickNoteBar : kClickNoteBeat;
        p.velocity = kClickVelocity;
        p.noteId = -1;
        m_audioControl.SetNoteOn(p);
        if (b < 0) m_bCountInPending = false;
    }
}

void Sequencer::SendEvents(const std::vector<PatternEvent>& events)
{
    for (const PatternEvent& e : events) {
        // Leaves out the arpeggiators' end markers, which are not valid events, and anything
        // before music time 0.
        if (!e.m_bValid || e.m_tStart < 0) continue;
        if (e.m_tStart < m_aGroupSubmittedTo[plannedGroupOf(e.m_nChannel)]) continue;
        const MixMusicTime length =
            e.m_tLength != 0 ? e.m_tLength : engine::tickToMusicTime(e.m_nLengthTicks);
        // On an audio-track channel the note number names a zone, and the event plays that zone's
        // recording as a stream instead of a note.
        if (engine::isAudioTrackChannel(e.m_nChannel)) {
            const int group = engine::groupOfChannel(e.m_nChannel);
            std::uint32_t stream = 0;
            MixSamplePos offset = 0;
            // A region without a playable zone (its file is missing) stays silent: stream 0 would be some
            // other recording.
            if (!m_aZonePlayers[static_cast<std::size_t>(group)].GetStreamIDAndOffsetForNoteNum(
                    static_cast<std::uint32_t>(e.m_nNote), stream, offset))
                continue;
            m_audioControl.StartStreamPlayback(stream, static_cast<unsigned>(group), e.m_tStart,
                                               e.m_tStart + length, offset);
            continue;
        }
        AudioCntrlNoteOnParams p;
        p.time = e.m_tStart;
        p.length = length;
        p.channel = e.m_nChannel;
        p.note = e.m_nNote;
        p.velocity = e.m_nVelocity;
        // The all-ones id of generated notes becomes -1 here.
        p.noteId = static_cast<std::int32_t>(e.m_uId);
        p.live = e.m_bGenerated;
        p.swing = e.m_bGenerated;
        m_audioControl.SetNoteOn(p);
    }
}

void Sequencer::QueryScene(const ProjectData& project, SeqSelectedScene scene, MixMusicTime from,
                           MixMusicTime to, std::vector<PatternEvent>& events,
                           const SelectedPattern& excluded) const
{
    // Lets callers pass an empty part, such as the stretch before a boundary that coincides with
    // the window's start.
    if (from >= to) return;
    project.GetEventsInRange(scene, excluded, from, to, events);
}

void Sequencer::getEventsInRange(ProjectData& project, MixMusicTime from, MixMusicTime& to,
                                 std::vector<PatternEvent>& events)
{
    const std::int64_t bar = engine::kMusicTimePerBar;
    switch (m_ePlayMode) {
    case SeqPlayModeLoop: {
        SeqSelectedScene scene = m_playingScene;
        MixMusicTime loopEnd = scene.m_tStartTime + project.GetLengthForSceneID(scene.m_nSceneID);
        SelectedPattern excluded;
        // While a pattern grows, the loop is measured from music time 0 by that pattern's own
        // length, or one bar if it is empty. The pattern is left out of playback.
        if (m_bGrowingPattern) {
            const int length = project.GetPatternLength(m_recordingPattern);
            loopEnd = length > 0 ? engine::barsToMusicTime(length) : MixMusicTime(bar);
            scene.m_tStartTime = 0;
            excluded = m_recordingPattern;
        }
        QueryScene(project, scene, from, to, events, excluded);
        if (to >= loopEnd) {
            if (m_bGrowingPattern) {
                const int length = project.GetPatternLength(m_recordingPattern);
                // An empty pattern goes to 2 bars and 4 bars go to 8. From 16 it reaches 32
                // without the limit flag; from 20 the doubled 40 is cut to 32 and the flag is set.
                const int doubled = length == 0 ? 2 : length * 2;
                project.SetPatternLength(m_recordingPattern, std::min(doubled, engine::kMaxPatternBars));
                m_bPatternGrew = true;
                if (doubled > engine::kMaxPatternBars) m_bPatternAtLimit = true;
            }
            // The new start differs from the selected scene's, which is how checkForSceneSwitch
            // notices that a loop pass has ended.
            m_playingScene.m_tStartTime = loopEnd;
        }
        return;
    }
    case SeqPlayModeSceneList:
    case SeqPlayModeQueued: {
        const SeqSelectedScene playing = m_playingScene;
        MixMusicTime boundary = playing.m_tStartTime + project.GetLengthForSceneID(playing.m_nSceneID);
        SeqSelectedScene following = m_onDeckScene;
        // A scene queued for the next bar takes precedence over the on-deck scene and cuts the
        // playing one short. If the window starts on a bar line, the switch happens right there.
        if (m_nextBarScene.m_nSceneID != -1) {
            boundary = ceilTo(from, bar);
            following = m_nextBarScene;
        }
        if (to < boundary) {
            QueryScene(project, playing, from, to, events);
            return;
        }
        // Nothing plays and nothing is queued: nothing to end, start or wait for.
        if (playing.m_nSceneID == -1 && following.m_nSceneID == -1) return;
        QueryScene(project, playing, from, boundary, events);
        // With nothing queued, the switch to no scene waits until the selected scene has caught up
        // with the playing one; otherwise a switch not yet reported would be lost.
        if (playing == m_selectedScene || following.m_nSceneID != -1) {
            m_audioControl.ReleaseAllNotes(-1, boundary);
            m_playingScene = SeqSelectedScene(following.m_nSceneID, boundary);
            QueryScene(project, m_playingScene, boundary, to, events);
            m_nextBarScene = SeqSelectedScene();
            m_onDeckScene = SeqSelectedScene();
        } else {
            // The last switch is not reported yet and nothing is queued: wait at the boundary.
            to = boundary;
        }
        return;
    }
    case SeqPlayModeMixdownSong: {
        const SeqSelectedScene playing = m_playingScene;
        if (playing.m_nSceneID == -1) return;
        const MixMusicTime boundary = playing.m_tStartTime + project.GetLengthForSceneID(playing.m_nSceneID);
        if (to < boundary) {
            QueryScene(project, playing, from, to, events);
            return;
        }
        QueryScene(project, playing, from, boundary, events);
        // Plays the on-deck scene and puts its successor on deck: in a song of scenes 5, 6, 7 with
        // 6 on deck, 6 starts and 7 moves up. After the last scene the id is -1, and later passes
        // add nothing.
        const int next = m_onDeckScene.m_nSceneID;
        m_playingScene = SeqSelectedScene(next, boundary);
        QueryScene(project, m_playingScene, boundary, to, events);
        const SceneList& scenes = project.GetSceneList();
        const int pos = next == -1 ? -1 : scenes.GetPosForSceneID(next);
        m_onDeckScene = SeqSelectedScene(pos < 0 ? -1 : scenes.GetSceneIDForPos(pos + 1), 0);
        return;
    }
    case SeqPlayModeMixdownScene: {
        const SeqSelectedScene playing = m_playingScene;
        if (playing.m_nSceneID == -1) return;
        const MixMusicTime sceneEnd = playing.m_tStartTime + project.GetLengthForSceneID(playing.m_nSceneID);
        if (to < sceneEnd) {
            QueryScene(project, playing, from, to, events);
            return;
        }
        QueryScene(project, playing, from, sceneEnd, events);
        // With the id at -1, later passes return at once, so the scene is rendered a single time.
        m_playingScene.m_nSceneID = -1;
        return;
    }
    default:
        return;
    }
}

void Sequencer::checkForSceneSwitch(ProjectData& project)
{
    if (m_ePlayMode == SeqPlayModeMixdownSong || m_ePlayMode == SeqPlayModeMixdownScene) return;
    if (m_playingScene.m_nSceneID == -1) return;
    const MixMusicTime now = GetCurrMusicTime();
    if (m_bCountInRunning && now >= 0) {
        m_bCountInRunning = false;
        post(seqmsg::kCountInOver);
    }
    // The comparison covers the start time too, so another pass of the same scene counts as a
    // change.
    if (m_playingScene == m_selectedScene) return;
    if (!(project.GetSceneList().GetNumberOfScenes() > 1 || m_onDeckScene.m_nSceneID == -1 ||
          m_ePlayMode == SeqPlayModeLoop))
        return;
    // The plan reaches a scene before it is heard, so the report waits until the clock gets to its
    // start.
    if (m_playingScene.m_tStartTime > now || m_nTransportState == kStopped) return;

    if (m_ePlayMode != SeqPlayModeLoop) {
        m_selectedScene = m_playingScene;
        post(seqmsg::kSceneChanged);
        return;
    }
    // The selected scene is deliberately not updated on this path, so each growth flag is posted
    // once and cleared while the comparison above keeps succeeding.
    if (m_bGrowingPattern) {
        if (m_bPatternGrew) {
            m_bPatternGrew = false;
            post(seqmsg::kPatternLengthChanged);
        }
        if (m_bPatternAtLimit) {
            m_bPatternAtLimit = false;
            post(seqmsg::kPatternAtLimit);
        }
        return;
    }
    // In loop mode a new pass usually has the same id; then just the start time is taken over and
    // no scene change is posted.
    const bool changed = m_selectedScene.m_nSceneID != m_playingScene.m_nSceneID;
    m_selectedScene = m_playingScene;
    if (changed) post(seqmsg::kSceneChanged);
    // Chooses the flag by transport state and holds it by reference, so the reset below clears the
    // one that was tested.
    bool& report = m_nTransportState < kRecordingFromStop ? m_bErasedNotesReport : m_bRecordedNotesReport;
    if (report) {
        report = false;
        post(seqmsg::kLoopPassNotes);
    }
}

void Sequencer::HandleRenderEvents(ProjectData& project)
{
    m_renderEvents.clear();
    m_audioControl.GetEventMessages(m_renderEvents);
    for (const AudioControlUIEvent& e : m_renderEvents) {
        const bool grouped = e.channel >= 0 && e.channel < engine::kMetronomeChannel;
        const bool audioTrack = engine::isAudioTrackChannel(e.channel);
        switch (e.kind) {
        case engine::uievent::kNoteStarted: {
            if (audioTrack) break;
            post(grouped ? seqmsg::kGroupNoteStarted : seqmsg::kPreviewNoteStarted, e.channel, e.note,
                 e.velocity);
            if (MidiChannel* channel = ChannelFor(e.channel))
                SetChannelNoteOn(*channel, true, e.id, e.note, e.velocity);
            break;
        }
        case engine::uievent::kNoteEnded:
            if (!audioTrack) {
                if (grouped) post(seqmsg::kGroupNoteEnded, e.channel, e.note);
                if (MidiChannel* channel = ChannelFor(e.channel))
                    SetChannelNoteOn(*channel, false, e.id, e.note, e.velocity);
            }
            // A live note is recorded when it ends. Besides running recording and audio tracks,
            // this takes notes whose time lies in the last recorded span, so keys let go of after
            // the stop still count.
            if (e.live && !m_bStepEdit &&
                (m_nTransportState >= kRecordingFromStop || audioTrack ||
                 (m_bRecordedSpan && e.time >= m_tRecordedFrom && e.time < m_tRecordedTo)))
                RecordNote(project, e);
            break;
        case engine::uievent::kNoteErased:
            m_bNotesErased = true;
            m_bErasedNotesReport = true;
            project.EraseEventFromPattern(m_recordingPattern, e.id);
            break;
        case engine::uievent::kRenderComplete:
            post(seqmsg::kMixdownFinished);
            // Back to loop mode, so the next pass plans and checks scenes as usual instead of
            // continuing the mixdown.
            m_ePlayMode = SeqPlayModeLoop;
            break;
        case engine::uievent::kBeatReset:
            post(seqmsg::kBeatReset);
            break;
        default:
            break;
        }
    }
    // Tested after the whole batch, so several late notes in it lead to one message.
    if (m_bLateNotesRecorded) {
        m_bLateNotesRecorded = false;
        post(seqmsg::kLateNotesRecorded, m_recordingPattern.m_nGroup);
    }
}
