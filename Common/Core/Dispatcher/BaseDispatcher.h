#pragma once
// The device-independent half of the dispatcher: the audio route handling (microphone and speaker state,
// broken recordings, session restarts, output latency), the host transport, and saving the project.
// Main thread, except updateInterAppTransport (any thread).
#include "Common/Core/Dispatcher/DVDispatcherServices.h"

#include <string>

// "User Library/Projects/<name>.dvlprj" for a typed project name; nullopt when the name could leave the
// projects folder or is not a plain file name (a separator, "." or "..", a leading ".", a control
// character, nothing at all).
std::optional<std::string> projectPathForName(const std::string& name);

class BaseDispatcher
{
public:
    static constexpr const char* kBluetoothConnected = "DVBluetoothConnected";
    static constexpr const char* kExternalSpeakerUsed = "DVExternalSpeakerUsed";
    static constexpr const char* kInternalSpeakerUsed = "DVInternalSpeakerUsed";
    static constexpr const char* kInterAppTransportChanged = "DVInterAppTransportChanged";
    static constexpr const char* kInterAppPlayingKey = "DVInterAppPlaying";
    static constexpr const char* kInterAppRecordingKey = "DVInterAppRecording";
    static constexpr double kMinimumSessionRate = 44100.0;

    explicit BaseDispatcher(DispatcherServices services);
    virtual ~BaseDispatcher() = default;
    BaseDispatcher(const BaseDispatcher&) = delete;
    BaseDispatcher& operator=(const BaseDispatcher&) = delete;

    // Reads the session's current route into the live setup and decides on a restart.
    void updateAudioRoute();
    // Posts "DVInterAppTransportChanged" on the main loop with the host's playing and recording flags;
    // nothing when the host reports no transport. any thread
    void updateInterAppTransport();
    // Stops an audio-stream recording the route broke, then posts which speaker is in use.
    void updateStatusForRecording();
    // Recordings keep no tempo-synced state of their own here: nothing to do.
    virtual void stopRecordSync() {}
    // A path relative to the user content root.
    bool saveProject(const std::string& path);
    bool saveProjectByName(const std::string& name);

    void setScreens(IDispatcherScreens* screens) { m_services.screens = screens; }
    // For the screens that must silence the engine before they replace or write the project: every
    // channel's voices.
    void stopAllVoices();
    // The voices still sounding in every group.
    int numVoicesActive() const;

protected:
    ProjectInfo& info() const;
    SessionMgr& session() const;
    AudioEngine& voices() const;
    RemoteIO& remoteIO() const { return *m_services.remoteIO; }
    IDispatcherScreens* screens() const { return m_services.screens; }

    DispatcherServices m_services;
};
