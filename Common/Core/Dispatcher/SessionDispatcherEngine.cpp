/*
 * Forwards the dispatcher's requests to two objects held by reference: transport, recording, undo,
 * pattern and latency calls go to the session, voice calls to the voice engine. It keeps no state
 * of its own, so every answer is the current one.
 */
#include "Common/Core/Dispatcher/SessionDispatcherEngine.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/Session/SessionMgr.h"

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
    // The selection is read at the moment of the call, so a group chosen since the last call
    // counts at once.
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

void SessionDispatcherEngine::ClearSelectedPattern()
{
    m_session.ClearPattern(m_session.m_selectedPattern);
}

void SessionDispatcherEngine::DoubleSelectedPattern()
{
    m_session.DoublePattern(m_session.m_selectedPattern);
}

void SessionDispatcherEngine::ReloadEmptyProjectSounds()
{
    m_session.ReloadEmptyProjectSounds();
}

void SessionDispatcherEngine::SetOutputLatency(double seconds)
{
    m_session.SetOutputLatency(seconds);
}

void SessionDispatcherEngine::StopAllVoices()
{
    // No channel is singled out: -1 goes where the kit loader passes one pad's channel number.
    m_voices.stopAllVoices(-1);
}

int SessionDispatcherEngine::NumVoicesActive() const
{
    return m_voices.getNumVoicesActive(-1);
}
