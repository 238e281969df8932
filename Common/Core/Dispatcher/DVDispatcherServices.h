#pragma once
// What the dispatcher drives: the session facade and the voice engine, the device screens and the
// application delegate, the device audio, and the start and stop of the content services. Each comes in
// through the dispatcher's constructor, so a test hands in its own and the program the shared ones.
#include "Common/AudioEngine/PatternClasses/GroupData.h"

#include <functional>
#include <optional>

class ProjectInfo;
class RemoteIO;

namespace foundation {
class UserDefaults;
}

// The session facade's operations the dispatcher runs. Main thread.
class IDispatcherEngine
{
public:
    virtual ~IDispatcherEngine() = default;
    virtual void StopPlaying() = 0;
    virtual bool IsRecording() const = 0;
    virtual bool IsRecordingAudioStream() const = 0;
    virtual void StopRecording(bool discard) = 0;
    virtual eGroupDataMode GetSelectedGroupMode() const = 0;
    // Both post "DVUndoPerformed" / "DVRedoPerformed" themselves when they changed something.
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    // On the session's selected pattern. Clearing posts "DVSequencerPatternLengthDidClear" while it runs.
    virtual void ClearSelectedPattern() = 0;
    virtual void DoubleSelectedPattern() = 0;
    virtual void ReloadEmptyProjectSounds() = 0;
    virtual void SetOutputLatency(double seconds) = 0;
    // Releases the voices of every channel.
    virtual void StopAllVoices() = 0;
    // The voices still sounding in every group.
    virtual int NumVoicesActive() const { return 0; }
};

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
    IDispatcherEngine* engine = nullptr;          // required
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
