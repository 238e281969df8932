#pragma once
// What the dispatcher drives: the session facade and the voice engine, the device screens and the
// application delegate, the device audio, and the start and stop of the content services. Each comes in
// through the dispatcher's constructor, so a test hands in its own and the program the shared ones.
#include <functional>
#include <optional>

class AudioEngine;
class ProjectInfo;
class RemoteIO;
class SessionMgr;

namespace foundation {
class UserDefaults;
}

// What the dispatcher asks of the root screens and the application delegate. Main thread.
class IDispatcherScreens
{
public:
    virtual ~IDispatcherScreens() = default;
    virtual bool isAppActive() const = 0;
    virtual void processLoadingNewProject() = 0;
    virtual void processUnloadingProject() = 0;
    // The performance screen's left tool panel (tablet).
    virtual void refreshPerformanceLeftPanel() = 0;
};

// The transport of a host that plays our output, as its callbacks report it.
struct HostTransportState
{
    bool playing = false;
    bool recording = false;
};

struct DispatcherServices
{
    SessionMgr* session = nullptr;                // null: the application's session (createSessionMgr)
    AudioEngine* voices = nullptr;                // null: AudioEngine::get()
    RemoteIO* remoteIO = nullptr;                 // required
    ProjectInfo* projectInfo = nullptr;           // null: ProjectInfo::get()
    foundation::UserDefaults* defaults = nullptr; // null: the standard defaults
    IDispatcherScreens* screens = nullptr;        // null until the root screens exist: nothing to refresh
    std::function<bool()> isContentDatabaseReady;
    std::function<void()> closeContentDatabase;
    std::function<void()> startPackManager;
    std::function<void()> stopPackManager;
    std::function<void()> rebuildProjectLists;
    std::function<void()> releaseFolderScanner;
    // nullopt when the host's callbacks cannot be read or it reports no transport state. any thread
    std::function<std::optional<HostTransportState>()> hostTransport;
    // The program's start-up when the dispatcher is made (user folders, metronome, the groups' first
    // modes); off for a dispatcher over a session a screen test has set up itself.
    bool startUp = true;
};
