#pragma once
// The phone's root: `rootView` holds the top and bottom toolbar strips around `centerView`, a scroll view
// with the performance view (`MainView`) above the mixer (`MixerView`), and `overlayView`,
// where at most one tool panel (menu, tempo, note-repeat settings, velocity page, sample screen, sound
// browser) shows at a time: presenting a panel hides the previous one first. It asks the unsaved-work
// question for the application delegate's quick actions (which hold the one waiting action) and opens the
// screen a quick action leads to. Main thread only.
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/Views/Dialogs/DVUnsavedWorkDelegate.h"
#include "Common/Views/Performance/DVAbletonLinkViewController.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "Common/Views/Root/DVRootBase.h"
#include "iphone/Views/DVBottomToolbarIPhoneViewController.h"
#include "iphone/Views/DVTopToolbarIPhoneViewController.h"
#include "iphone/Views/MainView.h"
#include "iphone/Views/MenuView.h"
#include "iphone/Views/MixerView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

#include <array>
#include <memory>

namespace ui {
class ScrollView;
}

// Posted on the main thread before a tool overlay shows.
inline constexpr const char* kDVToolOverlayWillShow = inputpagenote::kToolOverlayWillShow;
// Posted before the shown screen changes (the menu counts as screen 0).
inline constexpr const char* kDVPhoneScreenWillChange = "DVScreenWillChange";
// The userInfo key of "DVScreenWillChange": the screen about to show.
inline constexpr const char* kDVPhoneNewScreenKey = "newScreen";
// Posted when the sound browser has prepared itself and may show.
inline constexpr const char* kDVSoundBrowserReadyToDisplay = "DVSoundBrowserReadyToDisplay";

// The layouts of the phone's screens: "MenuView" is the menu's, "MixerView" the mixer's.
void registerPhoneScreenLayouts();

// The phone's tool panels, each shown only as the single overlay.
enum class DVPhonePanel { Menu, Tempo, NoteRepeat, Velocity, SampleEdit, SoundBrowser };
inline constexpr int kDVPhonePanelCount = 6;

class RootViewController : public DVRootBase,
                           public DVTopToolbarIPhoneDelegate,
                           public DVBottomToolbarIPhoneDelegate,
                           public MenuViewDelegate,
                           public DVTempoDelegate,
                           private DVSaveProjectDelegate
{
public:
    static constexpr const char* kUnsavedWorkMessage = "Save your work before opening new project?";
    // Group D, where a sample recorded from the quick action goes.
    static constexpr int kSampleRecordGroup = 3;
    // The scene timeline's height above the pads.
    static constexpr double kTimelineHeight = 67;
    static constexpr double kSlideDuration = 0.25;

    // `saveOpenProject` stores the open project in place when it is a project of the user library (the
    // question's Save); when it is not (never saved, a factory or template project) or the write failed,
    // the save-project dialog asks for a name, as the tablet's question does, and its cancel counts as the
    // question's.
    static constexpr const char* kLayoutName = "RootViewController";

    RootViewController(SessionMgr& session, DVAppShell& shell, ui::Ref<ui::ViewController> content,
                       std::function<bool()> saveOpenProject);
    ~RootViewController() override;

    static void registerLayout();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Lays out the splash: its image a centred square of the longer side.
    void viewDidLayoutSubviews() override;
    // Pressure on the pads follows the device's force-touch capability.
    void traitCollectionDidChange() override;

    ui::View& rootView() { return view(); }
    ui::View& topView() { return *m_topView; }
    ui::View& bottomView() { return *m_bottomView; }
    ui::ScrollView& centerView() { return *m_centerView; }
    MainView& mainViewController() { return *m_mainViewController; }
    ui::View& overlayView() { return *m_overlayView; }

    // After a load: the screens show the new project and the project's group is selected again.
    void processLoadingNewProject();

    // --- The content database splash: up while the database is rebuilt, and at least kSplashMinimum ---
    static constexpr double kSplashMinimum = 3.5;
    static constexpr double kSplashTick = 0.05;
    // The splash labels' size, from the builder's per-device table: larger on the wide phones (375 and
    // 414 points).
    static constexpr double kSplashFontSize = 14;
    static constexpr double kWideSplashFontSize = 16;
    bool isSplashShown() const { return m_splash && !m_splash->isHidden(); }
    ui::ImageView& splashImageView() const { return *m_splashImage; }
    ui::Label& splashLine(int line) const
    {
        return line == 1 ? *m_splashLine1 : line == 2 ? *m_splashLine2 : *m_splashLine3;
    }
    // The bar's fill: the rebuild's progress, but never faster than kSplashMinimum allows.
    double splashProgress() const { return m_splashFill; }

    // --- The overlay host ---
    // The panel's controller, made on first use.
    ui::ViewController& panel(DVPhonePanel p);
    // Whether the panel's controller exists (a dropped panel starts fresh when it opens again).
    bool hasPanel(DVPhonePanel p) const { return m_panels[index(p)] != nullptr; }
    void presentViewController(const ui::Ref<ui::ViewController>& controller, const ui::Rect& frame);
    void hideCurrentOverlayViewController();
    void cleanupPresentedViewControllerIfNeeded();
    ui::ViewController* currentlyPresentedOverlayViewController() const { return m_current; }
    // The panel shown, if any.
    bool currentPanel(DVPhonePanel& p) const;

    ui::Rect rectExcludingTopToolbar();
    ui::Rect rectExcludingBottomToolbar();
    ui::Rect rectExcludingBothToolbars();
    ui::Rect rectExcludingBothToolbarsAndTimeline();
    ui::Rect rectExcludingBothToolbarsAndHiddenTimeline();
    ui::Rect rectShortBottomOverlay();

    // --- Screens: performance (1) and mixer (2); the menu is an overlay over the performance screen ---
    void moveToScreen(DVScreen screen, bool animated) override;
    void moveToMixerScreen(bool animated);
    void moveFromMixerToPerformanceScreen(bool animated);
    DVScreen currentScreen() const { return m_screen; }
    // Whether the last screen move slid.
    bool lastMoveAnimated() const { return m_lastMoveAnimated; }

    // --- What the toolbars and panels ask ---
    void didOpenMenu() override;
    void didCloseMenu() override { hideCurrentOverlayViewController(); }
    void closeMenu() { hideCurrentOverlayViewController(); }
    // MenuViewDelegate
    void menuViewShouldClose() override { closeMenu(); }
    // The store's answer, asked once when the view loads; no until it comes (or when it fails).
    bool isDrumvale1InTheAppStore() override { return m_drumvale1InTheAppStore; }
    // The menu while it exists.
    MenuView* menuView() const;
    ui::ViewController* didOpenBPM() override;
    void didCloseBPM() override { hideCurrentOverlayViewController(); }
    // DVTempoDelegate: the tempo panel closes through the top toolbar's button only.
    void tempoShouldClose() override {}
    // The Link settings slide over the whole root view from the right, back to the right, or down when done
    // (which closes the tempo panel first); the host stays in the view off screen once made.
    void didOpenAbletonLink() override;
    void didAbletonLinkBack() override;
    void didAbletonLinkDone() override;
    static constexpr double kLinkSlideDuration = 0.2;
    // The Link host while it exists.
    DVAbletonLinkViewController* abletonLinkViewController() const { return m_abletonLink.get(); }
    void didOpenMixer() override;
    void didCloseMixer() override;
    void willStartRecording() override;
    void didStartRecording() override;
    // The group buttons pulse with the transport.
    void didStartPlaying() override;
    void didStopPlaying() override;
    void didOpenNoteRepeat() override;
    void didOpenVelocity() override;
    void didOpenSampleEdit() override;
    void didOpenSoundBrowser() override;
    void didOpenPatternEdit() override;
    void didClosePatternEdit() override;
    // Erase, mute or step mode switched on, or pattern edit closed from the group bar: pattern edit closes
    // and no bottom-toolbar tool stays selected.
    void processPatternEditActivation();
    // Step mode switched on: the panel over the pads goes.
    void processStepEditActivation();
    void didCloseNoteRepeat() override { hideCurrentOverlayViewController(); }
    void didCloseVelocity() override { hideCurrentOverlayViewController(); }
    void didCloseSampleEdit() override { hideCurrentOverlayViewController(); }
    void didCloseSoundBrowser() override { hideCurrentOverlayViewController(); }
    // After every group switch and mode change: the bottom toolbar follows the group's mode.
    void groupChanged(int group);
    DVBottomToolbarIPhoneViewController& bottomToolbar() { return *m_bottomToolbar; }
    DVTopToolbarIPhoneViewController& topToolbar() { return *m_topToolbar; }

    // The application delegate's transport goes through the top toolbar, so its buttons follow.
    void startPlaying() override;
    void stopPlaying() override;
    void stopRecording() override;
    // The selected group's pads page on the main view, in pads mode.
    DVBaseInputViewController* groupPadsPage() override;
    MixerView& mixerView() { return *m_mixer; }
    // Whether the last pattern-edit opening slid.
    bool lastPatternEditAnimated() const { return m_lastPatternEditAnimated; }

    // The unsaved-work question on the dialog stack; its answer goes to `delegate` (not owned; it must
    // release the question before it goes away).
    void showUnsavedWorkView(DVUnsavedWorkDelegate* delegate);
    // Takes the question off the stack and forgets it (also when it already went with its answer).
    void releaseUnsaveWorkView();
    const DVUnsavedWorkDialog* unsavedWorkView() const { return m_unsavedWork.get(); }
    // The name question after a Save that could not go in place, while shown.
    const DVSaveProjectDialog* saveProjectDialog() const { return m_saveProject.get(); }

    // Quick action "record a sample": dialogs closed, group D with pad 0 selected, the sample screen shown,
    // the microphone asked. The application delegate's quick actions call these when they are carried out
    // (after the working copy of a database rebuild and the unsaved-work question).
    void pleaseOpenSampleRecord();
    // Quick action "new project": dialogs and panels closed, the performance screen.
    void pleaseOpenDefaultScreen();
    // Leaving for the background ends what a quick action started.
    void appDidEnterBackground() { m_startedFromQuickAction = false; }
    bool startedFromQuickAction() const { return m_startedFromQuickAction; }

protected:
    // The performance view, made once when the view loads; a test may watch it through a subclass.
    virtual ui::Ref<MainView> makeMainView();
    bool shouldLoadRecentProject() const override { return !m_startedFromQuickAction; }

private:
    explicit RootViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, RootViewController& owner);

    static constexpr int index(DVPhonePanel p) { return static_cast<int>(p); }
    // The phones taller than the 480-point one, as the profile the root was built for answers: they have
    // room for the timeline above the pages, the dividers under the pads and the larger panels.
    bool isTallPhone() const { return !m_profile.isPad() && !m_profile.isShortPhone(); }
    // The toolbars' heights on the device the root was built for.
    double topToolbarHeight() const { return DVTopToolbarIPhoneViewController::height(m_profile); }
    double bottomToolbarHeight() const { return DVBottomToolbarIPhoneViewController::height(m_profile); }
    // The tempo panel's layout: the taller phones have room for the larger picker.
    std::string tempoLayoutName() const;
    // The application's screen for a panel.
    ui::Ref<ui::ViewController> makeScreen(DVPhonePanel p);
    // Drops note-repeat settings made for another group mode (keys against the rest).
    void dropMismatchedNoteRepeat();
    void answerUnsavedWork(DVUnsavedWorkDelegate* delegate, DVUnsavedWorkAnswer answer);
    void saveProjectDidSave() override;
    void saveProjectDidCancel() override;
    void askForProjectName(DVUnsavedWorkDelegate* delegate);
    void showSoundBrowser();
    void dropPanel(DVPhonePanel p);
    void presentPanel(DVPhonePanel p, const ui::Rect& frame);
    void layoutStrips();
    void fitCenterView(bool toTheScreensEdge);
    // The viewDidLoad steps: the screens in the centre view, the toolbars, the notifications, the splash.
    void loadScreens();
    void loadToolbars();
    void observeScreens();
    void loadSplash();
    void showDBInitView();
    void updateProgressBar();
    void backgroundCoreDataInitComplete();
    void hideDBInitView();

    // The device the root was built for, from its layout; the later hooks size the strips and panels by it.
    ui::DeviceProfile m_profile;
    std::function<bool()> m_saveOpenProject;
    std::shared_ptr<DVUnsavedWorkDialog> m_unsavedWork;
    // The name question of a Save that could not go in place, and whom it answers.
    std::shared_ptr<DVSaveProjectDialog> m_saveProject;
    DVUnsavedWorkDelegate* m_saveProjectFor = nullptr;
    ui::Ref<ui::View> m_topView;
    ui::Ref<ui::View> m_bottomView;
    ui::Ref<ui::ScrollView> m_centerView;
    ui::Ref<ui::View> m_overlayView;
    ui::Ref<MainView> m_mainViewController;
    ui::Ref<ui::View> m_mainView;
    ui::Ref<DVBottomToolbarIPhoneViewController> m_bottomToolbar;
    ui::Ref<DVTopToolbarIPhoneViewController> m_topToolbar;
    ui::Ref<MixerView> m_mixer;
    ui::Ref<DVAbletonLinkViewController> m_abletonLink;
    ui::Ref<ui::View> m_mixerView;
    std::array<ui::Ref<ui::ViewController>, kDVPhonePanelCount> m_panels;
    ui::ViewController* m_current = nullptr;
    DVScreen m_screen = DVScreenPerformance;
    bool m_lastMoveAnimated = false;
    bool m_lastPatternEditAnimated = false;
    bool m_waitingForBrowser = false;
    bool m_startedFromQuickAction = false;
    bool m_drumvale1InTheAppStore = false;
    foundation::ObserverToken m_browserReadyObserver = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_initStartedObserver = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_initProgressObserver = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_initCompleteObserver = foundation::kInvalidObserverToken;
    ui::Ref<ui::View> m_splash;
    ui::Ref<ui::View> m_splashBar;
    ui::Ref<ui::ImageView> m_splashImage;
    ui::Ref<ui::Label> m_splashLine1, m_splashLine2, m_splashLine3;
    double m_dbInitViewStartTime = 0;
    double m_dbInitCurrProgress = 0;
    double m_splashFill = 0;
    std::uint64_t m_dbInitUpdateTimer = 0;
    std::uint64_t m_splashHideTimer = 0;
    // Expires with the root, so a question answered later reaches no one.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
