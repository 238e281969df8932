// The sequencer's transport, mixdown start and scene selection, and re-planning after edits.
#include "Common/AudioEngine/Sequencer/Sequencer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Sequencer/SequencerTime.h"

#include <algorithm>
#include <limits>

// Has an effect only from the stopped state, so callers that want a restart call stopPlaying
// first.
void Sequencer::startPlaying(ProjectData& project, bool record, bool linkConnected)
{
    if (m_nTransportState != kStopped) return;
    m_nTransportState = kPlaying;
    m_audioControl.SetRepeatGridAbsolute(true);
    const MixMusicTime now = GetCurrMusicTime();
    for (int g = 0; g < engine::kGroupCount; ++g) {
        ArpPlayer& arp = m_aArpPlayers[static_cast<std::size_t>(g)];
        arp.SetGridSync(true);
        arp.RestartSequence(now, now);
        if (arp.IsEnabled())
            m_audioControl.ReleaseAllNotes(engine::channelFor(g, engine::kKeysChannelIndex), 4);
    }
    post(seqmsg::kTransport, 0, 0, 0, true);
    // Set before initPlay, which reads the state to decide on a count-in.
    if (record) m_nTransportState = kRecordingFromStop;
    initPlay(project, linkConnected);
}

// Restarts the music clock. Playback is stopped and notes are released, the marks and scenes are
// reset, and a first pass plans events before playback starts, so that the beginning is already
// queued when the clock runs.
void Sequencer::initPlay(ProjectData& project, bool linkConnected)
{
    m_audioControl.StopPlayback();
    m_audioControl.ReleaseAllNotes(-1, kReadAsNow);
    m_bRecordedSpan = false; // music time begins anew
    // The lowest possible value, so no time counts as lying before the recording until a punch-in
    // sets a real one.
    m_tRecordedFrom = std::numeric_limits<std::int64_t>::min();
    m_tSubmittedTo = 0;
    if (m_nTransportState == kRecordingFromStop) {
        m_bCountInPending = false;
        const std::int64_t inBar = m_audioControl.GetAbsoluteMusicTime() % engine::kMusicTimePerBar;
        // Two beats into the shared bar the count-in is left pending and the mark stays at 0. From
        // three beats on, or without a link, the music starts at kCountInStart.
        if (linkConnected && inBar < 3 * engine::kMusicTimePerBeat)
            m_bCountInPending = true; // the clicks follow the shared timeline's bar instead
        else
            m_tSubmittedTo = kCountInStart;
    }
    m_audioControl.SetNextMusicStartTime(m_tSubmittedTo);
    m_aGroupSubmittedTo.fill(m_tSubmittedTo);
    m_selectedScene.m_tStartTime = 0;
    if (m_ePlayMode == SeqPlayModeLoop) {
        m_onDeckScene = SeqSelectedScene();
        m_nextBarScene = SeqSelectedScene();
    }
    // Modes above SeqPlayModeQueued keep the playing scene they already have, so this test depends
    // on the order of the mode values.
    if (m_ePlayMode <= SeqPlayModeQueued) m_playingScene = SeqSelectedScene(m_selectedScene.m_nSceneID, 0);
    m_bRestartingClock = true;
    ProcessSequencer(project, 0, true);
    m_bRestartingClock = false;
    m_audioControl.StartPlayback();
}

// Ends a recording first, while the state still says that one is running: stopRecording checks
// that state and leaves it at kPlaying, which is then overwritten with kStopped.
void Sequencer::stopPlaying(ProjectData& project)
{
    if (m_nTransportState == kStopped) return;
    if (m_nTransportState == kRecordingFromStop || m_nTransportState == kRecordingPunchIn)
        stopRecording(project, false);
    m_nTransportState = kStopped;
    m_audioControl.SetRepeatGridAbsolute(m_bLinkConnected);
    for (ArpPlayer& arp : m_aArpPlayers) arp.SetGridSync(m_bLinkConnected);
    post(seqmsg::kTransport, 0, 0, 0, false);
    // Through the engine's command ring: the voices belong to the render thread.
    m_engine.stopAllVoices(-1);
    m_audioControl.ReleaseAllNotes(-1, kReadAsNow);
    m_onDeckScene = SeqSelectedScene();
    m_nextBarScene = SeqSelectedScene();
    if (IsMetronomeOn()) m_audioControl.ReleaseAllNotes(engine::kMetronomeChannel, GetCurrMusicTime());
}

// The order matters: stopPlaying clears the queued scenes and lets startPlaying run, so the scenes
// and the mode are set between the two. The first scene of the list plays from 0 and the second
// waits on deck.
void Sequencer::BeginExporting(ProjectData& project, const std::string& path, bool tail)
{
    stopPlaying(project);
    const MixSamplePos frames =
        project.GetProjectMusicLength().ConvertToSamPos(project.GetBpm(), engine::kEngineSampleRate);
    m_audioControl.BeginExporting(path, frames + (tail ? kExportTailFrames : 0));
    const SceneList& scenes = project.GetSceneList();
    m_playingScene = SeqSelectedScene(scenes.GetSceneIDForPos(0), 0);
    m_onDeckScene = SeqSelectedScene(scenes.GetSceneIDForPos(1), 0);
    m_nextBarScene = SeqSelectedScene();
    m_ePlayMode = SeqPlayModeMixdownSong;
    startPlaying(project, false, false);
}

// Like BeginExporting, but for the selected scene alone, so nothing is put on deck.
void Sequencer::BeginExportingCurrentScene(ProjectData& project, const std::string& path, bool tail)
{
    stopPlaying(project);
    const MixSamplePos frames = project.GetSceneMusicLength(SelectedScene(m_selectedScene.m_nSceneID))
                                    .ConvertToSamPos(project.GetBpm(), engine::kEngineSampleRate);
    m_audioControl.BeginExporting(path, frames + (tail ? kExportTailFrames : 0));
    m_playingScene = SeqSelectedScene(m_selectedScene.m_nSceneID, 0);
    m_onDeckScene = SeqSelectedScene();
    m_nextBarScene = SeqSelectedScene();
    m_ePlayMode = SeqPlayModeMixdownScene;
    startPlaying(project, false, false);
}

void Sequencer::setSelectedScene(int sceneId, int bars)
{
    const MixMusicTime now = GetCurrMusicTime();
    MixMusicTime start = now;
    // Keeps the position within the loop when scenes change. With 4 bars, a start at 0 and now at
    // bar 5.5, the remainder is 1.5 and the new start is bar 4. With bars at 0 the scene starts
    // now.
    if (bars != 0) start = now - (now - m_selectedScene.m_tStartTime) % engine::barsToMusicTime(bars);
    m_selectedScene = SeqSelectedScene(sceneId, start);
    // A mixdown follows its own scenes, so a selection made during it must not change what plays.
    if (m_ePlayMode != SeqPlayModeMixdownSong && m_ePlayMode != SeqPlayModeMixdownScene)
        m_playingScene = m_selectedScene;
}

void Sequencer::setOnDeckScene(int sceneId)
{
    m_onDeckScene = SeqSelectedScene(sceneId, GetCurrMusicTime());
}

void Sequencer::setNextBarScene(int sceneId)
{
    m_nextBarScene = SeqSelectedScene(sceneId, GetCurrMusicTime());
}

// A scene queued for the next bar goes ahead of the one on deck; scene id -1 means none.
SeqSelectedScene Sequencer::GetNextScene() const
{
    return m_nextBarScene.m_nSceneID != -1 ? m_nextBarScene : m_onDeckScene;
}

// A scene that is only on deck does not count as waiting here.
bool Sequencer::IsSceneWaiting() const
{
    return m_nextBarScene.m_nSceneID != -1 || !(m_playingScene == m_selectedScene);
}

// For a scene other than the selected one it returns false and leaves position untouched.
bool Sequencer::GetScenePlaybackPos(MixMusicTime& position, int sceneId) const
{
    if (sceneId != m_selectedScene.m_nSceneID) return false;
    position = GetCurrMusicTime() - m_selectedScene.m_tStartTime;
    return true;
}

void Sequencer::recalculateSceneStartTime(ProjectData& project)
{
    if (m_playingScene.m_nSceneID == -1) return;
    const MixMusicTime length = project.GetLengthForSceneID(m_playingScene.m_nSceneID);
    // A length of 0 would keep the loop below from ever ending.
    if (length <= 0) return;
    const MixMusicTime now = GetCurrMusicTime();
    // Moves the start on by whole scene lengths. With length 4, start 0 and now at 9, it ends at
    // 8. A position exactly equal to the length is left as it is.
    while (now - m_playingScene.m_tStartTime > length)
        m_playingScene.m_tStartTime = m_playingScene.m_tStartTime + length;
}

// Sets the submitted marks back to the given time and releases the group's notes there, so that a
// later pass can plan again from that point. A group outside the valid range refreshes only the
// metronome channel.
void Sequencer::refreshGroupPattern(ProjectData& project, int group, MixMusicTime time)
{
    ProcessSequencer(project, time, false);
    m_tSubmittedTo = time;
    if (!engine::isValidGroup(group)) {
        m_audioControl.ReleaseAllNotes(engine::kMetronomeChannel, time);
        return;
    }
    m_aGroupSubmittedTo[static_cast<std::size_t>(group)] = time;
    for (int i = 0; i < engine::kChannelsPerGroup; ++i)
        m_audioControl.ReleaseAllNotes(engine::channelFor(group, i), time);
    if (project.GetGroupMode(group) != eGroupDataModeRecorder) return;

    // Regions already sounding at the refresh time restart their stream in the middle.
    const SelectedPattern pattern =
        project.GetSelectedPattern(SelectedScene(m_selectedScene.m_nSceneID), SelectedGroup(group));
    std::vector<PatternEvent> events;
    project.GetPatternEvents(pattern, events);
    const MixMusicTime period = engine::barsToMusicTime(project.GetPatternLength(pattern));
    const MixMusicTime p = period > 0 ? MixMusicTime(time % period) : MixMusicTime(0);
    GroupStreamPlayer& zones = m_aZonePlayers[static_cast<std::size_t>(group)];
    for (const PatternEvent& e : events) {
        const MixMusicTime length =
            e.m_tLength != 0 ? e.m_tLength : engine::tickToMusicTime(e.m_nLengthTicks);
        // The start is included and the end is not, so of two regions that touch, only the later
        // one restarts.
        if (!(e.m_tStart <= p && p < e.m_tStart + length)) continue;
        std::uint32_t stream = 0;
        MixSamplePos offset = 0;
        if (!zones.GetStreamIDAndOffsetForNoteNum(static_cast<std::uint32_t>(e.m_nNote), stream, offset))
            continue;
        // For a region at 4 with length 8 and p at 6, the stream starts 2 units in, on top of the
        // zone's own offset, and stops 4 + 8 - 6 = 6 units after the refresh time.
        const MixSamplePos into =
            MixMusicTime(p - e.m_tStart).ConvertToSamPos(project.GetBpm(), engine::kEngineSampleRate);
        if (m_nTransportState != kStopped)
            m_audioControl.StartStreamPlayback(stream, static_cast<unsigned>(group), time,
                                               time + (e.m_tStart + length - p), into + offset);
    }
}

// Picks the moment of the switch, refreshes each group from there, updates the playing scene and
// plans again.
void Sequencer::refreshPatternsForSceneSwitch(ProjectData& project, MixMusicTime time, bool immediate)
{
    const MixMusicTime barLine = seqtime::ceilTo(time, engine::kMusicTimePerBar);
    MixMusicTime switchTime;
    bool keepScene = false;
    bool newStart = true;
    // Events have already been submitted up to or past the bar line where the queued scene must
    // enter, so they have to be redone from that line.
    if (m_nextBarScene.m_nSceneID != -1 && m_tSubmittedTo >= barLine) {
        switchTime = barLine;
    } else if (m_playingScene.m_tStartTime >= time) {
        // The playing scene has not begun yet, so its own start is the switch point. An immediate
        // refresh keeps that scene and only plans it again.
        switchTime = m_playingScene.m_tStartTime;
        keepScene = immediate;
    } else {
        // Without immediate there is nothing to redo. With it the switch happens now, and newStart
        // stays false so that the next scene takes over the old start time and the position runs
        // on.
        if (!immediate) return;
        switchTime = time;
        newStart = false;
    }
    for (int g = 0; g < engine::kGroupCount; ++g) refreshGroupPattern(project, g, switchTime);
    m_tSubmittedTo = switchTime;
    if (!keepScene) {
        if (m_ePlayMode == SeqPlayModeSceneList || m_ePlayMode == SeqPlayModeQueued) {
            const SeqSelectedScene following = GetNextScene();
            if (following.m_nSceneID != -1) {
                m_playingScene = SeqSelectedScene(following.m_nSceneID,
                                                  newStart ? switchTime : m_playingScene.m_tStartTime);
                // The queued scene now plays: left queued, the next pass would start it once more.
                m_nextBarScene = SeqSelectedScene();
                m_onDeckScene = SeqSelectedScene();
            }
        } else if (m_ePlayMode == SeqPlayModeLoop) {
            m_playingScene = m_selectedScene;
        }
    }
    // When both are the same scene they must share one start time, or their positions would drift
    // apart.
    if (m_selectedScene.m_nSceneID == m_playingScene.m_nSceneID)
        m_playingScene.m_tStartTime = m_selectedScene.m_tStartTime;
    ProcessSequencer(project, 0, false);
}
