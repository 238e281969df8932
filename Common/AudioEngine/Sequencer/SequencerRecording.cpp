// The sequencer's recording: notes into patterns (quantised or un-swung, wrapped into the pattern,
// replacing identical notes), growing empty patterns, audio tracks with punch-in splitting, step entry,
// erase gestures and the recorded-audio zones.
#include "Common/AudioEngine/Sequencer/Sequencer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Sequencer/SequencerTime.h"
#include "Common/ProjectIO/FileHelper.h"

#include <algorithm>

namespace {

// Narrows to the 32 bits in which events keep their ticks, so the time passed in must convert to a
// tick that fits.
std::int32_t ticksOf(MixMusicTime t)
{
    return static_cast<std::int32_t>(engine::musicTimeToTick(t));
}

} // namespace

// The amount goes to two places that must agree: the audio control gets it for playback, and
// RecordNote uses the stored copy to take the swing out of played notes. If they differed, a
// recorded note would come back shifted from where it was played.
void Sequencer::setSwing(float amount)
{
    m_fSwing = amount;
    m_audioControl.SetSwing(engine::kSwingGrid, amount);
}

// Turns one reported note into a pattern event. The time is snapped or un-swung, clamped if
// slightly early, folded into the pattern and then stored. For an audio track the report means a
// finished recording, so it also settles a growing pattern and counts down the recordings still
// pending.
void Sequencer::RecordNote(ProjectData& project, const AudioControlUIEvent& report)
{
    PatternEvent event(true);
    event.m_nChannel = report.channel;
    event.m_nNote = report.note;
    event.m_nVelocity = report.velocity;
    event.m_tLength = report.length;
    event.m_nLengthTicks = ticksOf(report.length);

    // Only this copy is adjusted; CreateStreamPunchIn below gets the untouched report.time and
    // wraps it itself.
    MixMusicTime t = report.time;
    const int bars = project.GetPatternLength(m_recordingPattern);
    const bool audioTrack = engine::isAudioTrackChannel(report.channel);
    // The arpeggiator switch doubles as note repeat in pads mode: its notes are on their grid already.
    const bool arpOn = IsArpOn(engine::groupOfChannel(report.channel));
    if (m_bQuantize && !audioTrack && !arpOn && t >= 0) t = t.Quantize(m_tQuantizeGrid);
    // A note played just ahead of the start is meant for the first beat, so within the tolerance
    // it moves to 0. Arpeggiator notes skip this and keep their negative time.
    if (t < 0 && !arpOn) {
        if (t < -kCountInNoteTolerance) return; // played well before the music started
        t = 0;
    }
    // The pattern holds straight times, because swing is added on playback. A quantised note
    // already sits on its grid and must not be shifted again.
    if (!m_bQuantize && !audioTrack && !arpOn) t = t.UnSwing(engine::kSwingGrid, m_fSwing);

    // Folds the time, counted from the scene's start, into the pattern: with a 2-bar pattern and a
    // start of 0, a note at bar 2 plus one beat lands one beat in. A length of 0 would mean
    // dividing by zero, so such a note goes to 0. A growing pattern has no end to fold at yet.
    if (!m_bGrowingPattern) {
        const std::int64_t period = engine::barsToMusicTime(bars);
        t = bars == 0 ? MixMusicTime(0)
                      : MixMusicTime(seqtime::wrap(t - m_selectedScene.m_tStartTime, period));
    }
    std::int32_t tick = ticksOf(t);
    // Wrapped again in ticks, so that a tick equal to the pattern's length becomes 0 and does not
    // fall outside it.
    if (bars >= 1) tick = static_cast<std::int32_t>(seqtime::wrap(tick, engine::barsToTicks(bars)));
    event.m_tStart = t;

    // Must run before the new event is added, since it cuts up whatever overlaps the span and
    // would otherwise cut the new recording too.
    if (audioTrack && !m_bGrowingPattern) CreateStreamPunchIn(project, report.time, report.length);
    const int same = project.GetPatternEventID(m_recordingPattern, tick, event);
    if (same != -1) project.EraseEventFromPattern(m_recordingPattern, same);
    project.AddEventToPattern(m_recordingPattern, tick, event);

    if (audioTrack) {
        if (m_bGrowingPattern) {
            project.SetPatternLength(m_recordingPattern, -1);
            m_playingScene.m_tStartTime = 0;
            m_bGrowingPattern = false;
            post(seqmsg::kPatternLengthChanged);
        }
        // A punch-in may have two files pending, and the done message waits for the last.
        // stopRecording sets the count to 0, so a report that arrives after it would make the
        // count negative without the clamp.
        m_nPendingAudioRecordings = std::max(0, m_nPendingAudioRecordings - 1);
        if (m_nPendingAudioRecordings == 0)
            post(seqmsg::kAudioRecordingDone, engine::groupOfChannel(report.channel));
    }
    m_bNewNotesRecorded = true;
    m_bRecordedNotesReport = true;
    if (!audioTrack && m_nTransportState < kRecordingFromStop) m_bLateNotesRecorded = true;
}

// Claims a zone for the new file before it touches the transport, so a false return leaves
// playback as it was. A filled pattern that is playing gets a punch-in; otherwise the music
// restarts and is recorded from time 0.
bool Sequencer::StartAudioTrackRecording(ProjectData& project, bool linkConnected)
{
    const int group = m_nSelectedGroup;
    GroupStreamPlayer& zones = m_aZonePlayers[static_cast<std::size_t>(group)];
    const auto channel = static_cast<unsigned>(engine::channelFor(group, engine::kAudioChannelIndex));
    std::uint32_t stream = 0, note = 0;
    if (!zones.AddZoneWithFilePath(FileHelper::getUniqueRecordingName(), 0, stream, note)) return false;
    // Length 0 stands for an open end and later switches the pattern to growing.
    const MixMusicTime length = m_bGrowingPattern
                                    ? MixMusicTime(0)
                                    : engine::barsToMusicTime(project.GetPatternLength(m_recordingPattern));
    if (!project.IsGroupPatternEmpty(m_recordingPattern) && m_nTransportState != kStopped) {
        // Punch-in: one pattern length from now, split at the pattern's loop point into two files.
        m_bGrowingPattern = false;
        const MixMusicTime now = GetCurrMusicTime();
        // The loop point is the next multiple of the pattern length. With 4 bars and a punch-in at
        // bar 5.5 it is bar 8: the first file covers 5.5 to 8, the second 8 to 9.5, together one
        // pattern length. Neither file then has to wrap inside the pattern.
        const MixMusicTime loopPoint = length > 0 ? MixMusicTime(seqtime::ceilTo(now, length)) : now;
        m_tRecordedFrom = now;
        m_nTransportState = kRecordingPunchIn;
        m_audioControl.StartStreamRecording(stream, now, channel, note, loopPoint);
        m_nPendingAudioRecordings = 1;
        std::uint32_t stream2 = 0, note2 = 0;
        // If the second zone cannot be made, the punch-in still goes ahead with the first file,
        // and the pending count stays at 1.
        if (zones.AddZoneWithFilePath(FileHelper::getUniqueRecordingName(), 0, stream2, note2)) {
            m_audioControl.StartStreamRecording(stream2, loopPoint, channel, note2, now + length);
            m_nPendingAudioRecordings = 2;
        }
        return true;
    }
    m_bGrowingPattern = length == 0;
    // startPlaying does nothing unless the transport is stopped, so a running one is stopped
    // first. The stream recording is set up last because its time 0 belongs to the clock that
    // startPlaying restarts.
    stopPlaying(project);
    startPlaying(project, true, linkConnected);
    m_audioControl.StartStreamRecording(stream, 0, channel, note, length);
    m_nPendingAudioRecordings = 1;
    return true;
}

// Returns false if a recording is already running or an audio track gets no file. For other tracks
// the transport state, the music time and whether the pattern is empty decide between restarting
// and joining the running playback.
bool Sequencer::startRecording(ProjectData& project, bool linkConnected)
{
    if (m_nTransportState > kPlaying) return false;
    MetronomeStartRecord();
    if (engine::isValidGroup(m_nSelectedGroup) &&
        project.GetGroupMode(m_nSelectedGroup) == eGroupDataModeRecorder) {
        // Without a file to record into there is no recording: the transport stays as it was.
        if (!StartAudioTrackRecording(project, linkConnected)) {
            MetronomeStopRecord();
            return false;
        }
    } else {
        m_bGrowingPattern = false;
        const MixMusicTime now = GetCurrMusicTime();
        const bool noLength = project.GetPatternLength(m_recordingPattern) == 0;
        // Playback is in the last beat before music time 0, so it need not restart: the start time
        // is moved back to kCountInStart and the run becomes a recording from the start.
        if (m_nTransportState == kPlaying && now >= -(engine::kMusicTimePerBeat - 1) && now <= -1) {
            m_tSubmittedTo = kCountInStart;
            m_audioControl.SetNextMusicStartTime(kCountInStart);
            m_bGrowingPattern = noLength;
            m_nTransportState = kRecordingFromStop;
        } else if (project.IsGroupPatternEmpty(m_recordingPattern)) {
            stopPlaying(project);
            startPlaying(project, true, linkConnected);
            m_bGrowingPattern = noLength;
        } else if (m_nTransportState == kStopped) {
            startPlaying(project, true, linkConnected);
        } else if (now < 0) {
            m_nTransportState = kRecordingFromStop;
            refreshGroupPattern(project, -1, now);
        } else {
            m_tRecordedFrom = now; // the run goes on: what was played before the punch-in stays out
            m_nTransportState = kRecordingPunchIn;
        }
    }
    m_bRecordedSpan = false;
    m_bNewNotesRecorded = false;
    return true;
}

// Settles a growing pattern first, then ends the recording itself. Playback goes on afterwards;
// stopPlaying, which calls this, sets the stopped state itself.
void Sequencer::stopRecording(ProjectData& project, bool discard)
{
    m_bMetronomeSilenced = false;
    if (m_bGrowingPattern) {
        const bool audioTrack = engine::isValidGroup(m_nSelectedGroup) &&
                                project.GetGroupMode(m_nSelectedGroup) == eGroupDataModeRecorder;
        // An audio track's growing pattern is settled by its recording's completion report.
        if (!(audioTrack && GetCurrMusicTime() >= 0)) m_bGrowingPattern = false;
        project.SetPatternLength(m_recordingPattern, -1);
        m_playingScene.m_tStartTime = 0;
        const MixMusicTime now = GetCurrMusicTime();
        // The refresh sets the submitted marks back to now and releases the group's notes, so the
        // pass after it can plan on with the pattern's new length.
        refreshGroupPattern(project, m_nSelectedGroup, now);
        ProcessSequencer(project, now, false);
        post(seqmsg::kPatternLengthChanged);
    }
    if (m_nTransportState > kPlaying) {
        m_tRecordedTo = GetCurrMusicTime();
        m_bRecordedSpan = true;
        MetronomeStopRecord();
        m_audioControl.StopStreamRecording(GetCurrMusicTime(), discard);
        m_nPendingAudioRecordings = 0;
        m_nTransportState = kPlaying;
        m_bNewNotesRecorded = false;
    }
}

// Clears the span of a new recording within the pattern. Each event that overlaps it is replaced
// by what sticks out: a head before the span, a tail after it, or nothing if it is fully covered.
// An old event from 0 to 16 and a new span from 4 to 8 leave 0 to 4 and 8 to 16.
void Sequencer::CreateStreamPunchIn(ProjectData& project, MixMusicTime start, MixMusicTime length)
{
    const std::int64_t period = engine::barsToMusicTime(project.GetPatternLength(m_recordingPattern));
    std::int64_t a = 0, b = 0;
    if (period > 0) {
        a = seqtime::wrap(start, period);
        b = seqtime::wrap(start + length, period);
        // A span that ends exactly at the pattern's end wraps to 0: with period 16, start 12 and
        // length 4, b becomes 0 and is raised to 16. Without this the span would be empty or
        // reversed. With period 0 both ends stay 0, and events from 0 on are left alone.
        if (b <= a) b += period;
    }
    std::vector<PatternEvent> events;
    // The loop walks this local list, so heads and tails added to the pattern on the way are not
    // visited.
    project.GetPatternEvents(m_recordingPattern, events);
    for (const PatternEvent& old : events) {
        const std::int64_t s = old.m_tStart;
        const std::int64_t e =
            s + (old.m_tLength != 0 ? old.m_tLength : engine::tickToMusicTime(old.m_nLengthTicks));
        if (!(s < b && e > a)) continue;
        // The head keeps the old note and with it the same zone, played from its beginning but cut
        // short at a.
        if (s < a) {
            PatternEvent head(true);
            head.m_nChannel = old.m_nChannel;
            head.m_nNote = old.m_nNote;
            head.m_nVelocity = old.m_nVelocity;
            head.m_tStart = s;
            head.m_tLength = a - s;
            head.m_nLengthTicks = ticksOf(a - s);
            project.AddEventToPattern(m_recordingPattern, ticksOf(s), head);
        }
        const int group = engine::groupOfChannel(old.m_nChannel);
        // The tail begins in the middle of the old audio, so it needs a zone and note number of
        // its own. That zone's offset is the old one plus the samples between s and b. If no zone
        // can be made, no tail is written.
        if (e > b && engine::isValidGroup(group)) {
            GroupStreamPlayer& zones = m_aZonePlayers[static_cast<std::size_t>(group)];
            std::uint32_t stream = 0, newNote = 0;
            MixSamplePos offset = 0;
            const auto note = static_cast<std::uint32_t>(old.m_nNote);
            const MixSamplePos into =
                MixMusicTime(b - s).ConvertToSamPos(project.GetBpm(), engine::kEngineSampleRate);
            if (zones.GetStreamIDAndOffsetForNoteNum(note, stream, offset) &&
                zones.CreateNewPunchZoneWithOffset(note, offset + into, newNote)) {
                PatternEvent tail(true);
                tail.m_nChannel = old.m_nChannel;
                tail.m_nNote = static_cast<std::int32_t>(newNote);
                tail.m_nVelocity = old.m_nVelocity;
                tail.m_tStart = b;
                tail.m_tLength = e - b;
                tail.m_nLengthTicks = ticksOf(e - b);
                project.AddEventToPattern(m_recordingPattern, ticksOf(b), tail);
            }
        }
        // Erased by id, because the head shares the old event's note and start.
        project.EraseEventFromPattern(m_recordingPattern, static_cast<int>(old.m_uId));
    }
}

// A step entered during playback may fall in the stretch between now and m_tSubmittedTo, which has
// already been planned, so it is sent directly. Other steps are left to the planning passes.
void Sequencer::AddStepNote(ProjectData& project, const PatternEvent& event)
{
    if (m_nTransportState == kStopped) return;
    const std::int64_t sceneStart = m_selectedScene.m_tStartTime;
    const std::int64_t r = GetCurrMusicTime() - sceneStart;
    const std::int64_t w = m_tSubmittedTo - sceneStart;
    const std::int64_t period = engine::barsToMusicTime(project.GetPatternLength(m_recordingPattern));
    std::int64_t wrapPoint = kReadAsNow;
    // The planned stretch runs over the pattern's end. With period 16, now at 14 and planned up to
    // 18, the wrap point is 2, and a step at 1 is sent for 1 + 16 = 17.
    if (period > 0 && seqtime::wrap(r, period) > seqtime::wrap(w, period))
        wrapPoint = seqtime::wrap(w, period);
    const std::int64_t s = event.m_tStart;
    if (!((r <= s && s < w) || s <= wrapPoint)) return;
    AudioCntrlNoteOnParams p;
    p.time = sceneStart + s + (wrapPoint >= 1 && wrapPoint > s ? period : 0);
    p.length = event.m_tLength != 0 ? event.m_tLength : engine::tickToMusicTime(event.m_nLengthTicks);
    p.channel = event.m_nChannel;
    p.note = event.m_nNote;
    p.velocity = event.m_nVelocity;
    p.noteId = static_cast<std::int32_t>(event.m_uId);
    m_audioControl.SetNoteOn(p);
}

// Works because AddStepNote sends the event's id as the note id.
void Sequencer::RemoveStepNote(std::uint32_t eventId)
{
    m_audioControl.SetNoteOff(eventId, GetCurrMusicTime());
}

// Both ends of the gesture carry the music time of the call. Starting one clears m_bNotesErased,
// so the flag speaks only for the current gesture.
void Sequencer::setDeleteEvent(bool start, int channel, int note)
{
    AudioCntrlNoteOnParams p;
    p.time = GetCurrMusicTime();
    p.channel = channel;
    p.note = note;
    p.velocity = 0;
    p.noteId = -1;
    if (start) {
        m_bNotesErased = false;
        m_audioControl.StartNoteErase(p);
    } else {
        m_audioControl.EndNoteErase(p);
    }
}

void Sequencer::CopyZonesToProject(ProjectData& project)
{
    std::vector<GroupStreamZone> zones;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        // The vector is reused, so it is emptied to keep one group's zones out of the next.
        zones.clear();
        m_aZonePlayers[static_cast<std::size_t>(g)].GetZones(zones);
        project.SetGroupZones(g, zones);
    }
}

void Sequencer::SetZonesFromProject(ProjectData& project)
{
    std::vector<GroupStreamZone> zones;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        zones.clear();
        project.GetGroupZones(g, zones);
        m_aZonePlayers[static_cast<std::size_t>(g)].SetZones(zones);
    }
}

// Unmarks all zones, marks those that a valid event still plays, and deletes the rest. A group
// outside recorder mode marks nothing and so loses all its zones. A recording in progress has no
// event until its report reaches RecordNote, so its zone would count as unused here.
void Sequencer::CleanUpAudioFiles(ProjectData& project)
{
    std::vector<PatternEvent> events;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        GroupStreamPlayer& zones = m_aZonePlayers[static_cast<std::size_t>(g)];
        zones.SetAllZonesUnmarked();
        if (project.GetGroupMode(g) == eGroupDataModeRecorder) {
            events.clear();
            project.GetAllEventsForGroup(g, events);
            for (const PatternEvent& e : events)
                if (e.m_bValid) zones.MarkZoneWithNoteNumber(static_cast<std::uint32_t>(e.m_nNote));
        }
        zones.DeleteUnmarkedZones();
    }
}
