#include "Common/Main/BaseAppDelegate.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Memory.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Core/iTunesImporter/DVITunesCacheManager.h"
#include "Common/Core/iTunesImporter/DVITunesSongViewModel.h"
#include "Common/Main/AppShell.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/Projects/DVUnsavedWorkQuestions.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/routing/RoutingController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>
#include <future>

namespace {

constexpr double kEngineTickSeconds = 0.01;
// The routing package has no change notification here: its state is looked at this often.
constexpr double kRoutingWatchSeconds = 0.1;
constexpr double kOverlayFadeSeconds = 0.1;

// The dispatcher lives for the whole process, the delegate does not: it reaches the root screens through
// this forwarder, which the delegate leaves when it goes.
class DelegateScreens : public IDispatcherScreens
{
public:
    static DelegateScreens& shared()
    {
        static DelegateScreens screens;
        return screens;
    }
    BaseAppDelegate* target = nullptr;

    bool isAppActive() const override { return target != nullptr && target->isAppActive(); }
    void processLoadingNewProject() override
    {
        if (target) target->processLoadingNewProject();
    }
    void processUnloadingProject() override
    {
        if (target) target->processUnloadingProject();
    }
    void refreshPerformanceLeftPanel() override
    {
        if (target) target->refreshPerformanceLeftPanel();
    }
};

} // namespace

BaseAppDelegate::BaseAppDelegate(SessionMgr& session, bool tablet)
    : m_session(session), m_tablet(tablet),
      m_dialogManager(std::make_unique<DVDialogManager>(DVDialogManager::defaultEnvironment(this, tablet))),
      m_dialogServices(std::make_unique<DVDialogServices>(*m_dialogManager)),
      m_toolTipManager(std::make_unique<DVToolTipManager>(tablet)),
      m_freeMemory([] { return UIDeviceMemory::freeMemory(); })
{
    // The pattern-edit modes switch the engine's step mode in this delegate's session.
    DVPatternEditState::shared().reset();
    DVPatternEditState::shared().attachSession(&session);
    // A new session of the program starts the help and the feature pages from their beginnings.
    DVMenuPagesState::shared().reset();
    // Common modes: the engine keeps being pumped while the user scrolls or drags. It rests with the loop
    // while the engine is quiet: the render thread marks every period that sounds or reports.
    m_mainRunLoopTimer = foundation::RunLoop::main().scheduleTimer(
        kEngineTickSeconds, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
    Analytics::initialize();
    // The store screens ask the loaded project which packs it misses or uses, and unload removed packs.
    auto& store = DVStoreServices::shared();
    store.isExpansionMissingForCurrentProject = [&session](const std::string& productID) {
        return session.IsExpansionMissingForCurrentProject(productID);
    };
    store.isExpansionInUse = [&session](const std::string& folder) {
        return session.IsExpansionInUse(folder);
    };
    store.unloadDeletedSamples = [&session](const std::string& folder) {
        session.UnloadDeletedSamples(folder);
    };
    // Feature discovery lists the pressure features by the engine's answer, and the engine's arpeggiator
    // setters report their steps to the shared manager (made on its first use).
    DVFeatureManager::setSharedEnvironment({[&session] { return session.Has3DTouch(); }, {}});
    // The sound browser's media-library source shows the music collection, whichever screen opens it.
    DVITunesSongViewModel::registerWithBrowserFactory();
    SessionMgr::SetFeatureStepHandler(
        [](int feature, int step) { DVFeatureManager::instance().markFeatureStepComplete(feature, step); },
        tablet);
    m_shell = std::make_unique<AppShell>(*this, session);
    m_unsavedWorkQuestions =
        std::make_unique<DVUnsavedWorkQuestions>(*m_dialogManager, *m_dialogServices, *m_shell);
}

BaseAppDelegate::~BaseAppDelegate()
{
    if (DVPatternEditState::shared().attachedSession() == &m_session)
        DVPatternEditState::shared().attachSession(nullptr);
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_mainRunLoopTimer);
    loop.invalidateTimer(m_routingWatch);
    if (m_routing) RemoteIO::get().setSenderPort(nullptr);
    if (DelegateScreens::shared().target == this) DelegateScreens::shared().target = nullptr;
    if (ui::Application::shared().delegate() == this) ui::Application::shared().setDelegate(nullptr);
    auto& store = DVStoreServices::shared();
    store.isExpansionMissingForCurrentProject = nullptr;
    store.isExpansionInUse = nullptr;
    store.unloadDeletedSamples = nullptr;
    // The shared manager outlives this delegate and its session.
    DVFeatureManager::setSharedEnvironment({});
    SessionMgr::SetFeatureStepHandler(nullptr);
}

DVAppShell& BaseAppDelegate::shell()
{
    return *m_shell;
}

void BaseAppDelegate::loadAppStore(std::function<void()> finished)
{
    // The tablet's store is its menu's store page: the menu opens there next.
    setLastMenuState(DVMenuPageStore);
    if (finished) finished();
}

void BaseAppDelegate::closeAppStore() {}

void BaseAppDelegate::runLoop()
{
    m_session.RunLoop();
    // A song may fall silent for a while and still be playing: its sequencer needs the tick.
    if (m_session.NeedsTicking()) foundation::RunLoop::main().markActive();
}

bool BaseAppDelegate::startSystem()
{
    // Before the start-up creates the dispatcher, so that its refreshes reach the root screens.
    DelegateScreens::shared().target = this;
    DispatcherServices services = DVDispatcher::defaultServices();
    services.screens = &DelegateScreens::shared();
    DVDispatcher::startOnDevice(std::move(services), m_tablet);
    startEngineSystem(m_session);
    return commonLaunch();
}

void BaseAppDelegate::sessionInitialized(SessionMgr& session)
{
    // The window's frame (its own frame() draws the next picture).
    if (const ui::Window* w = window()) session.SetScreenWidth(static_cast<float>(w->View::frame().width()));
}

bool BaseAppDelegate::commonLaunch()
{
    m_session.Enable3DTouch(has3DTouch());
    lastSamplerState = DVSamplerPageEdit;
    setPatternEditEraseMode(false);
    setPatternEditMuteMode(false);
    return true;
}

void BaseAppDelegate::stopAudioSession(bool stopUnit)
{
    RemoteIO::get().stopSession(stopUnit);
}

void BaseAppDelegate::closeApplication()
{
    DVDispatcher::sharedInstance().closeApp();
}

bool BaseAppDelegate::isShowingToolTip() const
{
    return m_toolTipManager->isShowingToolTip();
}

void BaseAppDelegate::setToolTipParentView(ui::Ref<ui::View> view)
{
    m_toolTipManager->setParentView(std::move(view));
}

bool BaseAppDelegate::keyCommand(const std::string& name)
{
    if (name != "Space") return false;
    if (m_session.IsPlaying())
        m_shell->stopPlaying();
    else
        m_shell->startPlaying();
    return true;
}

void BaseAppDelegate::stopRecording()
{
    if (DVRootBase* root = deviceRoot()) root->stopRecording();
}

void BaseAppDelegate::startPlaying()
{
    if (DVRootBase* root = deviceRoot())
        root->startPlaying();
    else
        m_session.StartPlaying();
}

void BaseAppDelegate::stopPlaying()
{
    if (DVRootBase* root = deviceRoot())
        root->stopPlaying();
    else
        m_session.StopPlaying();
}

void BaseAppDelegate::setupRoutingController()
{
    if (m_routing) return;
    m_routing = std::make_unique<routing::Controller>();
    // Without a JACK server the controller stays idle: no connection, nothing holds the engine.
    if (m_routing->start()) RemoteIO::get().setSenderPort(&m_routing->senderPort());
    m_routing->setPlayToggleTrigger([this] { routingPlayTrigger(); });
    m_session.SetRoutingController(m_routing.get());
    m_lastRouting = routingState();
    m_routingWatch = foundation::RunLoop::main().scheduleTimer(
        kRoutingWatchSeconds, true,
        [this] {
            const RoutingState now = routingState();
            if (now.connected != m_lastRouting.connected || now.activeMember != m_lastRouting.activeMember) {
                const bool connectionsChanged = now.connected != m_lastRouting.connected;
                m_lastRouting = now;
                routingStateChanged();
                if (connectionsChanged) this->connectionsChanged();
            }
        },
        foundation::TimerMode::Common, foundation::TimerPace::WhileActive);
}

RoutingState BaseAppDelegate::routingState() const
{
    RoutingState s;
    if (!m_routing) return s;
    // A JACK reader is the desktop's routing host; there is no Inter-App Audio and no session membership.
    s.connected = s.hostConnected = m_routing->isConnected();
    return s;
}

bool BaseAppDelegate::routingConnected() const
{
    return routingState().hostConnected;
}

void BaseAppDelegate::connectionsChanged()
{
    if (routingState().connected)
        m_session.SetLinkActive(true);
    else if (!m_session.IsPlaying())
        m_session.SetLinkActive(false);
}

void BaseAppDelegate::routingPlayTrigger()
{
    if (m_session.IsPlaying())
        stopPlaying();
    else
        startPlaying();
}

void BaseAppDelegate::routingPlayToggle()
{
    // JACK shows no play button; the transport state is what the trigger toggles.
}

bool BaseAppDelegate::has3DTouch() const
{
    return ui::DeviceProfile::current().forceTouch;
}

void BaseAppDelegate::setPatternEditEraseMode(bool on)
{
    DVPatternEditState::shared().setEraseMode(on);
}

void BaseAppDelegate::setPatternEditMuteMode(bool on)
{
    DVPatternEditState::shared().setMuteMode(on);
}

void BaseAppDelegate::setPatternEditStepMode(bool on)
{
    DVPatternEditState::shared().setStepMode(on);
}

void BaseAppDelegate::showOverlay(bool animate)
{
    if (m_overlay) return;
    ui::View* root = UIApplicationDVAdditional::rootView();
    if (!root) return;
    m_overlay = ui::make<ui::View>(root->bounds());
    m_overlay->setBackgroundColor(UIColorDVAdditional::overlayColor());
    root->addSubview(m_overlay);
    if (animate) {
        m_overlay->setAlpha(0);
        ui::AnimationOptions o;
        o.duration = kOverlayFadeSeconds;
        ui::animate(o, [v = m_overlay] { v->setAlpha(1); });
    }
}

void BaseAppDelegate::hideOverlay()
{
    if (!m_overlay) return;
    m_overlay->removeFromSuperview();
    m_overlay.reset();
}

void BaseAppDelegate::hideOverlayAnimated()
{
    if (!m_overlay) return;
    ui::Ref<ui::View> overlay = m_overlay;
    ui::AnimationOptions o;
    o.duration = kOverlayFadeSeconds;
    ui::animate(
        o, [overlay] { overlay->setAlpha(0); },
        [this, overlay](bool) {
            overlay->removeFromSuperview();
            if (m_overlay == overlay) m_overlay.reset();
        });
}

void BaseAppDelegate::deleteUnusedSamples()
{
    ProjectInfo::get().deleteUnusedSamples();
}

bool BaseAppDelegate::freeMemoryMB(double megabytes, std::string* refusal)
{
    // One run at a time, whichever thread asks: the flag is taken atomically.
    bool expected = false;
    if (!m_freeMemoryIsOngoing.compare_exchange_strong(expected, true)) {
        if (refusal != nullptr) *refusal = kFreeMemoryBusyText;
        return false;
    }
    const double before = m_freeMemory();
    // The sample pool belongs to the main thread.
    if (foundation::isMainThread()) {
        deleteUnusedSamples();
    } else {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> purged = done->get_future();
        foundation::RunLoop::main().post([this, done] {
            deleteUnusedSamples();
            done->set_value();
        });
        purged.wait();
    }
    const double after = m_freeMemory();
    const bool enough = after >= megabytes;
    foundation::logMessage("Free Memory (%.2f MB) %s! Bevore %.2f  After: %.2f", megabytes,
                           enough ? "SUCCESSFUL" : "NOT ENOUGH", before, after);
    if (!enough && refusal != nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, kNotEnoughMemoryFormat, std::ceil(megabytes), std::floor(after));
        *refusal = text;
    }
    m_freeMemoryIsOngoing.store(false);
    return enough;
}

void BaseAppDelegate::installRoot(ui::Window& window, const ui::Ref<ui::ViewController>& root)
{
    root->view().setFrame(window.bounds());
    root->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    window.setRootViewController(root);
    DVITunesCacheManager::clearCache();
    setToolTipParentView(root->viewRef());
}

bool BaseAppDelegate::isContentDatabaseReady() const
{
    return CoreDataManager::sharedInstance().isReady();
}

void BaseAppDelegate::loadWorkingCopy()
{
    ProjectIO io;
    io.loadTmpProject();
    if (ProjectIO::isWorkingCopyHeldBack())
        DVAlertService::raise("Warning",
                              "The sound library could not be opened, so the working copy was opened without "
                              "its sounds. It will not be saved over until it is opened with them again.",
                              "OK");
    io.alertIfWorkingCopyMovedAside();
    // The working copy or, failing it, the demo is open now: the screens show it either way.
    processLoadingNewProject();
}

bool BaseAppDelegate::saveOpenProject()
{
    // Saved in place only where it came from in the user library. Anything else (never saved, a factory
    // or template project) is not written under its name, which could replace an unrelated user project:
    // false, and the caller asks for a name.
    const std::string path = ProjectInfo::get().getProjectPath();
    if (!ProjectParser::isUserProject(path) || !DVDispatcher::sharedInstance().saveProject(path))
        return false;
    ProjectParser::updateProjects();
    return true;
}

void BaseAppDelegate::importWaveOrProject()
{
    if (importView_) return;
    importView_ = std::make_shared<DVImportViewController>();
    importView_->setDelegate(this);
    // Held here too: with nothing to import, the import ends inside startImport and is released then.
    const std::shared_ptr<DVImportViewController> running = importView_;
    running->startImport();
}

void BaseAppDelegate::importViewShouldClose()
{
    importView_.reset();
}
