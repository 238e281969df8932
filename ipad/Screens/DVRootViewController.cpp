/*
 * Builds and runs the tablet's root: a toolbar and left control panel around a scroll view that
 * holds the performance screen above the mixer, with the menu, the busy overlay and the database
 * splash laid over them. moveToScreen is the way between screens; it announces the change, starts
 * the slide and then stores the new screen. One group buttons panel is shared, and slide
 * completions move it between the two screens' right panels. Toolbar and panel presses arrive here
 * as delegate calls and are passed to the session, a screen or the tool panel. The splash follows
 * the database's start, progress and completion notifications and stays up for a minimum time.
 */
#include "ipad/Screens/DVRootViewController.h"

#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBusyOverlayAlpha = 0.5;
constexpr double kSpinnerSize = 40;
constexpr double kProgressWidth = 320;
const ui::Color kSplashColor = ui::Color::from255(12, 12, 14);

// The run loop's own clock, used for both the splash's start time and its elapsed time, so the two
// can be subtracted.
double now()
{
    return foundation::RunLoop::main().now();
}

void postReloadFinished()
{
    foundation::NotificationCenter::defaultCenter().post(kDVReloadProjectDidFinish);
}

// An unanimated move gets duration 0 but takes the same path, so its completion work is not
// written twice. Starting from the current state lets a slide that interrupts another go on from
// where the views are.
ui::AnimationOptions slide(bool animated)
{
    ui::AnimationOptions o;
    o.duration = animated ? DVRootViewController::kSlideDuration : 0;
    o.beginFromCurrentState = true;
    return o;
}

} // namespace

DVRootViewController::DVRootViewController(SessionMgr& session, DVAppShell& shell,
                                           ui::Ref<ui::ViewController> content)
    : DVRootBase(kLayoutName, session, shell, std::move(content))
{
    registerLayout();
    registerTabletScreenLayouts();
}

DVRootViewController::DVRootViewController(LayoutOnly) : DVRootBase(kLayoutName) {}

void DVRootViewController::registerLayout()
{
    // The names listed here match the outlets that build() hands out, so a renamed outlet has to
    // be changed in both places.
    static const bool registered = [] {
        ui::layouts().add<DVRootViewController>(
            kLayoutName, &DVRootViewController::build,
            {"rootScrollView", "databaseInitView", "dbInitSplash", "dbInitProgressView"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVRootViewController>(new DVRootViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVRootViewController::build(ui::LayoutContext& ctx, DVRootViewController& owner)
{
    ui::View& root = ctx.root();
    const ui::Rect b = root.bounds();
    // The screens: the performance screen above the mixer in a scroll view the root alone moves, below the
    // toolbar and right of the left control panel.
    const double t = DVTopToolbarViewController::kHeight;
    const double l = DVLeftControlPanelViewController::kWidth;
    ui::ScrollView& scroll =
        ctx.outlet("rootScrollView", owner.m_scroll,
                   ui::make<ui::ScrollView>(ui::Rect{l, t, b.width() - l, b.height() - t}));
    scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // With scrolling by hand off, the offset changes through the setContentOffset calls in the two
    // screen slides.
    scroll.setScrollEnabled(false);
    scroll.showsIndicators = false;
    root.addSubview(owner.m_scroll);

    // The splash: a square image area over everything and a progress bar.
    ui::View& splash = ctx.outlet("databaseInitView", owner.m_splash, ui::make<ui::View>(b));
    splash.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    splash.setBackgroundColor(kSplashColor);
    ctx.outlet("dbInitSplash", owner.m_splashImage, ui::make<ui::View>(b));
    splash.addSubview(owner.m_splashImage);
    // The title ends at the middle of the screen and the bar starts 30 below it: at a height of
    // 768 the label covers 324 to 384 and the bar begins at 414.
    auto title = ui::make<ui::Label>(ui::Rect{0, b.height() / 2 - 60, b.width(), 60});
    title->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin | ui::kFlexibleBottomMargin);
    title->setText("Drumvale");
    title->setFont(ui::Font::bold(44));
    title->setTextColor(ui::Color::white());
    title->setTextAlignment(ui::TextAlignment::Center);
    splash.addSubview(title);
    ui::ProgressView& progress =
        ctx.outlet("dbInitProgressView", owner.m_progress,
                   ui::make<ui::ProgressView>(
                       ui::Rect{(b.width() - kProgressWidth) / 2, b.height() / 2 + 30, kProgressWidth, 4}));
    progress.setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin | ui::kFlexibleTopMargin |
                                 ui::kFlexibleBottomMargin);
    splash.addSubview(owner.m_progress);
    // Stays hidden until showDBInitView, so a start with a ready database does not show it.
    splash.setHidden(true);
    root.addSubview(owner.m_splash);
}

DVRootViewController::~DVRootViewController()
{
    // The callbacks of these timers capture a plain this, so they must be stopped before the
    // object goes.
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_spinnerTimer);
    loop.invalidateTimer(m_dbInitUpdateTimer);
    loop.invalidateTimer(m_splashHideTimer);
    auto& center = foundation::NotificationCenter::defaultCenter();
    // This observer was added without an owner and is removed by its token; the ones from
    // viewDidLoad were added with this as owner and go with the next call.
    center.removeObserver(m_initCompleteObserver);
    center.removeObserver(this);
}

void DVRootViewController::viewDidLoad()
{
    ui::View& root = view();
    const ui::Rect b = root.bounds();
    // The answer may arrive after the root is gone. The weak copy of m_alive is tested first, so
    // that no member is written then.
    UIApplicationDVAdditional::isDrumvale1InTheAppStore(
        [this, alive = std::weak_ptr<bool>(m_alive)](bool exists) {
            if (!alive.expired()) m_drumvale1InTheAppStore = exists;
        });
    // Opening the note-repeat settings later must not wait for their option images.
    DVArpSettingsViewController::precacheImages();

    m_toolbar = ui::make<DVTopToolbarViewController>(session(), shell());
    m_toolbar->delegate = this;
    m_toolbar->view().setFrame({0, 0, b.width(), DVTopToolbarViewController::kHeight});
    m_toolbar->view().setAutoresizingMask(ui::kFlexibleWidth);
    addChild(m_toolbar);
    const double t = m_toolbar->view().frame().height();

    // The panel gets functions instead of values, so it reads the current screen, dialog state and
    // count whenever it asks.
    m_leftPanel = ui::make<DVLeftControlPanelViewController>(
        session(), [this] { return m_screen; }, [this] { return shell().isSomeDialogVisible(); },
        [this] { return shell().newThingsCount(); });
    m_leftPanel->delegate = this;
    m_leftPanel->view().setFrame({0, t, DVLeftControlPanelViewController::kWidth, b.height() - t});
    m_leftPanel->view().setAutoresizingMask(ui::kFlexibleHeight);
    addChild(m_leftPanel);

    m_performance = ui::make<DVPerformanceViewController>(shell());
    // Must come before the first view() call on the performance screen, which loads it: it hands
    // its delegate to the tool panel at that point and not later.
    m_performance->setDelegate(this);
    m_mixer = ui::make<DVMixerViewController>();
    addChild(m_performance);
    addChild(m_mixer);
    const ui::Rect screen{0, 0, m_scroll->bounds().width(), m_scroll->bounds().height()};
    // These view() calls load both screens. The right panels read just below come from that load,
    // so this loop cannot move after them.
    for (ui::View* v : {&m_performance->view(), &m_mixer->view()}) v->setFrame(screen);
    m_performanceRightPanel = m_performance->rightPanel().viewRef();
    m_mixerRightPanel = m_mixer->rightPanel().viewRef();
    // Held by reference here, so the panel survives being taken out of one right panel before it
    // is added to the other.
    m_groupButtons = m_performance->rightPanel().groupButtonsPanelView().viewRef();
    layoutScreens();
    m_scroll->addSubview(m_mixer->viewRef());
    // Added after the mixer, so the performance screen is in front at the start, in line with
    // m_screen.
    m_scroll->addSubview(m_performance->viewRef());
    m_screen = DVScreenPerformance;
    shell().setCurrentScreen(m_screen);

    root.addSubview(m_leftPanel->viewRef());
    root.addSubview(m_toolbar->viewRef());

    // The shared part: the program's content over the screens until they are real, the microphone
    // question, and the working copy once the database is ready.
    DVRootBase::viewDidLoad();
    // The shared part may have put the program's content on top, so the splash is raised again
    // after it.
    root.bringSubviewToFront(*m_splash);

    auto& center = foundation::NotificationCenter::defaultCenter();
    // Starting to record always brings the performance screen.
    center.addObserver(
        sessionnote::kSequencerWillStartRecording,
        [this](const foundation::Notification&) { moveToScreen(DVScreenPerformance); }, this);
    center.addObserver(
        CoreDataManager::kInitStarted, [this](const foundation::Notification&) { showDBInitView(); }, this);
    // A notification without a progress value keeps the last one, so the bar does not fall back.
    center.addObserver(
        CoreDataManager::kInitProgress,
        [this](const foundation::Notification& n) {
            m_dbInitCurrProgress = n.userInfo.get("progress").doubleOr(m_dbInitCurrProgress);
            updateProgressBar();
        },
        this);
    // The database may have begun its work before the observers above existed, so its state is
    // also asked for directly.
    if (!shell().isContentDatabaseReady()) showDBInitView();
    // Set once the menu has first been made and left set when the menu is dropped;
    // mainMenuDidPress picks its buffer size by it.
    m_menuHasBeenLoaded = false;
}

void DVRootViewController::refreshPerformanceLeftPanel()
{
    if (m_performance) m_performance->leftPanel().refresh();
}

ui::View* DVRootViewController::transportPlayButton()
{
    return m_toolbar ? m_toolbar->playButton() : nullptr;
}

void DVRootViewController::viewDidLayoutSubviews()
{
    DVRootBase::viewDidLayoutSubviews();
    layoutScreens();
    // The splash image: a square of the longer side, centred.
    const ui::Rect f = view().frame();
    // The square overhangs the shorter side equally at both ends: a 1024 by 768 view gives y =
    // (768 - 1024) / 2 = -128 and a side of 1024.
    const double w = f.width(), h = f.height();
    if (w < h)
        m_splashImage->setFrame({(w - h) / 2, 0, h, h});
    else
        m_splashImage->setFrame({0, (h - w) / 2, w, w});
}

void DVRootViewController::layoutScreens()
{
    // The layout check builds the root without loading it: no screens yet.
    if (!m_performance) return;
    // The mixer starts where the performance screen ends. With screens 700 high it sits at y 700
    // in a content 1400 high, so an offset of 0 shows one and 700 the other.
    const ui::Rect p = m_performance->view().frame();
    const ui::Rect m = m_mixer->view().bounds();
    m_mixer->view().setFrame({m.x(), p.height(), m.width(), m.height()});
    m_scroll->setContentSize({p.width(), p.height() * 2});
}

// --- Screens --------------------------------------------------------------------------------------------

void DVRootViewController::moveToScreen(DVScreen s)
{
    const DVScreen c = m_screen;
    // Asking for the current screen does nothing: no notification goes out and no slide starts.
    if (c == s) return;
    if (c == DVScreenMenu) hideMenuScreen();
    // Observers still read the old screen; the new one is in the userInfo.
    foundation::Dictionary info;
    info.set(kDVNewScreenKey, static_cast<std::int64_t>(s));
    foundation::NotificationCenter::defaultCenter().post(kDVScreenWillChange, nullptr, {}, std::move(info));
    switch (s) {
    case DVScreenMenu:
        showMenuScreen();
        break;
    case DVScreenPerformance:
        // Coming from the menu, the switch underneath happens at once, as the menu's own slide is
        // the visible move. This also runs if the performance screen was there all along; the
        // group buttons are then simply put back into the same panel.
        moveFromMixerToPerformanceScreen(c != DVScreenMenu);
        break;
    case DVScreenMixer:
        moveToMixerScreen(c != DVScreenMenu);
        break;
    }
    // Stored after the notification and after the slide has started, but before the left panel is
    // told, because that panel reads the screen through the function it was given.
    m_screen = s;
    shell().setCurrentScreen(s);
    // The panel reads the stored screen.
    m_leftPanel->screenChanged(s);
}

// The second argument is ignored; moveToScreen(DVScreen) decides by itself whether to animate.
void DVRootViewController::moveToScreen(DVScreen screen, bool)
{
    moveToScreen(screen);
}

void DVRootViewController::moveToMixerScreen(bool animated)
{
    // The mixer is told first, so it is active by the time it slides into view.
    m_mixer->willActivateView();
    const double performanceHeight = m_performance->view().bounds().height();
    // The first block captures locals by reference and so relies on being run before ui::animate
    // returns. The completion may run later and captures this alone.
    ui::animate(
        slide(animated),
        [&] {
            ui::Rect f = m_performanceRightPanel->frame();
            // The panel moves down by kRightPanelLift while the scroll view carries it up by a
            // whole screen, so it travels less than the rest of the screen.
            f.origin.y = kRightPanelLift;
            m_performanceRightPanel->setFrame(f);
            m_scroll->setContentOffset({0, performanceHeight});
        },
        [this](bool finished) {
            // Step mode and recording are ended, and the mixer reloaded, even when the slide was
            // interrupted. The steps after the check need the mixer to have really arrived.
            DVPatternEditState::shared().setStepMode(false);
            session().StopRecording(false);
            m_mixer->reload();
            if (!finished) return;
            // The one group buttons panel is lent to the mixer while it is shown.
            const ui::Rect g = m_groupButtons->frame();
            m_groupButtons->removeFromSuperview();
            m_groupButtons->setFrame({0, -3, g.width(), g.height()});
            m_mixerRightPanel->addSubview(m_groupButtons);
            m_scroll->bringSubviewToFront(m_mixer->view());
            // The performance screen has scrolled out by now, so its lifted panel can go back to 0
            // unseen, ready for the next visit.
            ui::Rect f = m_performanceRightPanel->frame();
            f.origin.y = 0;
            m_performanceRightPanel->setFrame(f);
        });
}

void DVRootViewController::moveFromMixerToPerformanceScreen(bool animated)
{
    ui::animate(
        slide(animated),
        [&] {
            ui::Rect f = m_mixerRightPanel->frame();
            // The mirror image of the slide to the mixer: the content moves down, so the lift is
            // negative here.
            f.origin.y = -kRightPanelLift;
            m_mixerRightPanel->setFrame(f);
            m_scroll->setContentOffset({0, 0});
        },
        [this](bool finished) {
            // An interrupted slide leaves the buttons where they are and the mixer active, since
            // another move has taken over.
            if (!finished) return;
            const ui::Rect g = m_groupButtons->frame();
            m_groupButtons->removeFromSuperview();
            // The scroll view begins below the toolbar, so the toolbar's height comes off as well.
            // With a root 768 high, a toolbar of 60 and buttons of 100, y is 608 and the lower
            // edge 708, the height of the scroll area.
            m_groupButtons->setFrame(
                {0, view().bounds().height() - g.height() - m_toolbar->view().frame().height(),
                 m_performanceRightPanel->frame().width(), g.height()});
            m_performanceRightPanel->addSubview(m_groupButtons);
            m_scroll->bringSubviewToFront(m_performance->view());
            ui::Rect f = m_mixerRightPanel->frame();
            f.origin.y = 0;
            m_mixerRightPanel->setFrame(f);
            m_mixer->deactivateView();
        });
}

DVMenuViewController& DVRootViewController::menuViewMaking()
{
    // Made at first use and again after hideMenuScreen has dropped it; callers should not keep the
    // returned reference past a hide.
    if (!m_menu) {
        m_menu = ui::make<DVMenuViewController>(this);
        m_menuHasBeenLoaded = true;
    }
    return *m_menu;
}

void DVRootViewController::showMenuScreen()
{
    DVMenuViewController& menu = menuViewMaking();
    // A menu that is still sliding out is still attached; it is used again as it is instead of
    // being added twice.
    if (!menu.view().window() && !menu.view().superview()) {
        addChild(m_menu);
        view().insertSubview(m_menu->viewRef(), m_toolbar->view(), ui::Order::Below);
    }
    const double l = m_leftPanel->view().frame().width();
    const double t = m_toolbar->view().frame().height();
    const ui::Rect b = view().bounds();
    // Raised before the slide starts: while it is not 0, the completion of an earlier hide leaves
    // the menu alone.
    ++menu.isBeingShown;
    // Starts exactly one menu height above the root's top edge: with a root 768 high and a toolbar
    // of 60 it slides from y -708 to 60, coming out from behind the toolbar.
    menu.view().setFrame({l, -(b.height() - t), b.width() - l, b.height() - t});
    const ui::Ref<DVMenuViewController> shown = m_menu;
    ui::animate(
        slide(true),
        [&] {
            menu.view().setFrame({l, t, b.width() - l, b.height() - t});
        },
        [this, shown](bool finished) {
            if (!finished) return;
            // The mixer is deactivated once the menu fully covers the screens, not when the slide
            // starts.
            m_mixer->deactivateView();
            shown->isBeingShown = std::max(0, shown->isBeingShown - 1);
        });
}

void DVRootViewController::hideMenuScreen()
{
    if (!m_menu) return;
    const ui::Rect f = m_menu->view().frame();
    const double l = static_cast<float>(m_leftPanel->view().frame().width());
    // Keeps the menu alive until the completion and lets it check that m_menu is still the same
    // object before dropping it.
    const ui::Ref<DVMenuViewController> hidden = m_menu;
    ui::animate(
        slide(true),
        [&] {
            m_menu->view().setFrame({l, -f.height(), f.width(), f.height()});
        },
        [this, hidden](bool finished) {
            // A show that interrupted this slide keeps the menu.
            if (!finished || hidden->isBeingShown != 0 || m_menu != hidden) return;
            // The menu is taken off and released, so the next visit builds a new one.
            m_menu->view().removeFromSuperview();
            m_menu->removeFromParent();
            m_menu.reset();
        });
}

// --- Busy lock ------------------------------------------------------------------------------------------

void DVRootViewController::setIsAppLocked(bool locked)
{
    auto& loop = foundation::RunLoop::main();
    // Locks are not counted: one unlock ends any number of them, and an unlock without a lock
    // finds nothing to remove. The timer goes first, so that no spinner turns up after the overlay
    // has gone.
    if (!locked) {
        loop.invalidateTimer(m_spinnerTimer);
        m_spinnerTimer = foundation::kInvalidTimerId;
        if (m_spinner) m_spinner->stopAnimating();
        m_spinner.reset();
        if (m_busyOverlay) m_busyOverlay->removeFromSuperview();
        m_busyOverlay.reset();
        return;
    }
    // Already locked: the overlay stays and the spinner's delay is not started again.
    if (m_busyOverlay) return;
    ui::View& root = view();
    m_busyOverlay = ui::make<ui::View>(root.bounds());
    m_busyOverlay->setBackgroundColor(ui::Color::black().withAlpha(kBusyOverlayAlpha));
    m_busyOverlay->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(m_busyOverlay);
    // The dimming comes at once but the spinner waits, so a short lock passes without one. The
    // timer fires once and clears its own id, as that id is used up.
    m_spinnerTimer = loop.scheduleTimer(kSpinnerDelaySeconds, false, [this] {
        m_spinnerTimer = foundation::kInvalidTimerId;
        if (!m_busyOverlay) return;
        // Centred in the overlay as it is now, which may have been resized during the delay: 1024
        // by 768 gives x 492 and y 364.
        const ui::Rect b = m_busyOverlay->bounds();
        m_spinner = ui::make<ui::ActivityIndicatorView>(ui::Rect{
            (b.width() - kSpinnerSize) / 2, (b.height() - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize});
        m_busyOverlay->addSubview(m_spinner);
        m_spinner->startAnimating();
    });
}

// --- Content-database splash ----------------------------------------------------------------------------

void DVRootViewController::showDBInitView()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Several starts in a row share one completion observer; a second one would run the completion
    // work twice.
    if (m_initCompleteObserver == foundation::kInvalidObserverToken)
        m_initCompleteObserver =
            center.addObserver(CoreDataManager::kInitComplete,
                               [this](const foundation::Notification&) { contentDatabaseInitComplete(); });
    auto& loop = foundation::RunLoop::main();
    // A hide still pending from an earlier run would close this new splash too soon.
    loop.invalidateTimer(m_splashHideTimer);
    m_splashHideTimer = foundation::kInvalidTimerId;
    m_splash->setHidden(false);
    m_dbInitViewStartTime = now();
    view().bringSubviewToFront(*m_splash);
    m_progress->setProgress(0, false);
    // If the database is ready already, the elapsed time alone drives the bar; otherwise it waits
    // at 0 for the first progress notification.
    m_dbInitCurrProgress = shell().isContentDatabaseReady() ? 1 : 0;
    // A tick that is already running is kept, so a repeated start does not leave two of them.
    if (m_dbInitUpdateTimer == foundation::kInvalidTimerId)
        m_dbInitUpdateTimer = loop.scheduleTimer(kSplashTick, true, [this] { updateProgressBar(); });
}

void DVRootViewController::updateProgressBar()
{
    // Never ahead of the reported progress, never full in less than the minimum time.
    const double shown =
        std::min((now() - m_dbInitViewStartTime) / kSplashMinimumSeconds, m_dbInitCurrProgress);
    // Halfway through the minimum time, a reported 0.8 shows as 0.5; well after it, the same 0.8
    // shows as 0.8. The clamp keeps a report outside 0 to 1 off the bar.
    m_progress->setProgress(std::clamp(shown, 0.0, 1.0), true);
}

void DVRootViewController::contentDatabaseInitComplete()
{
    // The observer serves one completion; showDBInitView adds a new one for the next run.
    foundation::NotificationCenter::defaultCenter().removeObserver(m_initCompleteObserver);
    m_initCompleteObserver = foundation::kInvalidObserverToken;
    // The shared part loads the working copy on the same notification when it waited for it; a rebuild
    // started later loads it here.
    if (!recentProjectLoaded()) shell().loadRecentProject();
    // A quick build waits out the rest of the minimum time: after a quarter of it, the hide is set
    // for the remaining three quarters. The progress tick runs on until then.
    const double elapsed = now() - m_dbInitViewStartTime;
    if (elapsed > kSplashMinimumSeconds) {
        hideDBInitView();
        return;
    }
    m_splashHideTimer =
        foundation::RunLoop::main().scheduleTimer(kSplashMinimumSeconds - elapsed, false, [this] {
            m_splashHideTimer = foundation::kInvalidTimerId;
            hideDBInitView();
        });
}

void DVRootViewController::hideDBInitView()
{
    m_splash->setHidden(true);
    foundation::RunLoop::main().invalidateTimer(m_dbInitUpdateTimer);
    // Clearing the id matters as much as stopping the timer, since showDBInitView starts a new
    // tick only when the id is invalid.
    m_dbInitUpdateTimer = foundation::kInvalidTimerId;
}

// --- Projects -------------------------------------------------------------------------------------------

void DVRootViewController::refreshProjectTitle()
{
    m_toolbar->refresh();
}

const std::string& DVRootViewController::projectTitle() const
{
    return m_toolbar->projectName().text();
}

void DVRootViewController::processLoadingNewProject()
{
    // Both screens and the toolbar are brought up to date before the notification, so its
    // observers find the new project in place.
    m_performance->reload();
    m_mixer->reload();
    m_toolbar->refresh();
    postReloadFinished();
}

void DVRootViewController::processUnloadingProject()
{
    // Here the notification goes out first, the other way round from a load.
    postReloadFinished();
    m_performance->reload();
    m_toolbar->refresh();
    // Set after refresh(), so that this title is the one that stays.
    m_toolbar->setProjectTitle(kUntitled);
}

void DVRootViewController::groupChanged(int group)
{
    m_leftPanel->groupChanged(group);
}

void DVRootViewController::leftViewChanged(int toolView)
{
    m_leftPanel->leftViewChanged(toolView);
}

void DVRootViewController::loadPatternEditMenuWithHistorySubmenu()
{
    // The request makes a round trip: from the right panel through the performance screen to the
    // root, then back down to the tool panel. The left control panel is told last, so it follows
    // the tool now open.
    m_performance->leftPanel().loadPatternEditMenuWithHistorySubmenu();
    m_leftPanel->leftViewChanged(DVLeftToolViewPatternEdit);
}

// --- Delegates ------------------------------------------------------------------------------------------

void DVRootViewController::startPlaying()
{
    // The toolbar runs the transport once its view exists; before that the shared version does.
    // stopPlaying and stopRecording choose in the same way.
    if (m_toolbar && m_toolbar->isViewLoaded())
        m_toolbar->startPlaying();
    else
        DVRootBase::startPlaying();
}

void DVRootViewController::stopPlaying()
{
    if (m_toolbar && m_toolbar->isViewLoaded())
        m_toolbar->stopPlaying();
    else
        DVRootBase::stopPlaying();
}

void DVRootViewController::stopRecording()
{
    if (m_toolbar && m_toolbar->isViewLoaded())
        m_toolbar->stopRecording();
    else
        DVRootBase::stopRecording();
}

DVBaseInputViewController* DVRootViewController::groupPadsPage()
{
    if (!m_performance) return nullptr;
    const auto& pages = m_performance->rightPanel().inputViews();
    // A negative group turns into a huge index here, so the range check below rejects it along
    // with groups that have no page. The group's mode is asked for only after that check has
    // passed.
    const auto group = static_cast<std::size_t>(session().GetSelectedGroup());
    if (group >= pages.size() || session().GetGroupMode(session().GetSelectedGroup()) != eGroupDataModePads)
        return nullptr;
    return pages[group].get();
}

void DVRootViewController::didStartPlaying()
{
    // Reached through the performance screen's right panel even while the buttons are lent to the
    // mixer: the view moves, but its controller stays.
    m_performance->rightPanel().groupButtonsPanelView().start();
}

void DVRootViewController::didStopPlaying()
{
    m_performance->rightPanel().groupButtonsPanelView().stop();
    m_mixer->rightPanel().stopPlaying();
}

void DVRootViewController::didStartRecording()
{
    m_performance->rightPanel().groupButtonsPanelView().start();
}

void DVRootViewController::processRecording(bool recording)
{
    m_performance->processRecording(recording);
}

void DVRootViewController::refreshLeftToolPanel()
{
    m_performance->leftPanel().refresh();
}

void DVRootViewController::mainMenuDidPress()
{
    // The first visit has to build the menu and asks for the heavy setting, later ones for the
    // light. It comes before the screen work, and recording is stopped before the move.
    session().StuffMidiBuffers(m_menuHasBeenLoaded ? kMIDIBufferStuffEventLight : kMIDIBufferStuffEventHeavy);
    m_toolbar->stopRecordingForMoveToMenu();
    moveToScreen(DVScreenMenu);
}

void DVRootViewController::browserDidPress()
{
    // Called before the tool panel starts to load, as in the velocity and sample edit presses.
    session().StuffMidiBuffers(kMIDIBufferStuffEventLight);
    m_performance->leftPanel().loadBrowserMenu(true);
}

void DVRootViewController::velocityDidPress()
{
    session().StuffMidiBuffers(kMIDIBufferStuffEventLight);
    m_performance->leftPanel().loadVelocityView();
}

void DVRootViewController::sampleEditDidPress()
{
    session().StuffMidiBuffers(kMIDIBufferStuffEventLight);
    m_performance->leftPanel().loadSampleEditView();
}

void DVRootViewController::patternEditDidPress()
{
    m_performance->leftPanel().loadPatternEditMenu();
}

void DVRootViewController::mixerDidPress()
{
    // The reload comes before the slide, so the mixer is current as it comes into view. It also
    // happens when the mixer is already showing, where moveToScreen returns at once.
    m_mixer->reload();
    moveToScreen(DVScreenMixer);
}

void DVRootViewController::backDidPress()
{
    // Leads to the performance screen from wherever it is pressed, even when the menu was opened
    // from the mixer.
    moveToScreen(DVScreenPerformance);
}
