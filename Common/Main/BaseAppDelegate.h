#pragma once
// The application delegate every screen reaches (`baseAppDelegate`): it starts the system in its fixed
// order, pumps the engine every 0.01 s for the life of the process, owns the inter-app routing objects,
// follows the application's life cycle (what keeps running in the background, the working copy saved
// when leaving, what is refreshed on return), routes the URLs that open the program and holds the small
// UI state screens share between visits. The device delegates derive from it and forward the transport
// and lock hooks to their root controllers. Main thread only, except `freeMemoryMB`.
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/Main/AppShellRules.h"
#include "Common/Main/SystemStartUp.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Import/DVImportViewController.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Root/DVRootBase.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The notifications the application delegate posts (main thread, no object, no user info).
namespace appnote {
inline constexpr const char* kAppWillGoForeground = "DVAppWillGoForeground";
inline constexpr const char* kAppWillGoBackground = "DVAppWillGoBackground";
inline constexpr const char* kDrumvale1MigrationFinished = "DVDrumvale1MigrationFinished";
inline constexpr const char* kPatternEditDidActivate = patterneditnote::kPatternEditDidActivate;
inline constexpr const char* kPatternEditDidDeactivate = patterneditnote::kPatternEditDidDeactivate;
inline constexpr const char* kDismissAnyQwertyKeyboard = "DVDismissAnyQwertyKeyboard"; // phone delegate

// The delegates' one way to post them.
inline void post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name);
}
} // namespace appnote

class AppShell;
class DVDialogServices;
class DVUnsavedWorkQuestions;
class DVToolTipManager;
class SessionMgr;
namespace routing {
class Controller;
}
namespace ui {
class Window;
}

class BaseAppDelegate : public ui::ApplicationDelegate,
                        public DVDialogOverlayHost,
                        public DVImportDelegate,
                        public SystemStartUp
{
public:
    // `session` is the engine facade the tick pumps (g_sessionMgr in the program); `tablet` the device the
    // delegate is made for (the tablet, or a phone), which the services it starts follow: the dispatcher,
    // the dialogs, the tool tips and the feature steps.
    BaseAppDelegate(SessionMgr& session, bool tablet);
    ~BaseAppDelegate() override;

    // The application shell the screens reach the program through; built with the delegate, handed to the
    // device root at launch.
    DVAppShell& shell();

    // Launch: the device delegates start the system (the engine, then the common launch), then show their
    // root.
    bool didFinishLaunching(ui::Application&) override { return startSystem(); }
    // The shared start-up (SystemStartUp) with the screens' dispatcher services, then what the screens
    // start with.
    virtual bool startSystem();
    bool commonLaunch();
    void runLoop();

    // Life cycle and URLs.
    void didBecomeActive(ui::Application&) override;
    void willResignActive(ui::Application&) override;
    void didEnterBackground(ui::Application&) override;
    void willEnterForeground(ui::Application&) override;
    void willTerminate(ui::Application&) override;
    void didReceiveMemoryWarning(ui::Application&) override;
    bool openURL(ui::Application&, const std::string& url) override;
    bool handleSoundCloudURL(const std::string& url);
    bool handleMigrateURL(const std::string& url);
    ui::OrientationMask supportedInterfaceOrientations(ui::Application&, ui::Window*) override;

    // A key command of the window ("Space" starts or stops the song through the toolbar); false when the
    // program has no use for the key.
    bool keyCommand(const std::string& name);

    // Transport and lock hooks: the device delegates forward them to their root controllers.
    virtual void lockUI(bool) {}
    // The transport ones go through the root's top toolbar, which keeps its buttons in step (straight to
    // the session while there is no root).
    virtual void stopRecording();
    virtual void startPlaying();
    virtual void stopPlaying();
    virtual void refreshProjectTitle() {}
    virtual void interAppAudioConnected() {}
    virtual void interAppAudioDisconnected() {}
    // The sound-pack store: the phone slides it over its root; `finished` (may be empty) runs once it is
    // in. The tablet's store is a page of its menu.
    virtual void loadAppStore(std::function<void()> finished);
    virtual void closeAppStore();

    // What the dispatcher asks of the root screens after whole-project operations; the device delegates
    // pass it on to their roots.
    virtual void processLoadingNewProject() {}
    virtual void processUnloadingProject() {}
    virtual void refreshPerformanceLeftPanel() {}

    // The file-sharing folder's import, looked at on every activation: one import at a time; when it is
    // over (importViewShouldClose) the next activation looks again.
    void importWaveOrProject();
    void importViewShouldClose() override;
    const DVImportViewController* importView() const { return importView_.get(); }

    // Routing.
    void setupRoutingController() override;
    routing::Controller* routingController() const { return m_routing.get(); }
    bool routingConnected() const;
    // What the routing package reports now; tests and the observation timer read it.
    virtual RoutingState routingState() const;
    // The reaction to a change of the routing state (connection or session membership).
    void routingStateChanged();
    void connectionsChanged();
    void routingPlayToggle();
    // The routing host's play button: starts or stops the song through the toolbar.
    void routingPlayTrigger();
    bool engineShouldStopNow() const;

    bool has3DTouch() const;
    // Refreshes the sound-pack catalogue on return to the foreground, first emptying its cache when the
    // defaults ask for it ("ShouldDeleteInAppStoreCache").
    void updateAppStoreCache();

    // The process's dialog stack (over this delegate's dimming overlay), the dialogs it serves to the code
    // below the screens, and the hint manager. They live as long as the delegate.
    DVDialogManager& dialogManager() { return *m_dialogManager; }
    DVDialogServices& dialogServices() { return *m_dialogServices; }
    // The kit loader's "Unsaved Kit" question (it saves the kit before answering Save); other questions
    // go on to dialogServices().
    DVUnsavedWorkQuestions& unsavedWorkQuestions() { return *m_unsavedWorkQuestions; }
    DVToolTipManager& toolTipManager() { return *m_toolTipManager; }
    bool isShowingToolTip() const;
    // The device delegates hand over their root view once it exists; hints show inside it.
    void setToolTipParentView(ui::Ref<ui::View> view);
    // Asks for the microphone; a refusal shows how to switch it back on. `done` (may be empty) gets the
    // answer on the main thread.
    virtual void requestRecordPermission(std::function<void(bool granted)> done = {});

    // Pattern-edit modes, kept below the shell (DVPatternEditState) where the input pages read them: a change
    // posts its notification; setting the present value does nothing.
    void setPatternEditEraseMode(bool on);
    void setPatternEditMuteMode(bool on);
    void setPatternEditStepMode(bool on);
    bool patternEditEraseMode() const { return DVPatternEditState::shared().eraseMode(); }
    bool patternEditMuteMode() const { return DVPatternEditState::shared().muteMode(); }
    bool patternEditStepMode() const { return DVPatternEditState::shared().stepMode(); }

    // Where the help and new-features pages pick up again, kept below the shell (DVMenuPagesState) where
    // those screens read it: for the life of the process, never stored.
    const std::string& lastHelpPageURL() const { return DVMenuPagesState::shared().lastHelpPageURL; }
    void setLastHelpPageURL(std::string url) { DVMenuPagesState::shared().lastHelpPageURL = std::move(url); }
    int pageScroll() const { return DVMenuPagesState::shared().pageScroll; }
    void setPageScroll(int y) { DVMenuPagesState::shared().pageScroll = y; }
    std::int32_t lastNewFeatureID() const { return DVMenuPagesState::shared().lastNewFeatureID; }
    void setLastNewFeatureID(std::int32_t id) { DVMenuPagesState::shared().lastNewFeatureID = id; }
    int lastNewFeatureScrollPosition() const
    {
        return DVMenuPagesState::shared().lastNewFeatureScrollPosition;
    }
    void setLastNewFeatureScrollPosition(int y)
    {
        DVMenuPagesState::shared().lastNewFeatureScrollPosition = y;
    }
    bool lastNewFeaturesDetailsOpen() const { return DVMenuPagesState::shared().lastNewFeaturesDetailsOpen; }
    void setLastNewFeaturesDetailsOpen(bool open)
    {
        DVMenuPagesState::shared().lastNewFeaturesDetailsOpen = open;
    }

    // The dimming overlay under modal dialogs.
    void showOverlay(bool animate) override;
    void hideOverlay() override;
    void hideOverlayAnimated() override;
    ui::View* overlayView() const { return m_overlay.get(); }

    // Frees the samples no channel uses, on the main thread, and answers whether `megabytes` are free
    // afterwards. Refuses (false) while another run is in progress. A refusal puts its reason, for the
    // user, in `refusal` when given. any thread but the main thread waits for the purge; on the main thread
    // it purges directly.
    bool freeMemoryMB(double megabytes, std::string* refusal = nullptr);
    static constexpr const char* kFreeMemoryBusyText =
        "Memory is being freed for another task. Try again in a moment.";
    // The megabytes needed, then those available, both whole.
    static constexpr const char* kNotEnoughMemoryFormat =
        "It needs %.0f MB of memory and %.0f MB are available. Close other programs and try again.";

    bool isAppActive() const { return m_appIsActive; }
    bool backgroundSavePending() const { return m_saveInBGTask != ui::kInvalidBackgroundTask; }

    // Shared UI state (the help's and new features' places are above, in DVMenuPagesState).
    bool isProjectBrowserUserFolderSelected() const
    {
        return DVMenuPagesState::shared().isProjectBrowserUserFolderSelected;
    }
    bool isMonitorOn = false;
    DVSamplerPage lastSamplerState = DVSamplerPageEdit;
    // The main menu's last page, kept below the shell (DVMenuPagesState) where the menus read it.
    DVMenuPage lastMenuState() const { return DVMenuPagesState::shared().lastMenuState; }
    void setLastMenuState(DVMenuPage page) { DVMenuPagesState::shared().lastMenuState = page; }
    DVScreen currentScreen = DVScreenMenu;

    // Replaces how free memory is read (tests).
    void setFreeMemoryReader(std::function<double()> reader) { m_freeMemory = std::move(reader); }

protected:
    SessionMgr& session() { return m_session; }
    // The device's root controller, once launched.
    virtual DVRootBase* deviceRoot() const { return nullptr; }
    // The device delegates' launch after their root exists: it fills the window and becomes its root, the
    // music-library import cache is emptied, hints show inside the root's view.
    void installRoot(ui::Window& window, const ui::Ref<ui::ViewController>& root);
    virtual bool isContentDatabaseReady() const;
    // Loads the working copy once the content database is ready; an unreadable copy is kept aside, the
    // user is told, and the demo is shown instead.
    virtual void loadWorkingCopy();
    // Stores the open project in place when it is a project of the user library (the unsaved-work
    // question's Save); false for any other project, or when the write failed: the caller asks for a name.
    virtual bool saveOpenProject();
    // Saves the working copy; the background save and memory warnings call it.
    virtual bool saveWorkingCopy();
    // Deletes every pool sample no channel uses.
    virtual void deleteUnusedSamples();
    // Stops every voice (-1: all channels).
    virtual void stopAllVoices();
    virtual void stopAudioSession(bool stopUnit);
    void sessionInitialized(SessionMgr& session) override;
    // The shared dispatcher stops the engine, saves the working copy and closes the content database.
    virtual void closeApplication();

private:
    // The shell serves the screens from the delegate's own parts.
    friend class AppShell;

    void refreshProjectBrowser();
    void correctProjectExtensions();
    void endBackgroundSave();

    SessionMgr& m_session;
    const bool m_tablet;
    std::unique_ptr<DVDialogManager> m_dialogManager;
    std::unique_ptr<DVDialogServices> m_dialogServices;
    std::unique_ptr<DVUnsavedWorkQuestions> m_unsavedWorkQuestions;
    std::unique_ptr<DVToolTipManager> m_toolTipManager;
    foundation::TimerId m_mainRunLoopTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_routingWatch = foundation::kInvalidTimerId;
    std::unique_ptr<routing::Controller> m_routing;
    RoutingState m_lastRouting;
    ui::Ref<ui::View> m_overlay;
    // Shared: the import may end (and be released) inside its own startImport.
    std::shared_ptr<DVImportViewController> importView_;
    std::atomic<bool> m_freeMemoryIsOngoing{false};
    std::function<double()> m_freeMemory;
    ui::BackgroundTaskId m_saveInBGTask = ui::kInvalidBackgroundTask;
    bool m_appIsActive = false;
    std::unique_ptr<AppShell> m_shell;
};
