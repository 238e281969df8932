#pragma once
// The tablet's root: the top toolbar across the top, the left control panel down the left edge, a
// vertical scroll view with the performance screen above the mixer screen, and the main menu, made on
// demand and slid down over them. It switches between the three screens (announcing each switch before
// it happens), covers everything with the content-database splash while the database is built, locks the
// interface during long operations and refreshes the screens after a project was loaded or emptied.
// Until the real screens exist it can show a given content over them (the program's controls gallery).
// Main thread only.
#include "Common/Views/Controls/DVPassthroughView.h"
#include "Common/Views/Root/DVRootBase.h"
#include "ipad/Screens/DVLeftControlPanelViewController.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "ipad/Screens/DVScreens.h"
#include "ipad/Screens/DVTopToolbarViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"

#include <memory>
#include <string>

// Posted on the main thread once the screens show a loaded or emptied project.
inline constexpr const char* kDVReloadProjectDidFinish = "DVReloadProjectDidFinish";
// The root posts kDVScreenWillChange before each switch of the shown screen, with this userInfo key
// holding the new DVScreen number.
inline constexpr const char* kDVNewScreenKey = "newScreen";

class DVRootViewController : public DVRootBase,
                             public DVTopToolbarDelegate,
                             public DVLeftControlPanelDelegate,
                             public DVPerformanceDelegate,
                             public DVTransportButtonHost
{
public:
    // The spinner joins the overlay only when the lock lasts: short operations just block touches.
    static constexpr double kSpinnerDelaySeconds = 0.5;
    static constexpr const char* kUntitled = "Untitled";
    static constexpr double kSlideDuration = 0.25;
    // The group buttons' lift while the screens scroll.
    static constexpr double kRightPanelLift = 78;
    // The splash stays at least this long and its bar never fills faster.
    static constexpr double kSplashMinimumSeconds = 3.5;
    static constexpr double kSplashTick = 0.05;

    static constexpr const char* kLayoutName = "DVRootViewController";

    DVRootViewController(SessionMgr& session, DVAppShell& shell, ui::Ref<ui::ViewController> content);
    ~DVRootViewController() override;

    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Whether the first-generation application is still offered in the store: NO until the asynchronous
    // check, asked once at load, answers.
    bool isDrumvale1InTheAppStore() const { return m_drumvale1InTheAppStore; }

    // The performance screen's tool panel shows the pattern and sound again (after a clear).
    void refreshPerformanceLeftPanel();
    // The top toolbar's Play, which full-screen editors let touches through to.
    ui::View* transportPlayButton() override;

    DVScreen currentScreen() const { return m_screen; }
    void moveToScreen(DVScreen screen);
    // The tablet slides between the performance screen and the mixer, and never between the menu and the
    // others, whatever is asked.
    void moveToScreen(DVScreen screen, bool animated) override;

    // True: the busy overlay at once over everything, taking every touch, and its spinner after
    // kSpinnerDelaySeconds; false: both go.
    void setIsAppLocked(bool locked);
    bool isAppLocked() const { return m_busyOverlay != nullptr; }
    ui::View* busyOverlay() const { return m_busyOverlay.get(); }
    ui::ActivityIndicatorView* busySpinner() const { return m_spinner.get(); }

    // The toolbar shows the project's name again, or "Untitled".
    void refreshProjectTitle();
    const std::string& projectTitle() const;
    // After a load: the screens reload, the toolbar follows, then "DVReloadProjectDidFinish".
    void processLoadingNewProject();
    // After the project was emptied: "DVReloadProjectDidFinish", the screens, and "Untitled".
    void processUnloadingProject();
    // DVPerformanceDelegate: the left control panel follows the group and the tool; pattern edit opens on
    // its history list.
    void groupChanged(int group) override;
    void leftViewChanged(int toolView) override;
    void loadPatternEditMenuWithHistorySubmenu() override;

    // The content-database splash.
    void showDBInitView();
    void updateProgressBar();
    ui::View* databaseInitView() const { return m_splash.get(); }
    bool isSplashShown() const { return m_splash && !m_splash->isHidden(); }
    double splashProgress() const { return m_progress ? m_progress->progress() : 0; }

    // The menu while it exists (shown or sliding), else null.
    DVMenuViewController* menuView() const { return m_menu.get(); }
    bool menuHasBeenLoaded() const { return m_menuHasBeenLoaded; }
    void showMenuScreen();
    void hideMenuScreen();

    DVTopToolbarViewController& topToolbarView() const { return *m_toolbar; }
    DVLeftControlPanelViewController& leftControlPanelView() const { return *m_leftPanel; }
    DVPerformanceViewController& performanceView() const { return *m_performance; }
    DVMixerViewController& mixerView() const { return *m_mixer; }
    ui::ScrollView& rootScrollView() const { return *m_scroll; }
    // The group buttons' place: the performance right panel, lent to the mixer while it is shown.
    ui::View& groupButtonsPanel() const { return *m_groupButtons; }

    // The application delegate's transport goes through the top toolbar, so its buttons follow.
    void startPlaying() override;
    void stopPlaying() override;
    void stopRecording() override;
    // The selected group's pads page on the performance screen, in pads mode.
    DVBaseInputViewController* groupPadsPage() override;

    // DVTopToolbarDelegate: the group buttons flash with the transport.
    void didStartPlaying() override;
    void didStopPlaying() override;
    void didStartRecording() override;
    void processRecording(bool recording) override;
    void refreshLeftToolPanel() override;

    // DVLeftControlPanelDelegate
    void mainMenuDidPress() override;
    void browserDidPress() override;
    void velocityDidPress() override;
    void sampleEditDidPress() override;
    void patternEditDidPress() override;
    void mixerDidPress() override;
    void backDidPress() override;

private:
    explicit DVRootViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVRootViewController& owner);
    DVMenuViewController& menuViewMaking();
    void moveToMixerScreen(bool animated);
    void moveFromMixerToPerformanceScreen(bool animated);
    void contentDatabaseInitComplete();
    void hideDBInitView();
    void layoutScreens();

    DVScreen m_screen = DVScreenPerformance;
    ui::Ref<DVTopToolbarViewController> m_toolbar;
    ui::Ref<DVLeftControlPanelViewController> m_leftPanel;
    ui::Ref<DVPerformanceViewController> m_performance;
    ui::Ref<DVMixerViewController> m_mixer;
    ui::Ref<DVMenuViewController> m_menu;
    bool m_menuHasBeenLoaded = false;
    ui::Ref<ui::ScrollView> m_scroll;
    ui::Ref<ui::View> m_performanceRightPanel, m_mixerRightPanel, m_groupButtons;
    ui::Ref<ui::View> m_busyOverlay;
    ui::Ref<ui::ActivityIndicatorView> m_spinner;
    foundation::TimerId m_spinnerTimer = foundation::kInvalidTimerId;
    ui::Ref<ui::View> m_splash;
    ui::Ref<ui::View> m_splashImage;
    ui::Ref<ui::ProgressView> m_progress;
    double m_dbInitViewStartTime = 0;
    double m_dbInitCurrProgress = 0;
    foundation::TimerId m_dbInitUpdateTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_splashHideTimer = foundation::kInvalidTimerId;
    foundation::ObserverToken m_initCompleteObserver = foundation::kInvalidObserverToken;
    bool m_drumvale1InTheAppStore = false;
    // The store check's answer checks it: the root may be gone when it arrives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
