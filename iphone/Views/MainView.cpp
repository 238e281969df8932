#include "iphone/Views/MainView.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Input/DVTouchForwardView.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Velocity/DVNoteRepeatWidget.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Path.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kMicStateNoInput = 1;
// Where the pager starts below the timeline, and what it leaves above the group buttons, on tall phones.
constexpr double kTallPagerTop = 68;
constexpr double kTallPagerBottom = 66;
constexpr double kShortPagerTop = 24;
constexpr double kTallGroupBarInset = 8;
constexpr double kTallCountInY = 184;
constexpr double kCountInSide = 120;
constexpr double kLineHeight = 1;
constexpr double kDividerHeight = 2;
// How far above the finger a note-repeat indicator sits.
constexpr double kIndicatorLiftWide = 157;
constexpr double kIndicatorLift = 170;
constexpr float kFrontMost = std::numeric_limits<float>::max();

SessionMgr* session()
{
    return g_sessionMgr;
}

ui::AnimationOptions fade(double duration, ui::Curve curve)
{
    ui::AnimationOptions o;
    o.duration = duration;
    o.curve = curve;
    return o;
}

// The part of the timeline that hangs above the edge while it is up.
double hiddenTimelineY(double h)
{
    return std::floor(-0.6 * static_cast<float>(h));
}

} // namespace

MainView::MainView(MainViewHooks hooks) : ui::ViewController(kLayoutName), m_hooks(std::move(hooks))
{
    registerLayout();
}

MainView::~MainView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    foundation::RunLoop::main().invalidateTimer(m_timer);
    if (m_navigation) m_navigation->setDelegate(nullptr);
    if (m_groupButtons) {
        m_groupButtons->stop();
        m_groupButtons->setDelegate(nullptr);
    }
    if (m_modeSelect) m_modeSelect->setDelegate(nullptr);
    closeSaveDialogs();
}

void MainView::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<MainView>(kLayoutName, &MainView::build,
                                    {"m_ivCountIn", "topLine", "bottomLine", "shadowDividerTop",
                                     "lightDividerTop", "shadowDividerBottom", "lightDividerBottom"},
                                    [](const std::string&) { return ui::make<MainView>(MainViewHooks{}); });
        return true;
    }();
    (void)registered;
}

void MainView::build(ui::LayoutContext& ctx, MainView& owner)
{
    ui::View& root = ctx.root();
    const double w = ctx.profile().screen.width;
    // The screen between the two 50-point toolbars.
    const double h = ctx.profile().screen.height - 100;
    root.setFrame({0, 0, w, h});
    root.setBackgroundColor(ui::Color::from255(44, 45, 49));
    const ui::Color line = ui::Color::from255(20, 21, 24);
    const ui::Color light = ui::Color::from255(70, 72, 78);
    auto strip = [&](const char* name, ui::Ref<ui::ImageView>& slot, double y, double height, ui::Color color,
                     unsigned mask) {
        ui::ImageView& v = ctx.outlet(name, slot, ui::make<ui::ImageView>(ui::Rect{0, y, w, height}));
        v.setBackgroundColor(color);
        v.setAutoresizingMask(mask);
        v.setUserInteractionEnabled(false);
        root.addSubview(slot);
    };
    const unsigned top = ui::kFlexibleWidth;
    const unsigned bottom = ui::kFlexibleWidth | ui::kFlexibleTopMargin;
    strip("topLine", owner.m_topLine, kTallPagerTop - 2 * kLineHeight, kLineHeight, line, top);
    strip("shadowDividerTop", owner.m_shadowDividerTop, 0, kDividerHeight, line, top);
    strip("lightDividerTop", owner.m_lightDividerTop, kDividerHeight, kLineHeight, light, top);
    strip("bottomLine", owner.m_bottomLine, h - kGroupBarHeight - kTallGroupBarInset - kLineHeight,
          kLineHeight, line, bottom);
    strip("shadowDividerBottom", owner.m_shadowDividerBottom, h - kDividerHeight - kLineHeight,
          kDividerHeight, line, bottom);
    strip("lightDividerBottom", owner.m_lightDividerBottom, h - kLineHeight, kLineHeight, light, bottom);
    ui::ImageView& count =
        ctx.outlet("m_ivCountIn", owner.m_ivCountIn,
                   ui::make<ui::ImageView>(ui::Rect{std::floor((w - kCountInSide) / 2),
                                                    kShortPagerTop + (w - kCountInSide) / 2, kCountInSide,
                                                    kCountInSide}));
    count.setUserInteractionEnabled(false);
    root.addSubview(owner.m_ivCountIn);
}

// --- Set-up and layout -----------------------------------------------------------------------------------

void MainView::viewDidLoad()
{
    ui::View& root = view();
    m_tall = UIDevicePlatform::isTallPhoneScreen();
    if (m_tall) {
        const ui::Rect f = root.frame();
        root.setFrame({f.x(), f.y(), f.width(), kTallHeight});
        const ui::Rect c = m_ivCountIn->frame();
        m_ivCountIn->setFrame({c.x(), kTallCountInY, c.width(), c.height()});
    } else {
        for (auto* d :
             {&m_shadowDividerTop, &m_lightDividerTop, &m_shadowDividerBottom, &m_lightDividerBottom})
            (*d)->setHidden(true);
    }
    m_topLine->setHidden(!m_tall);
    m_bottomLine->setHidden(!m_tall);
    m_ivCountIn->setHidden(true);
    m_iCountInPos = -1;
    auto& center = foundation::NotificationCenter::defaultCenter();

    m_timeline = ui::make<DVSceneTimelineViewController>();
    addChild(m_timeline);
    ui::View& timeline = m_timeline->view();
    const double w = static_cast<float>(root.bounds().width());
    const double h = static_cast<float>(timeline.frame().height());
    if (m_tall) {
        timeline.setFrame({0, 0, w, h});
    } else {
        timeline.setFrame({0, hiddenTimelineY(h), w, h});
        m_timelineInteraction4S = ui::make<ui::View>(ui::Rect{0, 0, w, h});
        m_timelineInteraction4S->setBackgroundColor(ui::Color::clear());
        m_timelineInteraction4S->setUserInteractionEnabled(true);
        auto press = ui::make<ui::LongPressGestureRecognizer>();
        press->minimumPressDuration = 0.001;
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        press->addAction([this, weak](ui::GestureRecognizer& g) {
            // Weak: the recognizer lives in the timeline's tree, which may outlast this view.
            if (weak.lock() && g.state() == ui::GestureState::Began) timelineTapped();
        });
        m_timelineInteraction4S->addGestureRecognizer(press);
        m_timelineInteraction4S->layer().zPosition = kFrontMost;
        timeline.addSubview(m_timelineInteraction4S);
        ui::LayerStyle& layer = timeline.layer();
        layer.masksToBounds = false;
        layer.cornerRadius = 0;
        layer.shadowOffset = {0, 4};
        layer.shadowRadius = 5;
        layer.shadowOpacity = 0;
        layer.shadowPath = ui::Path::rect(m_timelineInteraction4S->bounds());
        center.addObserver(
            sessionnote::kSequencerWillStartRecording,
            [this](const foundation::Notification&) { willStartRecording(); }, this);
    }
    root.addSubview(m_timeline->viewRef());

    m_groupButtons = ui::make<DVGroupButtonsPanelViewController>();
    m_groupButtons->setDelegate(this);
    addChild(m_groupButtons);
    ui::View& groups = m_groupButtons->view();
    groups.setAutoresizingMask(ui::kFlexibleTopMargin);
    root.addSubview(m_groupButtons->viewRef());
    m_groupButtons->start();
    if (!m_tall) {
        m_groupInteraction4S = ui::make<DVTouchForwardView>(groups.bounds());
        m_groupInteraction4S->setUserInteractionEnabled(false);
        m_groupInteraction4S->setTarget(std::static_pointer_cast<MainView>(shared_from_this()),
                                        &MainView::groupsTapped);
        m_groupInteraction4S->layer().zPosition = kFrontMost;
        groups.addSubview(m_groupInteraction4S);
    }

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_timer = foundation::RunLoop::main().scheduleTimer(
        kCountInInterval, true,
        [this, weak] {
            if (weak.lock()) processCountIn();
        },
        foundation::TimerMode::Common);

    m_navigation = ui::make<DVInputNavigationViewController>();
    const double s = static_cast<float>(ui::Screen::main().bounds.width);
    m_navigation->view().setFrame({0, 0, s, s});
    m_navigation->view().setFrame(m_tall ? ui::Rect{0, kTallPagerTop, s, s + 27}
                                         : ui::Rect{0, kShortPagerTop, s, s});
    m_navigation->setDelegate(this);
    addChild(m_navigation);
    root.addSubview(m_navigation->viewRef());
    if (!m_tall) {
        m_inputNavigationInteraction4S = ui::make<DVTouchForwardView>(m_navigation->view().bounds());
        m_inputNavigationInteraction4S->setUserInteractionEnabled(false);
        m_inputNavigationInteraction4S->setTarget(std::static_pointer_cast<MainView>(shared_from_this()),
                                                  &MainView::padsTapped);
        m_inputNavigationInteraction4S->layer().zPosition = kFrontMost;
        m_navigation->view().addSubview(m_inputNavigationInteraction4S);
    }
    root.bringSubviewToFront(m_timeline->view());
    root.bringSubviewToFront(groups);

    m_noteRepeatWidgets.reserve(11);
    center.addObserver(
        sessionnote::kPatternHistoryPosDidChange,
        [this](const foundation::Notification&) { updateInputModeView(); }, this);
    center.addObserver(
        std::string(kDVShowNoteRepeatWidgetNotification),
        [this](const foundation::Notification& n) { displayNoteRepeatWidget(n); }, this);
    center.addObserver(
        std::string(kDVUpdateNoteRepeatWidgetNotification),
        [this](const foundation::Notification& n) { updateNoteRepeatWidget(n); }, this);
}

void MainView::viewDidLayoutSubviews()
{
    // The layout check builds the view without loading it.
    if (!m_navigation) return;
    const ui::Rect frame = view().frame();
    if (frame == m_initFrame) return;
    m_initFrame = frame;
    const double w = frame.width();
    const double h = frame.height();
    ui::View& pager = m_navigation->view();
    if (m_tall) {
        m_groupButtons->view().setFrame({0, h - kGroupBarHeight - kTallGroupBarInset, w, kGroupBarHeight});
        const ui::Rect p = pager.frame();
        pager.setFrame({p.x(), p.y(), p.width(), h - p.y() - kTallPagerBottom});
        reload();
        return;
    }
    // Nothing reloads here on the short phone: the first reload comes from the root after a project load.
    m_groupButtons->view().setFrame({0, pager.frame().maxY(), w, kGroupBarHeight});
    if (m_groupInteraction4S) m_groupInteraction4S->setFrame(m_groupButtons->view().bounds());
}

// --- Pages -----------------------------------------------------------------------------------------------

ui::Ref<DVBaseInputViewController> MainView::createInputViewControllerForGroup(int mode) const
{
    return dvgrouppages::makePage(mode, DVKeysScrollViewController::layoutNameForDevice());
}

ui::Ref<DVPatternEditMenuViewController> MainView::createPatternEditViewForGroup(int mode) const
{
    const int m = dvgrouppages::playableMode(mode);
    return ui::make<DVPatternEditMenuViewController>(DVPatternEditMenuViewController::phoneLayoutName(m), m);
}

ui::Ref<DVPatternEditMenuViewController> MainView::makePatternEditForGroup(int group, int mode) const
{
    auto edit = createPatternEditViewForGroup(mode);
    edit->setAppShell(m_shell);
    edit->setGroupIndex(group);
    if (m_hooks.rootView && m_hooks.subMenuFrame)
        edit->setSubMenuHost(m_hooks.rootView(), m_hooks.subMenuFrame());
    // Loading the menu takes the mode of the group selected at that moment; each menu keeps its own group's.
    (void)edit->view();
    edit->setGroupModeNoUpdate(dvgrouppages::playableMode(mode));
    return edit;
}

void MainView::reload()
{
    (void)view();
    for (auto& page : m_inputViews) page->deactivateView();
    m_inputViews.clear();
    m_patternEditViews.clear();
    m_inputViews.reserve(kGroupCount);
    m_patternEditViews.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g) {
        const int mode = dvgrouppages::playableMode(dvgrouppages::groupMode(g));
        m_inputViews.push_back(createInputViewControllerForGroup(mode));
        m_inputViews.back()->setGroupIndex(g);
        m_patternEditViews.push_back(makePatternEditForGroup(g, mode));
    }
    m_groupButtons->autoRefresh();
    m_navigation->reloadData();
}

void MainView::updateInputModeView()
{
    for (int g = 0; g < static_cast<int>(m_inputViews.size()); ++g) updateInputModeViewAtIndex(g);
}

void MainView::updateInputModeViewAtIndex(int g)
{
    if (g < 0 || g >= static_cast<int>(m_inputViews.size())) return;
    const auto slot = static_cast<std::size_t>(g);
    auto& page = m_inputViews[slot];
    const int mode = dvgrouppages::playableMode(dvgrouppages::groupMode(g));
    const int shown = dvgrouppages::modeOfPage(page.get());
    if (shown == mode || shown < 0) return;
    page->willDeactivateView();
    page->deactivateView();
    page = createInputViewControllerForGroup(mode);
    m_patternEditViews[slot] = makePatternEditForGroup(g, mode);
    m_groupButtons->setButtonWithIndex(g, mode);
    page->setGroupIndex(g);
    m_navigation->reloadViewAtIndex(g, mode);
    if (g == m_navigation->activeViewIndex()) page->activateView();
}

DVBaseInputViewController* MainView::shownPage() const
{
    if (!m_navigation) return nullptr;
    const std::int64_t i = m_navigation->activeViewIndex();
    if (i < 0 || i >= static_cast<std::int64_t>(m_inputViews.size())) return nullptr;
    return m_inputViews[static_cast<std::size_t>(i)].get();
}

void MainView::resetNotesOnCurrentInputView()
{
    if (auto* page = shownPage()) page->resetLiveEvents();
}

void MainView::dismissPadsShortcutView()
{
    if (auto* pads = dynamic_cast<DVPadsViewController*>(shownPage())) pads->dismissShortcutView();
}

void MainView::selectPadIndexOnCurrentInputView(int pad)
{
    if (auto* pads = dynamic_cast<DVPadsViewController*>(shownPage()))
        pads->setCurrentSelectedPadIndex(static_cast<unsigned>(pad));
}

void MainView::appShortcutScrollInputViewToGroup(int group)
{
    (void)view();
    m_groupButtons->clickGroup(group);
    selectMode(eGroupDataModePads);
    if (session() != nullptr) session()->LoadKitFromBundle(kBlankKit);
    if (group >= 0 && group < static_cast<int>(m_inputViews.size()))
        if (auto* pads =
                dynamic_cast<DVPadsViewController*>(m_inputViews[static_cast<std::size_t>(group)].get()))
            pads->resetMidiChannelValues();
}

void MainView::closeSaveDialogs()
{
    if (m_saveKitDialog) m_saveKitDialog->close();
    if (m_saveInstrumentDialog) m_saveInstrumentDialog->close();
    m_saveKitDialog.reset();
    m_saveInstrumentDialog.reset();
}

void MainView::showBottomDivider()
{
    m_lightDividerBottom->setHidden(false);
    m_shadowDividerBottom->setHidden(false);
}

void MainView::hideBottomDivider()
{
    m_lightDividerBottom->setHidden(true);
    m_shadowDividerBottom->setHidden(true);
}

// --- Pattern edit and the short phone's timeline -----------------------------------------------------------

bool MainView::isPatternEditOpen() const
{
    return m_navigation && m_navigation->isPatternEditOpen();
}

void MainView::setCatchers(bool timeline, bool pagerAndGroups)
{
    if (m_timelineInteraction4S) m_timelineInteraction4S->setUserInteractionEnabled(timeline);
    for (DVTouchForwardView* c : {m_inputNavigationInteraction4S.get(), m_groupInteraction4S.get()}) {
        if (c == nullptr) continue;
        c->setUserInteractionEnabled(pagerAndGroups);
        if (pagerAndGroups) c->setShouldNotify(true);
    }
}

void MainView::openPatternEdit(bool open, bool animated)
{
    (void)view();
    if (open) resetNotesOnCurrentInputView();
    m_navigation->openPatternEdit(open, animated);
    if (m_tall) return;
    if (open) {
        m_timelineWasDown = !m_timelineInteraction4S->isUserInteractionEnabled();
        showTimeline(true, true);
        setCatchers(false, false);
        return;
    }
    if (session() != nullptr && session()->IsRecording()) m_timelineWasDown = false;
    showTimeline(m_timelineWasDown, true);
    if (m_timelineWasDown)
        setCatchers(false, true);
    else
        setCatchers(true, false);
}

void MainView::showTimeline(bool show, bool animated)
{
    if (m_tall || !m_timeline) return;
    ui::View& timeline = m_timeline->view();
    const ui::Rect f = timeline.frame();
    const double target = show ? 0 : hiddenTimelineY(f.height());
    if ((show && f.y() == 0) || (!show && f.y() < 0)) return;
    const ui::Rect to{0, target, f.width(), f.height()};
    if (!animated) {
        timeline.setFrame(to);
        return;
    }
    ui::animate(fade(kTimelineSlide, ui::Curve::EaseOut), [&timeline, to] { timeline.setFrame(to); });
    ui::PropertyAnimation shadow;
    shadow.property = ui::AnimProperty::LayerShadowOpacity;
    shadow.from = ui::animValue(show ? 0.0 : kTimelineShadow);
    shadow.to = ui::animValue(show ? kTimelineShadow : 0.0);
    shadow.duration = kTimelineSlide;
    // The shadow keeps its end value once the slide is over.
    timeline.layer().shadowOpacity = show ? kTimelineShadow : 0.0;
    ui::addAnimation(timeline, "shadowOpacity", shadow);
}

void MainView::timelineTapped()
{
    showTimeline(true, true);
    setCatchers(false, true);
}

void MainView::padsTapped()
{
    showTimeline(false, true);
    setCatchers(true, false);
}

void MainView::groupsTapped()
{
    padsTapped();
}

void MainView::willStartRecording()
{
    showTimeline(false, true);
}

// --- Count-in ----------------------------------------------------------------------------------------------

void MainView::processCountIn()
{
    if (!m_hooks.clock.countingIn()) {
        if (m_iCountInPos >= 0) {
            m_iCountInPos = -1;
            m_ivCountIn->setHidden(true);
        }
        return;
    }
    view().bringSubviewToFront(*m_ivCountIn);
    const dvgrouppages::CountInBeat b = dvgrouppages::countInBeat(m_hooks.clock.now());
    if (m_iCountInPos == -1 && !b.onTheBeat() && m_hooks.clock.linkConnected()) {
        // With Link peers the count-in may start inside a beat: the first number waits for the next beat.
        m_iCountInPos = b.beat;
        return;
    }
    if (b.beat == m_iCountInPos) return;
    m_ivCountIn->setHidden(false);
    m_iCountInPos = b.beat;
    char name[32];
    std::snprintf(name, sizeof name, "TimerTick_%d.png", static_cast<int>(b.beat));
    m_ivCountIn->setImage(ui::Image::named(name));
}

// --- Note-repeat indicators --------------------------------------------------------------------------------

void MainView::displayNoteRepeatWidget(const foundation::Notification& note)
{
    const bool show = note.userInfo.get("Show").boolOr(false);
    const int channel = static_cast<int>(note.userInfo.get("Channel").integerOr(-1));
    if (!show) {
        for (const auto& w : m_noteRepeatWidgets) {
            if (!w->inUse() || w->channel() != channel) continue;
            w->setChannel(-1);
            ui::animate(
                fade(kIndicatorFade, ui::Curve::EaseOut), [w] { w->setAlpha(0); },
                [w](bool) { w->setInUse(false); });
        }
        return;
    }
    for (const auto& w : m_noteRepeatWidgets)
        if (w->inUse() && w->channel() == channel) return;
    ui::Ref<DVNoteRepeatWidget> widget;
    for (const auto& w : m_noteRepeatWidgets)
        if (!w->inUse()) {
            widget = w;
            break;
        }
    if (!widget) {
        widget = ui::make<DVNoteRepeatWidget>(ui::Rect{{0, 0}, kIndicatorSize});
        widget->setAlpha(0);
        view().addSubview(widget);
        m_noteRepeatWidgets.push_back(widget);
    }
    const double x = note.userInfo.get("PosX").doubleOr(0);
    const double y = note.userInfo.get("PosY").doubleOr(0);
    const double k = UIDevicePlatform::isWidePhoneScreen() ? kIndicatorLiftWide : kIndicatorLift;
    const ui::Rect f = widget->frame();
    widget->setChannel(channel);
    widget->setFrame({x - f.width() / 2, y + k - f.height(), f.width(), f.height()});
    widget->setInUse(true);
    view().bringSubviewToFront(*widget);
    ui::animate(fade(kIndicatorFade, ui::Curve::EaseOut), [widget] {
        widget->setAlpha(1);
        ui::Rect r = widget->frame();
        r.origin.y -= r.height();
        widget->setFrame(r);
    });
}

void MainView::updateNoteRepeatWidget(const foundation::Notification& note)
{
    const int channel = static_cast<int>(note.userInfo.get("Channel").integerOr(-1));
    for (const auto& w : m_noteRepeatWidgets) {
        if (!w->inUse() || w->channel() != channel) continue;
        w->setBeats(static_cast<int>(note.userInfo.get("Beat").integerOr(4)),
                    static_cast<float>(note.userInfo.get("LAlpha").doubleOr(0)),
                    static_cast<float>(note.userInfo.get("RAlpha").doubleOr(0)));
        return;
    }
}

// --- The pager ---------------------------------------------------------------------------------------------

int MainView::numberOfScreensForInputNavigation()
{
    return static_cast<int>(m_inputViews.size());
}

ui::Ref<DVBaseInputViewController> MainView::controllerForInputNavigationAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_inputViews.size())) return nullptr;
    return m_inputViews[static_cast<std::size_t>(index)];
}

ui::Ref<DVInputPatternEditController> MainView::patternEditViewForInputNavAtIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_patternEditViews.size())) return nullptr;
    return m_patternEditViews[static_cast<std::size_t>(index)];
}

double MainView::heightOfGroupBar()
{
    return m_groupButtons->view().frame().height();
}

double MainView::heightOfArranger()
{
    return m_topLine->frame().y() + m_topLine->frame().height() / 2;
}

void MainView::didLoadData()
{
    m_navigation->navigateToViewAtIndex(ProjectInfo::get().getCurrentGroup(), true);
}

void MainView::inputNavigationDidNavigate(DVInputNavigationViewController&, std::int64_t from,
                                          std::int64_t to)
{
    const auto count = static_cast<std::int64_t>(m_inputViews.size());
    if (from >= 0 && from < count) m_inputViews[static_cast<std::size_t>(from)]->deactivateView();
    if (to >= 0 && to < count) m_inputViews[static_cast<std::size_t>(to)]->activateView();
    // Cleared whether the slide finished or was cut short, so that the next group switch is not refused.
    m_isSwitchingInputView = false;
}

// --- Group buttons -----------------------------------------------------------------------------------------

bool MainView::groupViewTryToCallGroup(DVGroupButtonsPanelViewController&, int g, int p)
{
    if (m_isSwitchingInputView) return false;
    auto& modes = DVPatternEditState::shared();
    modes.setEraseMode(false);
    modes.setMuteMode(false);
    modes.setStepMode(false);
    const auto count = static_cast<int>(m_inputViews.size());
    if (p >= 0 && p < count) m_inputViews[static_cast<std::size_t>(p)]->willDeactivateView();
    if (g >= 0 && g < count) m_inputViews[static_cast<std::size_t>(g)]->willActivateView();
    // The pager reports the end of a slide only when it moves: a group it already shows ends the switch now.
    m_isSwitchingInputView = m_navigation->activeViewIndex() != g;
    const bool animated = m_hooks.currentScreen && m_hooks.currentScreen() == DVScreenPerformance;
    m_navigation->navigateToViewAtIndex(g, animated);
    if (session() != nullptr) session()->SetSelectedGroup(g);
    if (m_hooks.groupChanged) m_hooks.groupChanged(g);
    return true;
}

void MainView::groupDidPress(int g, int p)
{
    // A group tap on the mixer returns to the performance screen.
    if (m_hooks.moveToScreen) m_hooks.moveToScreen(DVScreenPerformance, true);
    if (m_isModeSelectShown) {
        if (g == p)
            closeModeSelect();
        else
            groupStartModeSelectAnimation(g);
    }
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupButtonDidChange);
}

ui::View& MainView::popupHost()
{
    if (m_hooks.rootView)
        if (ui::View* root = m_hooks.rootView()) return *root;
    ui::View* top = &view();
    while (top->superview() != nullptr) top = top->superview();
    return *top;
}

void MainView::groupStartModeSelectAnimation(int g)
{
    if (m_modeSelect) {
        m_modeSelect->updateView();
        return;
    }
    m_isModeSelectShown = false;
    ui::View& host = popupHost();
    ui::Rect from;
    if (DVGroupButton* button = m_groupButtons->buttonAtIndex(g); button && button->superview())
        from = button->superview()->convert(button->frame(), &host);
    m_modeSelect = ui::make<DVModeSelectViewController>(DVModeSelectViewController::kLayoutName, from);
    m_modeSelect->setAppShell(m_shell);
    m_modeSelect->setDelegate(this);
    ui::View& popup = m_modeSelect->view();
    popup.setFrame(m_hooks.popupFrame ? m_hooks.popupFrame() : host.bounds());
    // Touches on the group buttons pass through the popup to them.
    ui::View& panel = m_groupButtons->view();
    m_modeSelect->setTransparentRect(panel.convert(panel.bounds(), &popup));
    popup.setAlpha(0);
    host.addSubview(m_modeSelect->viewRef());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::weak_ptr<ui::ViewController> shown = m_modeSelect;
    ui::animate(
        fade(kPopupFadeDuration, ui::Curve::EaseIn), [v = m_modeSelect->viewRef()] { v->setAlpha(1); },
        [this, weak, shown](bool finished) {
            // A popup closed during its fade-in never counts as shown.
            if (finished && weak.lock() && shown.lock() == m_modeSelect) m_isModeSelectShown = true;
        });
}

void MainView::groupStopModeSelectAnimation()
{
    // A press released before the fade-in ends leaves no popup.
    if (m_modeSelect && !m_isModeSelectShown) closeModeSelect();
}

// --- The popup ---------------------------------------------------------------------------------------------

void MainView::closeModeSelect()
{
    if (m_modeSelect) {
        m_modeSelect->view().removeFromSuperview();
        m_modeSelect->setDelegate(nullptr);
        m_modeSelect.reset();
    }
    m_isModeSelectShown = false;
}

void MainView::selectMode(int target)
{
    const int c = ProjectInfo::get().getCurrentGroup();
    if (target == eGroupDataModeRecorder && ProjectInfo::get().getInputState() == kMicStateNoInput) {
        DVAlertView::initWithOneButton("Dismiss", kNoMicrophoneMessage, kNoMicrophoneTitle, nullptr)->show();
        return;
    }
    if (session() != nullptr && dvgrouppages::groupMode(c) != target) {
        if (m_hooks.dispatcher != nullptr) m_hooks.dispatcher->stopRecordSync();
        session()->SetGroupMode(c, static_cast<eGroupDataMode>(target));
    }
    updateInputModeView();
    if (m_modeSelect) m_modeSelect->updateView();
    if (m_hooks.groupChanged) m_hooks.groupChanged(ProjectInfo::get().getCurrentGroup());
}

void MainView::modeSelectDidSelectPads(DVModeSelectViewController&)
{
    selectMode(eGroupDataModePads);
}

void MainView::modeSelectDidSelectKeys(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeKeys);
}

void MainView::modeSelectDidSelectStream(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeRecorder);
}

void MainView::modeSelectDidSelectSave(DVModeSelectViewController&)
{
    const int mode = dvgrouppages::groupMode(ProjectInfo::get().getCurrentGroup());
    if (mode == eGroupDataModePads) {
        m_saveKitDialog = std::make_shared<DVSaveKitDialog>();
        m_saveKitDialog->setDelegate(this);
        m_saveKitDialog->show();
    } else if (mode == eGroupDataModeKeys) {
        m_saveInstrumentDialog = std::make_shared<DVSaveInstrumentDialog>();
        m_saveInstrumentDialog->setDelegate(this);
        m_saveInstrumentDialog->show();
    } else {
        // An audio-input group has nothing to save: the popup stays open.
        return;
    }
    closeModeSelect();
}

void MainView::modeSelectDidSelectColorIndex(int colorIndex)
{
    if (session() != nullptr)
        session()->SetGroupColor(ProjectInfo::get().getCurrentGroup(), colorIndex, true);
    closeModeSelect();
    DVFeatureManager::instance().markFeatureStepComplete(kGroupColorFeature, 0);
}

void MainView::modeSelectShouldClose(DVModeSelectViewController&)
{
    closeModeSelect();
}

// --- The undo strip ----------------------------------------------------------------------------------------

void MainView::performUndo()
{
    if (!isActiveUndo()) return;
    if (m_hooks.dispatcher != nullptr)
        m_hooks.dispatcher->undoOperation();
    else
        session()->Undo();
}

void MainView::performRedo()
{
    if (!isActiveRedo()) return;
    if (m_hooks.dispatcher != nullptr)
        m_hooks.dispatcher->redoOperation();
    else
        session()->Redo();
}

void MainView::performClear()
{
    if (m_hooks.dispatcher != nullptr)
        m_hooks.dispatcher->clearOperation();
    else if (session() != nullptr)
        session()->ClearPattern(session()->m_selectedPattern);
}
