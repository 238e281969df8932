/*
 * Lets the dispatcher drive the session and the voice engine through the IDispatcherEngine
 * interface, so its own code needs neither class.
 */
#pragma once
// The dispatcher's engine operations on the application's session facade and voice engine.
#include "Common/Core/Dispatcher/DVDispatcherServices.h"

class AudioEngine;
class SessionMgr;

class SessionDispatcherEngine final : public IDispatcherEngine
{
public:
    SessionDispatcherEngine(SessionMgr& session, AudioEngine& voices);

    void StopPlaying() override;
    bool IsRecording() const override;
    bool IsRecordingAudioStream() const override;
    void StopRecording(bool discard) override;
    eGroupDataMode GetSelectedGroupMode() const override;
    bool Undo() override;
    bool Redo() override;
    void ClearSelectedPattern() override;
    void DoubleSelectedPattern() override;
    void ReloadEmptyProjectSounds() override;
    void SetOutputLatency(double seconds) override;
    void StopAllVoices() override;
    int NumVoicesActive() const override;

private:
    // Both objects are borrowed, not owned: they must outlive this one, and as references they
    // cannot be exchanged after construction.
    SessionMgr& m_session;
    AudioEngine& m_voices;
};
