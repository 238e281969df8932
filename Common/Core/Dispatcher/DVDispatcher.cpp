/*
 * Builds the one dispatcher the process shares, in its tablet or phone form, and lets it answer
 * system events and whole-project operations. startOnDevice stores the services and the device
 * kind, and the next sharedInstance call makes the matching object from them. Its constructor runs
 * the project start-up when the services ask for it and then subscribes to audio and sound-pack
 * notifications, which onMainThread carries to the main thread before a handler runs. Project work
 * goes to SessionMgr and ProjectIO, and the screens are told afterwards when a load has to show.
 */
#include "Common/Core/Dispatcher/DVDispatcher.h"

#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/FileParser.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "Common/Core/Dispatcher/DVDispatcherIPhone.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* kPatternLengthDidClear = sessionnote::kSequencerPatternLengthDidClear;
constexpr const char* kInstalledKey = "Installed";
constexpr std::int64_t kInterruptionEnded = 0;

std::optional<DispatcherServices>& sharedServices()
{
    static std::optional<DispatcherServices> services;
    return services;
}

// The device of the latest launch.
bool& sharedOnTablet()
{
    // Holds until startOnDevice says otherwise, so a sharedInstance call without a launch makes
    // the tablet dispatcher.
    static bool tablet = true;
    return tablet;
}

} // namespace

void DVDispatcher::setSharedServices(DispatcherServices services)
{
    // Read when sharedInstance makes a dispatcher; one that already exists keeps the services it
    // was constructed with.
    sharedServices() = std::move(services);
}

namespace {

DVDispatcher*& sharedSlot()
{
    static DVDispatcher* instance = nullptr;
    return instance;
}

} // namespace

DVDispatcher& DVDispatcher::sharedInstance()
{
    // Never destroyed: the audio system and the screens may reach it until the process ends.
    DVDispatcher*& instance = sharedSlot();
    if (instance == nullptr) {
        DispatcherServices services = sharedServices() ? *sharedServices() : defaultServices();
        if (sharedOnTablet())
            instance = new DVDispatcherIPad(services);
        else
            instance = new DVDispatcherIPhone(services);
    }
    return *instance;
}

void DVDispatcher::startOnDevice(DispatcherServices services, bool tablet)
{
    // Services and device kind are stored before the early return below, because the next
    // sharedInstance call needs them when no dispatcher exists yet.
    setSharedServices(std::move(services));
    sharedOnTablet() = tablet;
    DVDispatcher*& instance = sharedSlot();
    // dynamic_cast of a null pointer gives null, so the null test below has to come before the
    // device comparison counts. With a tablet dispatcher in place and tablet false, pad is true,
    // the two differ, and the old one is retired.
    const bool pad = dynamic_cast<DVDispatcherIPad*>(instance) != nullptr;
    if (instance == nullptr || pad == tablet) return;
    // A start on the other device after a quit in the same process: the previous start's dispatcher stops
    // listening and stays reachable for whatever still holds it; the next use makes this device's one.
    instance->stopObserving();
    // The list is itself left on the heap, so the retired dispatchers are not destroyed when the
    // process exits.
    static auto* retired = new std::vector<DVDispatcher*>();
    retired->push_back(std::exchange(instance, nullptr));
}

void DVDispatcher::stopObserving()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (const foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    m_observers.clear();
    centre.removeObserver(m_clearObserver);
    m_clearObserver = foundation::kInvalidObserverToken;
    // A fresh token lets the old one expire, so handler calls already queued on the main loop find
    // their weak pointer empty and do nothing. Removing the observers alone would not stop those.
    m_alive = std::make_shared<char>(0);
}

DVDispatcher::DVDispatcher(DispatcherServices services) : BaseDispatcher(std::move(services))
{
    foundation::UserDefaults& defaults =
        m_services.defaults != nullptr ? *m_services.defaults : foundation::UserDefaults::standard();
    // No key at all is the very first start; the flag is cleared for every later one.
    isVeryFirstStartOfThisApp_ = !defaults.contains(kFirstStartKey) || defaults.boolForKey(kFirstStartKey);
    // Written back at once; the member keeps this run's answer for loadApp, which comes later.
    defaults.setBool(kFirstStartKey, false);

    // Comes before the subscriptions, so notifications posted during the start-up do not reach
    // this object's handlers.
    if (m_services.startUp) {
        ProjectIO io;
        io.initDrumvaleOnStartUp();
        io.initMetronome();
    }

    auto& centre = foundation::NotificationCenter::defaultCenter();
    auto subscribe = [&](const char* name, void (DVDispatcher::*handler)(const foundation::Notification&)) {
        // The tokens are collected so that stopObserving can remove these subscriptions, whose
        // lambdas hold a bare this pointer.
        m_observers.push_back(centre.addObserver(
            name, [this, handler](const foundation::Notification& note) { onMainThread(handler, note); },
            this));
    };
    subscribe(audio::kInterruptionNotification, &DVDispatcher::interruptionNotification);
    subscribe(audio::kRouteChangeNotification, &DVDispatcher::audioRouteChange);
    subscribe(audio::kMediaServicesResetNotification, &DVDispatcher::mediaServicesReset);
    subscribe(kDVExpansionInstallationStateChanged, &DVDispatcher::expansionInstalled);
}

DVDispatcher::~DVDispatcher()
{
    stopObserving();
}

void DVDispatcher::onMainThread(void (DVDispatcher::*handler)(const foundation::Notification&),
                                const foundation::Notification& note)
{
    // The session's events touch the live setup, the metronome and the screens, which belong to the
    // main thread.
    if (foundation::isMainThread()) {
        (this->*handler)(note);
        return;
    }
    // The token is held weakly, since a strong copy would keep itself alive and the check could
    // not fail. The notification is captured by value, because the caller's reference may be gone
    // by the time the main loop runs the task.
    std::weak_ptr<char> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, handler, note] {
        if (alive.lock()) (this->*handler)(note);
    });
}

void DVDispatcher::interruptionNotification(const foundation::Notification& note)
{
    // The start of an interruption is ignored; the session is rebuilt once the interruption has
    // ended.
    if (note.userInfo.getInteger(audio::kInterruptionTypeKey) == kInterruptionEnded)
        remoteIO().resetSession(true);
}

void DVDispatcher::audioRouteChange(const foundation::Notification&)
{
    updateAudioRoute();
}

void DVDispatcher::mediaServicesReset(const foundation::Notification&)
{
    remoteIO().resetSession(true);
}

void DVDispatcher::expansionInstalled(const foundation::Notification& note)
{
    // A notification without the key counts as not installed, so the sounds are reloaded only
    // after a completed installation.
    if (note.userInfo.getBool(kInstalledKey).value_or(false)) session().ReloadEmptyProjectSounds();
}

void DVDispatcher::loadApp()
{
    // The project lists are rebuilt on the very first start alone, and before the pack manager
    // starts.
    if (isVeryFirstStartOfThisApp_ && m_services.rebuildProjectLists) m_services.rebuildProjectLists();
    if (m_services.startPackManager) m_services.startPackManager();
}

void DVDispatcher::closeApp()
{
    // The order matters: playback and the audio session stop before the project goes away, the
    // working copy is written while the project is still loaded, and the content database closes
    // after both. A failed save is logged and does not hold up the closing.
    session().StopPlaying();
    remoteIO().stopSession(true);
    remoteIO().uninitializeSession(true);
    if (m_services.stopPackManager) m_services.stopPackManager();
    ProjectIO io;
    if (!io.saveTmpProject()) foundation::logString(io.saveFailureMessage());
    io.unloadProjectWithoutUnloadingChannels();
    if (m_services.closeContentDatabase) m_services.closeContentDatabase();
    if (m_services.releaseFolderScanner) m_services.releaseFolderScanner();
}

// The engine posts "DVUndoPerformed" / "DVRedoPerformed" itself; posting again would make every observer
// act twice on one undo.
void DVDispatcher::undoOperation()
{
    session().Undo();
}

void DVDispatcher::redoOperation()
{
    session().Redo();
}

void DVDispatcher::clearOperation()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.removeObserver(m_clearObserver);
    m_clearObserver = centre.addObserver(
        kPatternLengthDidClear,
        [this](const foundation::Notification& note) { processSequencerPatternLengthDidClear(note); }, this);
    SessionMgr& project = session();
    // If the clear posts the length notification, the handler unsubscribes at the first one, so a
    // second would not reach it. The removal below covers a clear that posted none.
    project.ClearPattern(project.m_selectedPattern);
    // Subscribed only while the clear runs, also when it posted nothing.
    centre.removeObserver(m_clearObserver);
    m_clearObserver = foundation::kInvalidObserverToken;
}

void DVDispatcher::processSequencerPatternLengthDidClear(const foundation::Notification&)
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_clearObserver);
    m_clearObserver = foundation::kInvalidObserverToken;
}

void DVDispatcher::doubleOperation()
{
    SessionMgr& project = session();
    project.DoublePattern(project.m_selectedPattern);
}

void DVDispatcher::unloadProjectWithoutUnloadingChannels()
{
    // Voices are silenced first, so none is still sounding from the project while it is unloaded.
    stopAllVoices();
    ProjectIO().unloadProjectWithoutUnloadingChannels();
}

void DVDispatcher::unloadProjectAndUnloadChannels()
{
    stopAllVoices();
    ProjectIO().unloadProject();
}

bool DVDispatcher::loadRecentProject()
{
    // Without a content database there is no rebuild to wait for.
    if (m_services.isContentDatabaseReady && !m_services.isContentDatabaseReady()) return false;
    ProjectIO io;
    const bool loaded = io.loadTmpProject();
    // Asked of the same ProjectIO that did the load, and whether or not the load succeeded.
    io.alertIfWorkingCopyMovedAside();
    return loaded;
}

bool DVDispatcher::loadProject(const std::string&)
{
    return false;
}

bool DVDispatcher::loadRecentProjectAndRefresh()
{
    // The qualified name runs this class's version even where a device class overrides it, so the
    // refresh below is not preceded by an override's own work.
    const bool loaded = DVDispatcher::loadRecentProject();
    // Refused (the database rebuilds) or fallen back to the demo, the screens show what is loaded now.
    if (screens() != nullptr) screens()->processLoadingNewProject();
    return loaded;
}

bool DVDispatcher::loadProjectAndRefresh(const std::string& path)
{
    const bool loaded = ProjectIO().loadProject(path);
    // Unlike the recent project, a failed load here leaves the screens as they are.
    if (loaded && screens() != nullptr) screens()->processLoadingNewProject();
    return loaded;
}

// RemoteIO is fetched right away, while the callbacks look up their singletons when they run, so
// building the services does not itself create the database or the pack manager. The project info,
// session and voices are not set here; where those pointers are null, the base class accessors use
// the application's own objects.
DispatcherServices DVDispatcher::defaultServices()
{
    DispatcherServices services;
    services.remoteIO = &RemoteIO::get();
    services.isContentDatabaseReady = [] { return CoreDataManager::sharedInstance().isReady(); };
    services.closeContentDatabase = [] { CoreDataManager::sharedInstance().shutDown(); };
    services.startPackManager = [] { ExpansionManager::sharedManager().start(); };
    services.stopPackManager = [] { ExpansionManager::sharedManager().stop(); };
    services.rebuildProjectLists = [] { ProjectParser::updateProjects(); };
    services.releaseFolderScanner = [] { FileParser::releaseInstance(); };
    return services;
}
