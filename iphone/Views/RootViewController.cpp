#include "iphone/Views/RootViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// How far the mixer scrolls past the pads: the group buttons stay in sight above it.
constexpr double kGroupButtonsShownTall = 66;
constexpr double kGroupButtonsShownShort = 48;
// On the short phone the mixer takes the strip the hidden bottom toolbar leaves.
constexpr double kShortMixerLift = 8;
constexpr double kShortMixerGrowth = 25;

ui::AnimationOptions slide(bool animated)
{
    ui::AnimationOptions o;
    o.duration = animated ? RootViewController::kSlideDuration : 0;
    o.beginFromCurrentState = true;
    return o;
}

void postScreenWillChange(DVScreen s)
{
    foundation::Dictionary info;
    info.set(kDVPhoneNewScreenKey, static_cast<std::int64_t>(s));
    foundation::NotificationCenter::defaultCenter().post(kDVPhoneScreenWillChange, nullptr, {},
                                                         std::move(info));
}

void postToolOverlayWillShow()
{
    foundation::NotificationCenter::defaultCenter().post(kDVToolOverlayWillShow);
}

bool sameRect(const ui::Rect& a, const ui::Rect& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

void registerPhoneScreenLayouts()
{
    static const bool registered = [] {
        MenuView::registerLayout();
        MixerView::registerLayout();
        return true;
    }();
    (void)registered;
}

RootViewController::RootViewController(SessionMgr& session, DVAppShell& shell,
                                       ui::Ref<ui::ViewController> content,
                                       std::function<bool()> saveOpenProject, DVPhoneRootHooks phone)
    : DVRootBase(kLayoutName, session, shell, std::move(content)), m_phone(std::move(phone)),
      m_saveOpenProject(std::move(saveOpenProject))
{
    registerLayout();
    registerPhoneScreenLayouts();
}

RootViewController::RootViewController(LayoutOnly) : DVRootBase(kLayoutName) {}

void RootViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<RootViewController>(
            kLayoutName, &RootViewController::build,
            {"topView", "bottomView", "centerView", "overlayView", "databaseInitView", "dbInitProgressView"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<RootViewController>(new RootViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void RootViewController::build(ui::LayoutContext& ctx, RootViewController& owner)
{
    ui::View& root = ctx.root();
    const ui::Rect v = root.bounds();
    const double w = v.width();
    // The strips: the toolbars at the top and the bottom, the screens' scroll view between them and the
    // panels' overlay over it; the toolbars and the screens arrive when the root loads.
    ui::ScrollView& center =
        ctx.outlet("centerView", owner.m_centerView,
                   ui::make<ui::ScrollView>(ui::Rect{0, kTopToolbarHeight, w,
                                                     v.height() - kBottomToolbarHeight - kTopToolbarHeight}));
    center.setScrollEnabled(false);
    center.setBackgroundColor(ui::Color::from255(10, 10, 12));
    ui::View& overlay = ctx.outlet("overlayView", owner.m_overlayView, ui::make<ui::View>());
    // Opaque: a panel's see-through parts (the browser's list header) must not show the pads below.
    overlay.setBackgroundColor(ui::Color::from255(10, 10, 12));
    overlay.setHidden(true);
    ctx.outlet("topView", owner.m_topView, ui::make<ui::View>(ui::Rect{0, 0, w, kTopToolbarHeight}))
        .setBackgroundColor(ui::Color::from255(24, 24, 28));
    ctx.outlet("bottomView", owner.m_bottomView,
               ui::make<ui::View>(ui::Rect{0, v.height() - kBottomToolbarHeight, w, kBottomToolbarHeight}));
    root.addSubview(owner.m_centerView);
    root.addSubview(owner.m_overlayView);
    root.addSubview(owner.m_topView);
    root.addSubview(owner.m_bottomView);
    // The content-database splash and its bar.
    ui::View& splash = ctx.outlet("databaseInitView", owner.m_splash, ui::make<ui::View>(v));
    splash.setBackgroundColor(ui::Color::from255(12, 12, 14));
    splash.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    ctx.outlet("dbInitProgressView", owner.m_splashBar, ui::make<ui::View>())
        .setBackgroundColor(ui::Color::from255(255, 150, 40));
    splash.addSubview(owner.m_splashBar);
    splash.setHidden(true);
    root.addSubview(owner.m_splash);
}

void RootViewController::startPlaying()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->startPlaying();
    else
        DVRootBase::startPlaying();
}

void RootViewController::stopPlaying()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->stopPlaying();
    else
        DVRootBase::stopPlaying();
}

void RootViewController::stopRecording()
{
    if (m_topToolbar && m_topToolbar->isViewLoaded())
        m_topToolbar->stopRecording();
    else
        DVRootBase::stopRecording();
}

DVBaseInputViewController* RootViewController::groupPadsPage()
{
    if (!m_mainViewController) return nullptr;
    const auto& pages = m_mainViewController->inputViews();
    const int group = session().GetSelectedGroup();
    if (group < 0 || static_cast<std::size_t>(group) >= pages.size() ||
        session().GetGroupMode(group) != eGroupDataModePads)
        return nullptr;
    return pages[static_cast<std::size_t>(group)].get();
}

RootViewController::~RootViewController()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.removeObserver(m_browserReadyObserver);
    center.removeObserver(m_initStartedObserver);
    center.removeObserver(m_initProgressObserver);
    center.removeObserver(m_initCompleteObserver);
    center.removeObserver(this);
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_dbInitUpdateTimer);
    loop.invalidateTimer(m_splashHideTimer);
    releaseUnsaveWorkView();
    if (m_saveProject) {
        m_saveProject->setDelegate(nullptr);
        m_saveProject->close();
    }
}

void RootViewController::viewDidLoad()
{
    ui::View& root = view();
    // A web probe: answered on the main queue, long after the screens are up.
    UIApplicationDVAdditional::isDrumvale1InTheAppStore(
        [this, alive = std::weak_ptr<char>(m_alive)](bool exists) {
            if (!alive.expired()) m_drumvale1InTheAppStore = exists;
        });
    // Opening the note-repeat settings later must not wait for their option images.
    DVArpSettingsViewController::precacheImages();
    MainViewHooks main;
    main.currentScreen = [this] { return m_screen; };
    main.moveToScreen = [this](DVScreen screen, bool animated) { moveToScreen(screen, animated); };
    main.groupChanged = [this](int group) { groupChanged(group); };
    // Asked only once the toolbars' strips exist.
    main.popupFrame = [this] { return m_topView ? rectExcludingTopToolbar() : view().bounds(); };
    main.subMenuFrame = [this] {
        return m_topView ? rectExcludingBothToolbarsAndTimeline() : view().bounds();
    };
    main.rootView = [this] { return &rootView(); };
    main.dispatcher = m_phone.dispatcher;
    main.clock = m_phone.clock;
    m_mainViewController = ui::make<MainView>(std::move(main));
    m_mainViewController->setAppShell(&shell());
    addChild(m_mainViewController);
    m_mainView = m_mainViewController->viewRef();
    connectMainView();
    MixerViewHooks mixerHooks;
    mixerHooks.rootView = [this] { return &rootView(); };
    mixerHooks.currentScreen = [this] { return m_screen; };
    m_mixer = ui::make<MixerView>(std::move(mixerHooks));
    addChild(m_mixer);
    m_mixerView = m_mixer->viewRef();
    m_centerView->addSubview(m_mixerView);
    m_centerView->addSubview(m_mainView);
    layoutStrips();
    m_topToolbar = ui::make<DVTopToolbarIPhoneViewController>(session(), shell());
    m_topToolbar->delegate = this;
    addChild(m_topToolbar);
    m_topToolbar->view().setFrame(m_topView->bounds());
    m_topToolbar->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_topView->addSubview(m_topToolbar->viewRef());
    m_bottomToolbar = ui::make<DVBottomToolbarIPhoneViewController>(session());
    m_bottomToolbar->delegate = this;
    addChild(m_bottomToolbar);
    m_bottomToolbar->view().setFrame(m_bottomView->bounds());
    m_bottomToolbar->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_bottomView->addSubview(m_bottomToolbar->viewRef());
    m_screen = DVScreenPerformance;
    shell().setCurrentScreen(m_screen);
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_browserReadyObserver = center.addObserver(
        kDVSoundBrowserReadyToDisplay, [this](const foundation::Notification&) { showSoundBrowser(); });
    // Erase, mute or step mode chosen in pattern edit, or pattern edit closed from the group bar: the pads
    // come back into sight; step mode also closes the panel over them.
    for (const char* name : {patterneditnote::kPatternEditDidActivate,
                             sessionnote::kPatternStepModeDidActivate, groupbuttonsnote::kPatternEditClose})
        center.addObserver(
            name, [this](const foundation::Notification&) { processPatternEditActivation(); }, this);
    center.addObserver(
        sessionnote::kPatternStepModeDidActivate,
        [this](const foundation::Notification&) { processStepEditActivation(); }, this);
    root.bringSubviewToFront(*m_splash);
    m_initStartedObserver = center.addObserver(CoreDataManager::kInitStarted,
                                               [this](const foundation::Notification&) { showDBInitView(); });
    m_initProgressObserver =
        center.addObserver(CoreDataManager::kInitProgress, [this](const foundation::Notification& n) {
            m_dbInitCurrProgress = n.userInfo.get("progress").doubleOr(0);
            updateProgressBar();
        });
    if (!shell().isContentDatabaseReady()) showDBInitView();
    // The content (the controls gallery until the screens exist), the microphone and the working copy.
    DVRootBase::viewDidLoad();
    m_startedFromQuickAction = false;
    traitCollectionDidChange();
}

void RootViewController::connectMainView()
{
    MainView& main = *m_mainViewController;
    if (!m_phone.releaseHeldNotes)
        m_phone.releaseHeldNotes = [&main] { main.resetNotesOnCurrentInputView(); };
    if (!m_phone.isPatternEditOpen) m_phone.isPatternEditOpen = [&main] { return main.isPatternEditOpen(); };
    if (!m_phone.openPatternEdit)
        m_phone.openPatternEdit = [&main](bool open, bool animated) { main.openPatternEdit(open, animated); };
    if (!m_phone.setGroupButtonsHidden)
        m_phone.setGroupButtonsHidden = [&main](bool hidden) {
            main.groupButtonsPanelView().view().setHidden(hidden);
        };
    if (!m_phone.selectSampleRecordGroup)
        m_phone.selectSampleRecordGroup = [&main] {
            main.appShortcutScrollInputViewToGroup(kSampleRecordGroup);
            main.selectPadIndexOnCurrentInputView(0);
        };
}

void RootViewController::traitCollectionDidChange()
{
    session().Enable3DTouch(ui::DeviceProfile::current().forceTouch);
}

void RootViewController::viewWillAppear(bool)
{
    const ui::Rect v = view().bounds();
    // The interface is portrait only.
    if (v.width() > v.height()) return;
    layoutStrips();
}

void RootViewController::viewDidAppear(bool)
{
    m_dbInitViewStartTime = foundation::RunLoop::main().now();
    m_dbInitCurrProgress = 0;
}

void RootViewController::showDBInitView()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (m_initCompleteObserver == foundation::kInvalidObserverToken)
        m_initCompleteObserver =
            center.addObserver(CoreDataManager::kInitComplete,
                               [this](const foundation::Notification&) { backgroundCoreDataInitComplete(); });
    m_splash->setHidden(false);
    view().bringSubviewToFront(*m_splash);
    m_dbInitViewStartTime = foundation::RunLoop::main().now();
    m_dbInitCurrProgress = shell().isContentDatabaseReady() ? 1 : 0;
    m_splashFill = 0;
    updateProgressBar();
    auto& loop = foundation::RunLoop::main();
    if (!loop.isTimerValid(m_dbInitUpdateTimer))
        m_dbInitUpdateTimer = loop.scheduleTimer(kSplashTick, true, [this] { updateProgressBar(); });
}

void RootViewController::updateProgressBar()
{
    // However fast the rebuild, the bar takes kSplashMinimum to fill.
    const double elapsed = foundation::RunLoop::main().now() - m_dbInitViewStartTime;
    m_splashFill = std::clamp(std::min(elapsed / kSplashMinimum, m_dbInitCurrProgress), 0.0, 1.0);
    const ui::Rect b = m_splash->bounds();
    const double width = b.width() * 0.6;
    m_splashBar->setFrame({(b.width() - width) / 2, b.height() * 0.75, width * m_splashFill, 4});
}

void RootViewController::backgroundCoreDataInitComplete()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_initCompleteObserver);
    m_initCompleteObserver = foundation::kInvalidObserverToken;
    // The working copy loads in the base once the database is ready.
    auto& loop = foundation::RunLoop::main();
    const double elapsed = loop.now() - m_dbInitViewStartTime;
    if (elapsed > kSplashMinimum) {
        hideDBInitView();
        return;
    }
    loop.invalidateTimer(m_splashHideTimer);
    m_splashHideTimer = loop.scheduleTimer(kSplashMinimum - elapsed, false, [this] { hideDBInitView(); });
}

void RootViewController::hideDBInitView()
{
    m_splash->setHidden(true);
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_dbInitUpdateTimer);
    m_dbInitUpdateTimer = 0;
    m_splashHideTimer = 0;
}

void RootViewController::layoutStrips()
{
    const ui::Rect v = view().bounds();
    const double w = v.width();
    m_topView->setFrame({0, 0, w, kTopToolbarHeight});
    m_bottomView->setFrame({0, v.height() - kBottomToolbarHeight, w, kBottomToolbarHeight});
    const double mainHeight = v.height() - kBottomToolbarHeight - kTopToolbarHeight;
    m_centerView->setFrame({0, kTopToolbarHeight, w, mainHeight});
    m_mainView->setFrame({0, 0, w, mainHeight});
    m_mixerView->setFrame({0, mainHeight, w, mainHeight});
    m_centerView->setContentSize({w, mainHeight * 2});
}

void RootViewController::processLoadingNewProject()
{
    m_mainViewController->reload();
    session().SetSelectedGroup(session().GetSelectedGroup());
    if (m_mixer) m_mixer->refresh();
    if (m_topToolbar) m_topToolbar->refreshBPMLabel();
    groupChanged(session().GetSelectedGroup());
}

// --- The overlay host ---------------------------------------------------------------------------------

ui::ViewController& RootViewController::panel(DVPhonePanel p)
{
    if (p == DVPhonePanel::NoteRepeat) dropMismatchedNoteRepeat();
    ui::Ref<ui::ViewController>& slot = m_panels[index(p)];
    if (!slot && m_phone.makePanel) slot = m_phone.makePanel(p);
    if (!slot) slot = makeScreen(p);
    return *slot;
}

ui::Ref<ui::ViewController> RootViewController::makeScreen(DVPhonePanel p)
{
    switch (p) {
    case DVPhonePanel::Menu: {
        auto menu = ui::make<MenuView>();
        menu->setAppShell(&shell());
        menu->delegate = this;
        return menu;
    }
    case DVPhonePanel::Tempo: {
        // The taller phones have room for the larger picker.
        std::string layout = DVTempoViewController::kLayoutName;
        if (UIDevicePlatform::isSuperTallPhoneScreen())
            layout += "6";
        else if (UIDevicePlatform::isTallPhoneScreen())
            layout += "5";
        auto tempo = ui::make<DVTempoViewController>(layout);
        tempo->setDelegate(this);
        return tempo;
    }
    case DVPhonePanel::NoteRepeat:
        return ui::make<DVArpSettingsViewController>();
    case DVPhonePanel::Velocity:
        return ui::make<DVVelocityComplexViewController>();
    case DVPhonePanel::SampleEdit: {
        auto sample = ui::make<DVSampleEditRootViewController>();
        sample->setAppShell(&shell());
        return sample;
    }
    case DVPhonePanel::SoundBrowser: {
        auto browser = ui::make<DVSoundBrowserViewController>();
        browser->setAppShell(&shell());
        return browser;
    }
    }
    return ui::make<ui::ViewController>();
}

void RootViewController::dropMismatchedNoteRepeat()
{
    const ui::Ref<ui::ViewController>& slot = m_panels[index(DVPhonePanel::NoteRepeat)];
    auto* settings = dynamic_cast<DVArpSettingsViewController*>(slot.get());
    if (settings == nullptr || !settings->isViewLoaded()) return;
    const bool keys = session().GetGroupMode(session().GetSelectedGroup()) == eGroupDataModeKeys;
    if (keys == settings->configuredForKeys()) return;
    if (m_current == settings) hideCurrentOverlayViewController();
    dropPanel(DVPhonePanel::NoteRepeat);
}

MenuView* RootViewController::menuView() const
{
    return dynamic_cast<MenuView*>(m_panels[index(DVPhonePanel::Menu)].get());
}

bool RootViewController::currentPanel(DVPhonePanel& p) const
{
    if (m_current == nullptr) return false;
    for (int i = 0; i < kDVPhonePanelCount; ++i) {
        if (m_panels[i].get() == m_current) {
            p = static_cast<DVPhonePanel>(i);
            return true;
        }
    }
    return false;
}

void RootViewController::dropPanel(DVPhonePanel p)
{
    ui::Ref<ui::ViewController>& slot = m_panels[index(p)];
    if (slot && slot->isViewLoaded()) slot->view().removeFromSuperview();
    slot.reset();
}

void RootViewController::presentPanel(DVPhonePanel p, const ui::Rect& frame)
{
    panel(p);
    // A copy: hiding the panel shown now may drop this very slot.
    const ui::Ref<ui::ViewController> controller = m_panels[index(p)];
    presentViewController(controller, frame);
}

void RootViewController::presentViewController(const ui::Ref<ui::ViewController>& controller,
                                               const ui::Rect& frame)
{
    if (!controller) return;
    // The caller's reference may be a slot the hiding below empties.
    const ui::Ref<ui::ViewController> keep = controller;
    const bool noteRepeat = keep == m_panels[index(DVPhonePanel::NoteRepeat)];
    // The note-repeat settings sit over the pads the notes are held on; every other panel covers them.
    double offset = 0;
    if (noteRepeat) {
        offset = UIDevicePlatform::isTallPhoneScreen() ? 3 : 0;
        // Over the velocity page or over itself, the settings leave the held notes to the page below.
        if (auto* velocity = dynamic_cast<DVVelocityComplexViewController*>(m_current))
            velocity->setShowingOtherArpViewController(true);
        else if (dynamic_cast<DVArpSettingsViewController*>(m_current) != nullptr)
            if (auto* settings = dynamic_cast<DVArpSettingsViewController*>(keep.get()))
                settings->setShowingOtherArpViewController(true);
    } else if (m_phone.releaseHeldNotes) {
        m_phone.releaseHeldNotes();
    }
    int slot = -1;
    for (int i = 0; i < kDVPhonePanelCount; ++i)
        if (m_panels[i] == keep) slot = i;
    hideCurrentOverlayViewController();
    // A panel shown again over itself stays the one in its slot.
    if (slot >= 0 && !m_panels[slot]) m_panels[slot] = keep;
    moveToScreen(DVScreenPerformance, false);
    m_overlayView->setFrame(frame);
    ui::View& shown = keep->view();
    ui::Rect inside = m_overlayView->bounds();
    inside.origin.y += offset;
    shown.setFrame(inside);
    m_overlayView->addSubview(keep->viewRef());
    m_overlayView->setHidden(false);
    ui::View& root = view();
    if (sameRect(frame, rectExcludingTopToolbar())) {
        root.bringSubviewToFront(*m_overlayView);
        root.bringSubviewToFront(*m_topView);
    } else if (sameRect(frame, rectExcludingBothToolbars())) {
        root.bringSubviewToFront(*m_topView);
        root.bringSubviewToFront(*m_bottomView);
    } else if (sameRect(frame, rectExcludingBottomToolbar()) ||
               sameRect(frame, rectExcludingBothToolbarsAndTimeline())) {
        root.bringSubviewToFront(*m_overlayView);
        root.bringSubviewToFront(*m_bottomView);
    }
    m_current = keep.get();
}

void RootViewController::hideCurrentOverlayViewController()
{
    if (m_phone.setGroupButtonsHidden) m_phone.setGroupButtonsHidden(false);
    if (m_overlayView) {
        for (const ui::Ref<ui::View>& v : std::vector<ui::Ref<ui::View>>(m_overlayView->subviews()))
            v->removeFromSuperview();
        m_overlayView->setHidden(true);
    }
    if (m_bottomToolbar) m_bottomToolbar->deselectAllButtons();
    if (m_topToolbar) m_topToolbar->deselectOpenScreenButtons();
    cleanupPresentedViewControllerIfNeeded();
}

void RootViewController::cleanupPresentedViewControllerIfNeeded()
{
    if (m_phone.isPatternEditOpen && m_phone.isPatternEditOpen() && m_phone.openPatternEdit)
        m_phone.openPatternEdit(false, false);
    DVPhonePanel p{};
    if (!currentPanel(p)) {
        m_current = nullptr;
        return;
    }
    // The menu, the velocity page and the sample screen start fresh each time; the others keep their state.
    if (p == DVPhonePanel::Menu)
        if (MenuView* menu = menuView()) menu->closeAllSubMenus();
    switch (p) {
    case DVPhonePanel::Velocity:
        if (auto* velocity = dynamic_cast<DVVelocityComplexViewController*>(m_current))
            velocity->setShowingOtherArpViewController(false);
        dropPanel(p);
        break;
    case DVPhonePanel::Menu:
    case DVPhonePanel::SampleEdit:
        dropPanel(p);
        break;
    case DVPhonePanel::NoteRepeat:
        if (auto* settings = dynamic_cast<DVArpSettingsViewController*>(m_current))
            settings->setShowingOtherArpViewController(false);
        break;
    case DVPhonePanel::Tempo:
    case DVPhonePanel::SoundBrowser:
        break;
    }
    m_current = nullptr;
}

ui::Rect RootViewController::rectExcludingTopToolbar()
{
    const ui::Rect v = view().bounds();
    const ui::Rect t = m_topView->frame();
    return {0, t.maxY() - 3, v.width(), v.height() - t.height() + 3};
}

ui::Rect RootViewController::rectExcludingBottomToolbar()
{
    const ui::Rect v = view().bounds();
    return {0, 0, v.width(), v.height() - m_bottomView->frame().height() + 1};
}

ui::Rect RootViewController::rectExcludingBothToolbars()
{
    const ui::Rect v = view().bounds();
    const ui::Rect t = m_topView->frame();
    return {0, t.maxY() - 3, v.width(), v.height() - t.height() + 3 - m_bottomView->frame().height() + 1};
}

ui::Rect RootViewController::rectExcludingBothToolbarsAndTimeline()
{
    ui::Rect r = rectExcludingBothToolbars();
    return {r.x(), r.y() + kTimelineHeight, r.width(), r.height() - kTimelineHeight};
}

ui::Rect RootViewController::rectExcludingBothToolbarsAndHiddenTimeline()
{
    // On the short phone the timeline is mostly hidden, and the page goes up to the toolbar.
    const double t = UIDevicePlatform::isTallPhoneScreen() ? kTimelineHeight : 0;
    ui::Rect r = rectExcludingBothToolbars();
    return {r.x(), r.y() + t, r.width(), r.height() - t};
}

ui::Rect RootViewController::rectShortBottomOverlay()
{
    const bool tall = UIDevicePlatform::isTallPhoneScreen();
    const double h = tall ? 62 : 50;
    const double d = tall ? 2 : -1;
    return {0, m_bottomView->frame().y() - 1 - h - d, view().bounds().width(), h};
}

// --- Screens ------------------------------------------------------------------------------------------

void RootViewController::moveToScreen(DVScreen screen, bool animated)
{
    if (m_screen != screen) {
        if (screen == DVScreenPerformance)
            moveFromMixerToPerformanceScreen(animated);
        else
            moveToMixerScreen(animated);
    }
    m_screen = screen;
    shell().setCurrentScreen(screen);
}

void RootViewController::moveToMixerScreen(bool animated)
{
    postScreenWillChange(DVScreenMixer);
    m_mixer->activateView();
    m_lastMoveAnimated = animated;
    const bool tall = UIDevicePlatform::isTallPhoneScreen();
    const double mainHeight = m_mainView->frame().height();
    ui::animate(slide(animated), [&] {
        if (!tall) {
            ui::Rect m = m_mixerView->frame();
            m_mixerView->setFrame(
                {m.x(), m.y() - kShortMixerLift, m.width(), m.height() + kShortMixerGrowth});
        }
        const double shown = tall ? kGroupButtonsShownTall : kGroupButtonsShownShort;
        m_centerView->setContentOffset({0, mainHeight - shown + 1});
        ui::Rect b = m_bottomView->frame();
        b.origin.y += b.height();
        m_bottomView->setFrame(b);
    });
    m_screen = DVScreenMixer;
    hideCurrentOverlayViewController();
}

void RootViewController::moveFromMixerToPerformanceScreen(bool animated)
{
    m_topToolbar->deselectOpenScreenButtons();
    m_lastMoveAnimated = animated;
    const bool tall = UIDevicePlatform::isTallPhoneScreen();
    ui::animate(
        slide(animated),
        [&] {
            m_centerView->setContentOffset({0, 0});
            ui::Rect b = m_bottomView->frame();
            b.origin.y -= b.height();
            m_bottomView->setFrame(b);
        },
        [this, tall, alive = std::weak_ptr<char>(m_alive)](bool) {
            if (alive.expired() || tall) return;
            ui::Rect m = m_mixerView->frame();
            m_mixerView->setFrame(
                {m.x(), m.y() + kShortMixerLift, m.width(), m.height() - kShortMixerGrowth});
        });
    m_screen = DVScreenPerformance;
    shell().setCurrentScreen(m_screen);
}

// --- What the toolbars and panels ask -----------------------------------------------------------------

void RootViewController::didOpenMenu()
{
    m_mainViewController->dismissPadsShortcutView();
    // The menu is an overlay over the performance screen: the stored screen stays 1.
    postScreenWillChange(DVScreenMenu);
    presentPanel(DVPhonePanel::Menu, rectExcludingBothToolbars());
    if (UIDevicePlatform::isTallPhoneScreen()) m_mainViewController->showBottomDivider();
}

void RootViewController::didOpenAbletonLink()
{
    const ui::Rect b = rootView().bounds();
    if (!m_abletonLink) {
        m_abletonLink = ui::make<DVAbletonLinkViewController>();
        // Back and Done reach the tempo panel, which answers through this root.
        m_abletonLink->setDelegate(
            dynamic_cast<DVTempoViewController*>(m_panels[index(DVPhonePanel::Tempo)].get()));
        addChild(m_abletonLink);
    }
    ui::View& link = m_abletonLink->view();
    link.setFrame({b.width(), 0, b.width(), b.height()});
    rootView().addSubview(m_abletonLink->viewRef());
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({0, 0, b.width(), b.height()}); });
}

void RootViewController::didAbletonLinkBack()
{
    if (!m_abletonLink) return;
    const ui::Rect b = rootView().bounds();
    ui::View& link = m_abletonLink->view();
    link.setFrame({0, 0, b.width(), b.height()});
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({b.width(), 0, b.width(), b.height()}); });
}

void RootViewController::didAbletonLinkDone()
{
    didCloseBPM();
    if (!m_abletonLink) return;
    const ui::Rect b = rootView().bounds();
    ui::View& link = m_abletonLink->view();
    link.setFrame({0, 0, b.width(), b.height()});
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({0, b.height(), b.width(), b.height()}); });
}

ui::ViewController* RootViewController::didOpenBPM()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::Tempo, rectExcludingTopToolbar());
    if (UIDevicePlatform::isTallPhoneScreen()) m_mainViewController->showBottomDivider();
    return &panel(DVPhonePanel::Tempo);
}

void RootViewController::didOpenMixer()
{
    m_mainViewController->dismissPadsShortcutView();
    // The step grid edits the pads, which the mixer covers.
    DVPatternEditState::shared().setStepMode(false);
    if (UIDevicePlatform::isTallPhoneScreen()) m_mainViewController->hideBottomDivider();
    DVPhonePanel p{};
    const bool under = currentPanel(p);
    m_mixer->refresh();
    const bool animated =
        !(under && (p == DVPhonePanel::Menu || p == DVPhonePanel::Tempo || p == DVPhonePanel::Velocity));
    moveToScreen(DVScreenMixer, animated);
}

void RootViewController::didCloseMixer()
{
    moveFromMixerToPerformanceScreen(true);
    if (UIDevicePlatform::isTallPhoneScreen()) m_mainViewController->showBottomDivider();
}

void RootViewController::didStartPlaying()
{
    m_mainViewController->groupButtonsPanelView().start();
}

void RootViewController::didStopPlaying()
{
    m_mainViewController->groupButtonsPanelView().stop();
}

void RootViewController::willStartRecording()
{
    DVPhonePanel p{};
    if (currentPanel(p) && (p == DVPhonePanel::NoteRepeat || p == DVPhonePanel::Velocity)) return;
    hideCurrentOverlayViewController();
}

void RootViewController::didStartRecording()
{
    moveToScreen(DVScreenPerformance, true);
    if (UIDevicePlatform::isTallPhoneScreen()) m_mainViewController->showBottomDivider();
    didClosePatternEdit();
    m_bottomToolbar->deselectPatternEdit();
}

void RootViewController::groupChanged(int group)
{
    m_bottomToolbar->updateButtonsForGroupMode(session().GetGroupMode(group));
}

void RootViewController::didOpenNoteRepeat()
{
    m_mainViewController->dismissPadsShortcutView();
    if (m_phone.isPatternEditOpen && m_phone.isPatternEditOpen() && m_phone.openPatternEdit)
        m_phone.openPatternEdit(false, true);
    presentPanel(DVPhonePanel::NoteRepeat, rectShortBottomOverlay());
    if (m_phone.setGroupButtonsHidden) m_phone.setGroupButtonsHidden(true);
}

void RootViewController::didOpenVelocity()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::Velocity, rectExcludingBothToolbarsAndHiddenTimeline());
}

void RootViewController::didOpenSampleEdit()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::SampleEdit, rectExcludingBottomToolbar());
}

void RootViewController::didOpenSoundBrowser()
{
    // The browser prepares itself and posts "DVSoundBrowserReadyToDisplay" when it may show.
    m_mainViewController->dismissPadsShortcutView();
    m_waitingForBrowser = true;
    ui::ViewController& browser = panel(DVPhonePanel::SoundBrowser);
    // The browser builds its lists into its view, so the view exists, at the size it shows at, first.
    if (!browser.isViewLoaded()) {
        const ui::Rect frame = rectExcludingBottomToolbar();
        browser.view().setFrame({0, 0, frame.width(), frame.height()});
    }
    if (auto* screen = dynamic_cast<DVSoundBrowserViewController*>(&browser)) screen->prepareForDisplay();
}

void RootViewController::showSoundBrowser()
{
    if (m_waitingForBrowser) {
        postToolOverlayWillShow();
        presentPanel(DVPhonePanel::SoundBrowser, rectExcludingBottomToolbar());
        m_bottomToolbar->selectBrowserButton();
    }
    m_waitingForBrowser = false;
}

void RootViewController::didOpenPatternEdit()
{
    DVPhonePanel p{};
    const bool under = currentPanel(p);
    const bool animated = !under || p == DVPhonePanel::NoteRepeat;
    m_mainViewController->dismissPadsShortcutView();
    // Pattern edit shows the pattern menu, not the pads a press would erase or mute.
    DVPatternEditState::shared().setEraseMode(false);
    DVPatternEditState::shared().setMuteMode(false);
    if (m_phone.setGroupButtonsHidden) m_phone.setGroupButtonsHidden(false);
    hideCurrentOverlayViewController();
    m_lastPatternEditAnimated = animated;
    if (m_phone.openPatternEdit) m_phone.openPatternEdit(true, animated);
}

void RootViewController::didClosePatternEdit()
{
    if (m_phone.openPatternEdit) m_phone.openPatternEdit(false, true);
}

void RootViewController::processPatternEditActivation()
{
    didClosePatternEdit();
    m_bottomToolbar->deselectAllButtons();
}

void RootViewController::processStepEditActivation()
{
    hideCurrentOverlayViewController();
}

// --- The unsaved-work question and the quick actions -------------------------------------------------

void RootViewController::showUnsavedWorkView(DVUnsavedWorkDelegate* delegate)
{
    releaseUnsaveWorkView();
    m_unsavedWork = std::make_shared<DVUnsavedWorkDialog>();
    m_unsavedWork->message = kUnsavedWorkMessage;
    m_unsavedWork->onAnswer = [this, alive = std::weak_ptr<char>(m_alive), delegate](DVUnsavedWorkAnswer a) {
        if (!alive.expired()) answerUnsavedWork(delegate, a);
    };
    DVDialogService::show(m_unsavedWork);
}

void RootViewController::answerUnsavedWork(DVUnsavedWorkDelegate* delegate, DVUnsavedWorkAnswer answer)
{
    if (delegate == nullptr) return;
    switch (answer) {
    case DVUnsavedWorkAnswer::Cancel:
        delegate->unsavedWorkDidCancel();
        break;
    case DVUnsavedWorkAnswer::Discard:
        delegate->unsavedWorkDidDiscard();
        break;
    case DVUnsavedWorkAnswer::Save:
        if (m_saveOpenProject && m_saveOpenProject())
            delegate->unsavedWorkDidSave();
        else
            askForProjectName(delegate);
        break;
    }
}

void RootViewController::askForProjectName(DVUnsavedWorkDelegate* delegate)
{
    // Never saved, a factory or template project, or the save in place failed: a name is asked for, and a
    // project of that name is replaced only when the user says so. Going on without a written project
    // would empty one that is nowhere on disk, so only the dialog's save lets the delegate go on.
    if (m_saveProject) m_saveProject->close();
    m_saveProjectFor = delegate;
    m_saveProject = std::make_shared<DVSaveProjectDialog>();
    m_saveProject->setDelegate(this);
    m_saveProject->show();
}

void RootViewController::saveProjectDidSave()
{
    m_saveProject.reset();
    if (DVUnsavedWorkDelegate* delegate = std::exchange(m_saveProjectFor, nullptr))
        delegate->unsavedWorkDidSave();
}

void RootViewController::saveProjectDidCancel()
{
    m_saveProject.reset();
    if (DVUnsavedWorkDelegate* delegate = std::exchange(m_saveProjectFor, nullptr))
        delegate->unsavedWorkDidCancel();
}

void RootViewController::releaseUnsaveWorkView()
{
    if (!m_unsavedWork) return;
    const std::shared_ptr<DVUnsavedWorkDialog> dialog = std::move(m_unsavedWork);
    m_unsavedWork.reset();
    DVDialogService::hide(dialog);
}

void RootViewController::contentDatabaseDidBecomeReady()
{
    if (m_pendingQuickAction == QuickAction::None) return;
    // The working copy has loaded: the deferred quick action would empty it, so ask first.
    if (m_phone.hasUnsavedWork && m_phone.hasUnsavedWork()) {
        showUnsavedWorkView(this);
        return;
    }
    const QuickAction action = std::exchange(m_pendingQuickAction, QuickAction::None);
    if (m_phone.unloadProject) m_phone.unloadProject();
    runQuickAction(action);
}

void RootViewController::unsavedWorkDidCancel()
{
    releaseUnsaveWorkView();
    m_pendingQuickAction = QuickAction::None;
}

void RootViewController::unsavedWorkDidDiscard()
{
    releaseUnsaveWorkView();
    const QuickAction action = std::exchange(m_pendingQuickAction, QuickAction::None);
    if (m_phone.unloadProject) m_phone.unloadProject();
    runQuickAction(action);
}

void RootViewController::unsavedWorkDidSave()
{
    unsavedWorkDidDiscard();
}

bool RootViewController::deferQuickAction(QuickAction action)
{
    const bool rebuilding = !shell().isContentDatabaseReady();
    if (!rebuilding) return false;
    m_pendingQuickAction = action;
    return true;
}

void RootViewController::runQuickAction(QuickAction action)
{
    switch (action) {
    case QuickAction::None:
        break;
    case QuickAction::SampleRecord:
        openSampleRecord();
        break;
    case QuickAction::DefaultScreen:
        openDefaultScreen();
        break;
    }
}

void RootViewController::pleaseOpenSampleRecord()
{
    if (!deferQuickAction(QuickAction::SampleRecord)) openSampleRecord();
}

void RootViewController::pleaseOpenDefaultScreen()
{
    if (!deferQuickAction(QuickAction::DefaultScreen)) openDefaultScreen();
}

void RootViewController::openSampleRecord()
{
    closeMenu();
    m_mainViewController->closeSaveDialogs();
    releaseUnsaveWorkView();
    postToolOverlayWillShow();
    // The sample goes to group D played as pads (the main view also loads the blank kit there).
    if (m_phone.selectSampleRecordGroup) m_phone.selectSampleRecordGroup();
    session().SetGroupMode(kSampleRecordGroup, eGroupDataModePads);
    session().SetSelectedGroup(kSampleRecordGroup);
    session().SetSelectedPad(kSampleRecordGroup, 0);
    cleanupPresentedViewControllerIfNeeded();
    presentPanel(DVPhonePanel::SampleEdit, rectExcludingBottomToolbar());
    // Straight to the record page, without the checks a tap on its button makes.
    if (auto* sample = dynamic_cast<DVSampleEditRootViewController*>(&panel(DVPhonePanel::SampleEdit)))
        sample->clickRecordFromUser(false);
    m_bottomToolbar->deselectAllButtons();
    m_bottomToolbar->selectSampling();
    // Asked here so the sample screen's first recording does not wait for the question.
    shell().requestRecordPermission(nullptr);
    m_startedFromQuickAction = true;
}

void RootViewController::openDefaultScreen()
{
    closeMenu();
    m_mainViewController->closeSaveDialogs();
    releaseUnsaveWorkView();
    moveToScreen(DVScreenPerformance, false);
    hideCurrentOverlayViewController();
    m_startedFromQuickAction = true;
}
