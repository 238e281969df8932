#include "Common/Core/Dispatcher/SessionDispatcherEngine.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdio>

SessionDispatcherEngine::SessionDispatcherEngine(SessionMgr& session, AudioEngine& voices)
    : m_session(session), m_voices(voices)
{}

void SessionDispatcherEngine::StopPlaying()
{
    m_session.StopPlaying();
}

bool SessionDispatcherEngine::IsRecording() const
{
    return m_session.IsRecording();
}

bool SessionDispatcherEngine::IsRecordingAudioStream() const
{
    return m_session.IsRecordingAudioStream();
}

void SessionDispatcherEngine::StopRecording(bool discard)
{
    m_session.StopRecording(discard);
}

eGroupDataMode SessionDispatcherEngine::GetSelectedGroupMode() const
{
    return m_session.GetGroupMode(m_session.m_iSelectedGroup);
}

bool SessionDispatcherEngine::Undo()
{
    return m_session.Undo();
}

bool SessionDispatcherEngine::Redo()
{
    return m_session.Redo();
}

// TODO(#14): forward to SessionMgr::ClearPattern and SessionMgr::DoublePattern once the session's
// editing entry points are merged; until then the same steps on the song, the history and the sequencer.
void SessionDispatcherEngine::ClearSelectedPattern()
{
    const SelectedPattern pattern = m_session.m_selectedPattern;
    m_session.StopRecording(false);
    ProjectData& song = m_session.GetProjectData();
    const int bars = song.GetPatternLength(pattern);
    song.ClearPattern(pattern);
    m_session.RefreshSequencerPlayback();
    char text[64];
    std::snprintf(text, sizeof text, "Cleared a%s %d bar pattern", bars == 8 ? "n" : "", bars);
    m_session.CaptureUndoPoint(text, pattern.m_nGroup);
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.post("DVSequencerPatternLengthDidClear");
    centre.post("DVSequencerPatternLengthDidChange");
    m_session.GetSequencer()->recalculateSceneStartTime(song);
}

void SessionDispatcherEngine::DoubleSelectedPattern()
{
    const SelectedPattern pattern = m_session.m_selectedPattern;
    m_session.StopRecording(false);
    ProjectData& song = m_session.GetProjectData();
    song.DoublePattern(pattern);
    m_session.CaptureUndoPoint("Doubled Pattern", pattern.m_nGroup);
    foundation::NotificationCenter::defaultCenter().post("DVSequencerPatternLengthDidChange");
    m_session.GetSequencer()->recalculateSceneStartTime(song);
    m_session.RefreshSequencerPlayback();
}

void SessionDispatcherEngine::ReloadEmptyProjectSounds()
{
    m_session.ReloadEmptyProjectSounds();
}

void SessionDispatcherEngine::SetOutputLatency(double seconds)
{
    m_session.GetAudioControl().SetOutputLatency(seconds);
}

void SessionDispatcherEngine::StopAllVoices()
{
    m_voices.stopAllVoices(-1);
}
