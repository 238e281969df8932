/*
 * Assembles the performance screen between the two toolbars: timeline on top, pager in the middle,
 * group buttons below and an undo strip just above them. build lays out the lines and the count-in
 * image, viewDidLoad adds the child controllers, and viewDidLayoutSubviews places them for the
 * view's actual frame. m_tall splits the work: the short phone parks its timeline at a hidden
 * position and lays touch views over timeline, pager and group buttons. Group and mode choices
 * arrive through the panel's hooks and go on to the session and the root. undoStripTakesTouch and
 * GroupBarUndoSwipe decide which touches work the undo strip.
 */
#include "iphone/Views/MainView.h"

#include "Common/Views/Timeline/DVUndoRedoView.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/DVTouchForwardView.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "iphone/Views/DVBottomToolbarIPhoneViewController.h"
#include "iphone/Views/DVTopToolbarIPhoneViewController.h"
#include "iphone/Views/MainViewParts.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Path.h"
#include "platform/ui/UiConstants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Where the pager starts below the timeline, and what it leaves above the group buttons, on tall phones.
constexpr double kTallPagerTop = 68;
constexpr double kTallPagerBottom = 66;
constexpr double kShortPagerTop = 24;
constexpr double kTallGroupBarInset = 8;
constexpr double kTallCountInY = 184;
constexpr double kCountInSide = 120;
constexpr double kLineHeight = 1;
constexpr double kDividerHeight = 2;
// How far above the finger a note-repeat indicator sits: less on the 375-point phones.
constexpr double kIndicatorLift = 170;
constexpr double kIndicatorLiftWide = 157;

SessionMgr* session()
{
    return g_sessionMgr;
}

} // namespace

// The phone's strip lies over the lower band of the pager, which the square pages leave empty on the
// taller phones: it takes a touch only where the pager shows nothing to play or press, so that no pad,
// key or menu button under it stops answering. At rest it draws nothing.
class MainUndoStrip : public DVUndoRedoView
{
public:
    explicit MainUndoStrip(MainView& host) : m_host(host) {}
    bool pointInside(ui::Point p, const ui::Event* event) const override
    {
        return DVUndoRedoView::pointInside(p, event) && m_host.undoStripTakesTouch(*this, p);
    }

private:
    MainView& m_host;
};

// A sideways drag that starts on the group buttons works the strip as a drag on the strip does: the band
// between the pads and the buttons is thin on the 320-point phones, none on the 480-point one, and a
// page that fills the pager (the keys) covers it on every phone. Once the finger has moved past the slop,
// more sideways than up or down, the buttons' touch is cancelled (the press at touch-down stays, as on
// any cancelled touch); a tap, a long press or an upright move is still theirs.
class GroupBarUndoSwipe : public ui::PanGestureRecognizer
{
public:
    // The strip is held weakly, so this recognizer, which lives on the group buttons, does not
    // keep it alive; the handlers that use the strip lock it first.
    explicit GroupBarUndoSwipe(const ui::Ref<DVUndoRedoView>& strip) : m_strip(strip) {}

protected:
    void touchesBegan(const ui::TouchSet& set, const ui::Event& event) override
    {
        ui::PanGestureRecognizer::touchesBegan(set, event);
        // Holds just when every finger tracked is new, so a second finger joining later leaves the
        // starting point where it was. It is in window points, which stay put if the group
        // buttons' view moves.
        if (touches().size() == set.size()) m_origin = locationInView(nullptr);
    }
    void touchesMoved(const ui::TouchSet& set, const ui::Event& event) override
    {
        auto strip = m_strip.lock();
        if (state() == ui::GestureState::Possible) {
            const ui::Point p = locationInView(nullptr);
            const double dx = std::abs(p.x - m_origin.x), dy = std::abs(p.y - m_origin.y);
            // The decision falls once the finger is past the slop. A move of 12 across and 5 down
            // covers 13 and goes on as a swipe if that exceeds the slop; 5 across and 12 down
            // fails, and so does an exact diagonal. Failing before the base class sees the move
            // keeps it from beginning the pan.
            if (std::hypot(dx, dy) > ui::kPanSlop &&
                (dy >= dx || touches().size() != 1 || !strip || strip->isHidden() ||
                 !strip->isUserInteractionEnabled())) {
                setState(ui::GestureState::Failed);
                return;
            }
        }
        ui::PanGestureRecognizer::touchesMoved(set, event);
        if (!strip) return;
        // The strip gets its touchesBegan only when the pan begins, so its drag starts where the
        // slop was passed and not at touch-down.
        if (state() == ui::GestureState::Began)
            strip->touchesBegan(touches(), event);
        else if (state() == ui::GestureState::Changed)
            strip->touchesMoved(touches(), event);
    }
    void touchesEnded(const ui::TouchSet& set, const ui::Event& event) override
    {
        // Taken before the base call, which moves the state on from Began or Changed; asked
        // afterwards it would be false and the strip would miss the end of its drag.
        const bool swiping = isSwiping();
        ui::PanGestureRecognizer::touchesEnded(set, event);
        if (auto strip = m_strip.lock(); strip && swiping) strip->touchesEnded(set, event);
    }
    void touchesCancelled(const ui::TouchSet& set, const ui::Event& event) override
    {
        const bool swiping = isSwiping();
        ui::PanGestureRecognizer::touchesCancelled(set, event);
        if (auto strip = m_strip.lock(); strip && swiping) strip->touchesCancelled(set, event);
    }

private:
    bool isSwiping() const
    {
        return state() == ui::GestureState::Began || state() == ui::GestureState::Changed;
    }

    std::weak_ptr<DVUndoRedoView> m_strip;
    ui::Point m_origin; // window points
};

// root may be null, but choosing a group or a mode goes through root(), which aborts without it.
MainView::MainView(DVAppShell& shell, RootViewController* root)
    : DVGroupPagesPanel(shell, kLayoutName), m_root(root)
{
    registerLayout();
}

MainView::MainView(LayoutOnly) : DVGroupPagesPanel(LayoutOnly{}, kLayoutName) {}

MainView::~MainView()
{
    // The registrations in this class passed this as their owner, so one call ends them all. The
    // timer repeats and would otherwise stay scheduled after the view.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    foundation::RunLoop::main().invalidateTimer(m_timer);
}

void MainView::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<MainView>(kLayoutName, &MainView::build,
                                    {"m_ivCountIn", "topLine", "bottomLine", "shadowDividerTop",
                                     "lightDividerTop", "shadowDividerBottom", "lightDividerBottom"},
                                    [](const std::string&) -> ui::Ref<ui::ViewController> {
                                        return ui::Ref<MainView>(new MainView(LayoutOnly{}));
                                    });
        return true;
    }();
    (void)registered;
}

RootViewController& MainView::root() const
{
    if (m_root == nullptr) {
        std::fprintf(stderr, "drumvale: the phone's main view was used without the root that owns it\n");
        std::abort();
    }
    return *m_root;
}

void MainView::build(ui::LayoutContext& ctx, MainView& owner)
{
    ui::View& root = ctx.root();
    // The width is the screen's, and the height is what the toolbars leave: on the 480-point phone
    // 480 - 46 - 46 = 388. The toolbars' own height functions are used, so the three cannot drift
    // apart.
    const double w = ctx.profile().screen.width;
    // The screen between the two toolbars.
    const double h = ctx.profile().screen.height - DVTopToolbarIPhoneViewController::height(ctx.profile()) -
                     DVBottomToolbarIPhoneViewController::height(ctx.profile());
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
    // Top pieces keep their distance from the upper edge, bottom pieces from the lower one, so the
    // bottom ones follow when viewDidLoad gives the tall phones another height.
    const unsigned top = ui::kFlexibleWidth;
    const unsigned bottom = ui::kFlexibleWidth | ui::kFlexibleTopMargin;
    // Lies at y 66 to 67, one point clear of the pager's top at 68; heightOfArranger is computed
    // from this frame.
    strip("topLine", owner.m_topLine, kTallPagerTop - 2 * kLineHeight, kLineHeight, line, top);
    strip("shadowDividerTop", owner.m_shadowDividerTop, 0, kDividerHeight, line, top);
    strip("lightDividerTop", owner.m_lightDividerTop, kDividerHeight, kLineHeight, light, top);
    strip("bottomLine", owner.m_bottomLine, h - kGroupBarHeight - kTallGroupBarInset - kLineHeight,
          kLineHeight, line, bottom);
    strip("shadowDividerBottom", owner.m_shadowDividerBottom, h - kDividerHeight - kLineHeight,
          kDividerHeight, line, bottom);
    strip("lightDividerBottom", owner.m_lightDividerBottom, h - kLineHeight, kLineHeight, light, bottom);
    // Centred on the short phone's square pager: with a width of 320, x is 100 and y is 24 + 100 =
    // 124, so the centre is at 184, which is also 24 + 160. floor keeps x on a whole point, as at
    // 375, where 127.5 becomes 127.
    ui::ImageView& count =
        ctx.outlet("m_ivCountIn", owner.m_ivCountIn,
                   ui::make<ui::ImageView>(ui::Rect{std::floor((w - kCountInSide) / 2),
                                                    kShortPagerTop + (w - kCountInSide) / 2, kCountInSide,
                                                    kCountInSide}));
    count.setUserInteractionEnabled(false);
    root.addSubview(owner.m_ivCountIn);
    // The taller phones' layout; the short phone closes it up.
    owner.m_tall = !ctx.profile().isPad() && !ctx.profile().isShortPhone();
    owner.m_screenWidth = w;
    owner.m_indicatorLift = ui::variantMetrics<double>(
        ctx.profile(),
        {{"", kIndicatorLift}, {"5", kIndicatorLift}, {"6", kIndicatorLiftWide}, {"6Plus", kIndicatorLift}});
}

// --- Set-up and layout -----------------------------------------------------------------------------------

void MainView::viewDidLoad()
{
    ui::View& root = view();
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

    loadTimeline();
    loadGroupButtons();
    // The view has to be held by a Ref already: otherwise weak_from_this is empty and the timer
    // would never reach processCountIn.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_timer = foundation::RunLoop::main().scheduleTimer(
        kCountInInterval, true,
        [this, weak] {
            if (weak.lock()) processCountIn();
        },
        foundation::TimerMode::Common, foundation::TimerPace::WhileActive);

    // After loadGroupButtons, since the undo strip takes its place from the group buttons' frame
    // and its swipe recognizer is attached to their view.
    loadPagerAndUndoStrip();
    // Pager and undo strip were added after these two and would cover them where they overlap.
    root.bringSubviewToFront(m_timeline->view());
    root.bringSubviewToFront(m_groupButtons->view());

    m_noteRepeatWidgets.reserve(11);
    auto& center = foundation::NotificationCenter::defaultCenter();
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

void MainView::loadTimeline()
{
    ui::View& root = view();
    m_timeline = ui::make<DVSceneTimelineViewController>();
    addChild(m_timeline);
    ui::View& timeline = m_timeline->view();
    const double w = static_cast<float>(root.bounds().width());
    const double h = static_cast<float>(timeline.frame().height());
    if (m_tall) {
        timeline.setFrame({0, 0, w, h});
    } else {
        timeline.setFrame({0, mainviewparts::hiddenTimelineY(h), w, h});
        // Covers the whole timeline, clear but in front, so while it takes touches they reach its
        // recognizer and not the timeline's own controls.
        m_timelineInteraction4S = ui::make<ui::View>(ui::Rect{0, 0, w, h});
        m_timelineInteraction4S->setBackgroundColor(ui::Color::clear());
        m_timelineInteraction4S->setUserInteractionEnabled(true);
        auto press = ui::make<ui::LongPressGestureRecognizer>();
        // So short that the press begins practically at touch-down; only Began calls
        // timelineTapped, so holding or lifting the finger does not call it again.
        press->minimumPressDuration = 0.001;
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        press->addAction([this, weak](ui::GestureRecognizer& g) {
            // Weak: the recognizer lives in the timeline's tree, which may outlast this view.
            if (weak.lock() && g.state() == ui::GestureState::Began) timelineTapped();
        });
        m_timelineInteraction4S->addGestureRecognizer(press);
        m_timelineInteraction4S->layer().zPosition = mainviewparts::kFrontMost;
        timeline.addSubview(m_timelineInteraction4S);
        // The shadow is prepared but invisible at opacity 0. Clipping has to be off, as a layer
        // that masks to its bounds cuts off its own shadow, and the path spares deriving the shape
        // from the contents.
        ui::LayerStyle& layer = timeline.layer();
        layer.masksToBounds = false;
        layer.cornerRadius = 0;
        layer.shadowOffset = {0, 4};
        layer.shadowRadius = 5;
        layer.shadowOpacity = 0;
        layer.shadowPath = ui::Path::rect(m_timelineInteraction4S->bounds());
        foundation::NotificationCenter::defaultCenter().addObserver(
            sessionnote::kSequencerWillStartRecording,
            [this](const foundation::Notification&) { willStartRecording(); }, this);
    }
    root.addSubview(m_timeline->viewRef());
}

void MainView::loadGroupButtons()
{
    m_groupButtons = ui::make<DVGroupButtonsPanelViewController>();
    m_groupButtons->setDelegate(this);
    addChild(m_groupButtons);
    ui::View& groups = m_groupButtons->view();
    groups.setAutoresizingMask(ui::kFlexibleTopMargin);
    view().addSubview(m_groupButtons->viewRef());
    m_groupButtons->start();
    if (!m_tall) {
        m_groupInteraction4S = ui::make<DVTouchForwardView>(groups.bounds());
        // Lets touches through to the buttons until interaction is switched on; from then on they
        // go to groupsTapped instead. The pager's touch view works the same way with padsTapped.
        m_groupInteraction4S->setUserInteractionEnabled(false);
        m_groupInteraction4S->setTarget(std::static_pointer_cast<MainView>(shared_from_this()),
                                        &MainView::groupsTapped);
        m_groupInteraction4S->layer().zPosition = mainviewparts::kFrontMost;
        groups.addSubview(m_groupInteraction4S);
    }
}

void MainView::loadPagerAndUndoStrip()
{
    m_navigation = ui::make<DVInputNavigationViewController>();
    const double s = static_cast<float>(m_screenWidth);
    m_navigation->view().setFrame({0, 0, s, s});
    // For a width of 320 the tall frame is 320 by 347 at y 68, and viewDidLayoutSubviews then sets
    // its height anew. The short one is 320 square from 24 to 344, and the group buttons go
    // directly under it.
    m_navigation->view().setFrame(m_tall ? ui::Rect{0, kTallPagerTop, s, s + 27}
                                         : ui::Rect{0, kShortPagerTop, s, s});
    m_navigation->setDelegate(this);
    addChild(m_navigation);
    view().addSubview(m_navigation->viewRef());
    if (!m_tall) {
        m_inputNavigationInteraction4S = ui::make<DVTouchForwardView>(m_navigation->view().bounds());
        m_inputNavigationInteraction4S->setUserInteractionEnabled(false);
        m_inputNavigationInteraction4S->setTarget(std::static_pointer_cast<MainView>(shared_from_this()),
                                                  &MainView::padsTapped);
        m_inputNavigationInteraction4S->layer().zPosition = mainviewparts::kFrontMost;
        m_navigation->view().addSubview(m_inputNavigationInteraction4S);
    }
    m_undoRedo = ui::make<MainUndoStrip>(*this);
    m_undoRedo->setFrame(undoStripFrame());
    m_undoRedo->setAutoresizingMask(ui::kFlexibleWidth);
    m_undoRedo->accessibilityLabel = "Undo Strip";
    view().addSubview(m_undoRedo);
    m_undoRedo->setDelegate(this);
    m_groupButtons->view().addGestureRecognizer(std::make_shared<GroupBarUndoSwipe>(m_undoRedo));
}

// Places what depends on the view's height. On the tall phones each new frame also reloads the
// pages, so an unchanged frame returns early and a layout pass without a change costs no reload.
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
        // The group buttons move first because undoStripFrame reads their frame.
        m_groupButtons->view().setFrame({0, h - kGroupBarHeight - kTallGroupBarInset, w, kGroupBarHeight});
        const ui::Rect p = pager.frame();
        pager.setFrame({p.x(), p.y(), p.width(), h - p.y() - kTallPagerBottom});
        m_undoRedo->setFrame(undoStripFrame());
        reload();
        return;
    }
    // Nothing reloads here on the short phone: the first reload comes from the root after a project load.
    m_groupButtons->view().setFrame({0, pager.frame().maxY(), w, kGroupBarHeight});
    if (m_groupInteraction4S) m_groupInteraction4S->setFrame(m_groupButtons->view().bounds());
    m_undoRedo->setFrame(undoStripFrame());
}

// Full width, with its lower edge on the top edge of the group buttons; it has to be asked again
// whenever they move.
ui::Rect MainView::undoStripFrame()
{
    const ui::Rect groups = m_groupButtons->view().frame();
    return {0, groups.y() - kUndoStripHeight, view().bounds().width(), kUndoStripHeight};
}

// Says whether the undo strip may have a touch at p, which is in the strip's own coordinates, by
// asking what the pager would do with it. Points outside the pager and points where it hits
// nothing go to the strip.
bool MainView::undoStripTakesTouch(const ui::View& strip, ui::Point p)
{
    ui::View& pager = m_navigation->view();
    const ui::Point q = strip.convert(p, &pager);
    if (!pager.bounds().contains(q)) return true;
    // Asked of the pager and not of the whole view: the strip is the pager's sibling, so this
    // cannot come back to the strip's own pointInside.
    const ui::View* hit = pager.hitTest(q, nullptr);
    if (hit == nullptr) return true;
    // The page shown keeps every touch on it; a pattern-edit menu keeps those on its controls, and lets
    // the strip have its empty background.
    if (auto* page = shownPage())
        if (hit == &page->view() || hit->isDescendantOf(page->view())) return false;
    // Entries may be null for groups without a page, and isViewLoaded is tested first so that
    // asking for view() does not load a menu just to answer a touch.
    for (const auto& edit : m_patternEditViews)
        if (edit && edit->isViewLoaded() && hit != &edit->view() && hit->isDescendantOf(edit->view()))
            return false;
    return true;
}

// --- Pages and their pattern-edit menus ------------------------------------------------------------------

std::string MainView::keysLayoutName() const
{
    return DVKeysScrollViewController::layoutNameForDevice();
}

ui::Ref<DVPatternEditMenuViewController> MainView::createPatternEditViewForGroup(int mode) const
{
    const int m = dvgrouppages::playableMode(mode);
    return ui::make<DVPatternEditMenuViewController>(shell(),
                                                     DVPatternEditMenuViewController::phoneLayoutName(m), m);
}

ui::Ref<DVPatternEditMenuViewController> MainView::makePatternEditForGroup(int group, int mode) const
{
    auto edit = createPatternEditViewForGroup(mode);
    // Group and sub-menu host are set before view() loads the menu, so they are known while it
    // loads; without a root the menu is given no host.
    edit->setGroupIndex(group);
    if (m_root != nullptr)
        edit->setSubMenuHost(&m_root->rootView(), m_root->rectExcludingBothToolbarsAndTimeline());
    // Loading the menu takes the mode of the group selected at that moment; each menu keeps its own group's.
    (void)edit->view();
    edit->setGroupModeNoUpdate(dvgrouppages::playableMode(mode));
    return edit;
}

void MainView::didMakePage(int group, int mode)
{
    // Sized once for all groups, so group must lie from 0 to kGroupCount - 1. A group whose page
    // is made again gets a fresh menu in place of the old one.
    if (m_patternEditViews.size() < static_cast<std::size_t>(kGroupCount))
        m_patternEditViews.resize(kGroupCount);
    m_patternEditViews[static_cast<std::size_t>(group)] = makePatternEditForGroup(group, mode);
}

ui::Ref<DVInputPatternEditController> MainView::patternEditViewForInputNavAtIndex(int index)
{
    // Null comes back both for an index out of range and for a group whose page has not been made,
    // so the caller has to allow for it.
    if (index < 0 || index >= static_cast<int>(m_patternEditViews.size())) return nullptr;
    return m_patternEditViews[static_cast<std::size_t>(index)];
}

double MainView::heightOfGroupBar()
{
    return m_groupButtons->view().frame().height();
}

double MainView::heightOfArranger()
{
    // The middle of the top line: 66 + 1 / 2 = 66.5 as laid out in build.
    return m_topLine->frame().y() + m_topLine->frame().height() / 2;
}

// --- What the phone adds to the groups' panel ------------------------------------------------------------

void MainView::didActivateGroup(int group)
{
    // The session goes first, so that the root finds the new group selected when it is told.
    if (session() != nullptr) session()->SetSelectedGroup(group);
    root().groupChanged(group);
}

void MainView::didPressGroup()
{
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupButtonDidChange);
}

void MainView::didSelectMode()
{
    root().groupChanged(ProjectInfo::get().getCurrentGroup());
}

ui::Rect MainView::modeSelectFrame(const ui::View&) const
{
    return root().rectExcludingTopToolbar();
}

// --- What the root asks ------------------------------------------------------------------------------------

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
    // pad must not be negative: as unsigned, -1 would become the largest index.
    if (auto* pads = dynamic_cast<DVPadsViewController*>(shownPage()))
        pads->setCurrentSelectedPadIndex(static_cast<unsigned>(pad));
}

// Loads the view first, since m_groupButtons is null until viewDidLoad. The order matters: the
// group is clicked, then pads mode is selected, then the blank kit is loaded, and the group's pads
// page, if there is one, has its MIDI channel values reset last.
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
