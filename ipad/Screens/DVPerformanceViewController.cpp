/*
 * Puts the tool panel, the right panel and the scene timeline together on one screen and runs two
 * repeating timers, a fast one for the count-in picture and a slow one for sample clean-up. The
 * three children are made in viewDidLoad, so they are null until the view has loaded.
 * processRecording arms the count-in; fast ticks then compare the transport with m_countInPos,
 * show each new beat and disarm the display when counting ends. Group switches and mode changes
 * come in from the right panel and go on to the session, the tool panel and the delegate.
 */
#include "ipad/Screens/DVPerformanceViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "ipad/Screens/DVScreens.h"
#include "platform/ui/Layouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DVPerformanceViewController::DVPerformanceViewController(DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_shell(&shell)
{
    registerLayout();
}

DVPerformanceViewController::DVPerformanceViewController(LayoutOnly) : ui::ViewController(kLayoutName) {}

DVPerformanceViewController::~DVPerformanceViewController()
{
    // If the view never loaded, both ids are still kInvalidTimerId and the right panel is null.
    // The right panel has this object as its delegate, so that link is cut in case another
    // reference keeps the panel alive.
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_countInTimer);
    loop.invalidateTimer(m_garbageCollectionTimer);
    if (m_rightPanel) m_rightPanel->setDelegate(nullptr);
}

void DVPerformanceViewController::registerLayout()
{
    // The static's initialiser runs once, so later constructors skip the add. The factory's object
    // has no shell and serves for building the layout.
    static const bool registered = [] {
        ui::layouts().add<DVPerformanceViewController>(kLayoutName, &DVPerformanceViewController::build, {},
                                                       [](const std::string&) -> ui::Ref<ui::ViewController> {
                                                           return ui::Ref<DVPerformanceViewController>(
                                                               new DVPerformanceViewController(LayoutOnly{}));
                                                       });
        return true;
    }();
    (void)registered;
    DVPerformanceLeftPanelViewController::registerLayout();
}

// The screen's ground; the panels arrive when it loads.
void DVPerformanceViewController::build(ui::LayoutContext& ctx, DVPerformanceViewController& owner)
{
    ctx.root().setBackgroundColor(ui::Color::from255(44, 45, 49));
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    owner.m_largeTabletSplit = ui::variantMetrics<bool>(ctx.profile(), {{"", false}, {"Pro", true}});
}

namespace {

// The strip is built screen-wide; its turned table is fitted again to the band it gets here.
void fitSceneTimelineToBand(DVSceneTimelineViewController& t, double width)
{
    const ui::Rect band{0, 0, width, DVPerformanceLeftPanelViewController::kHeaderHeight};
    // Layout passes call this repeatedly, so an unchanged band ends here. Otherwise the frames are
    // set from the outside in: the container takes its size from the view's new bounds, and the
    // table from the container's.
    if (t.view().frame() == band) return;
    t.view().setFrame(band);
    if (t.tableViewContainer) t.tableViewContainer->setFrame(t.view().bounds());
    if (t.tableView && t.tableViewContainer) t.tableView->setFrame(t.tableViewContainer->bounds());
}

} // namespace

void DVPerformanceViewController::viewDidLoad()
{
    m_countInPos = -1;
    ui::View& root = view();
    const double h = root.bounds().height();
    // The right panel keeps its width; the tool panel takes what is left.
    const double r = DVPerformanceRightPanelViewController::kWidth;
    // A root narrower than the right panel gives a tool panel of width 0, not a negative one.
    const double l = std::max(0.0, root.bounds().width() - r);
    m_leftPanel = ui::make<DVPerformanceLeftPanelViewController>(shell());
    // The delegate is handed on at this moment and setDelegate does not pass on a later change, so
    // the owner must set it before the view loads.
    m_leftPanel->setDelegate(m_delegate);
    m_leftPanel->view().setFrame({0, 0, l, h});
    m_leftPanel->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_rightPanel = ui::make<DVPerformanceRightPanelViewController>(shell());
    m_rightPanel->setDelegate(this);
    m_rightPanel->view().setFrame({m_leftPanel->view().frame().width(), 0, r, h});
    m_rightPanel->view().setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleHeight);
    // The timeline runs along the tool panel's header band.
    m_sceneTimeline = ui::make<DVSceneTimelineViewController>();
    fitSceneTimelineToBand(*m_sceneTimeline, l);
    addChild(m_leftPanel);
    addChild(m_rightPanel);
    addChild(m_sceneTimeline);
    root.addSubview(m_leftPanel->viewRef());
    root.addSubview(m_rightPanel->viewRef());
    // Added last, so that the strip lies over the tool panel's header.
    root.addSubview(m_sceneTimeline->viewRef());
    auto& loop = foundation::RunLoop::main();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Both timers hold the screen weakly: they do not keep it alive, and the lock must succeed
    // before a member is touched. This one ticks every 0.01 seconds and does nothing while the
    // count-in is disarmed.
    m_countInTimer = loop.scheduleTimer(
        kCountInInterval, true,
        [this, weak] {
            if (weak.lock() && m_needsProcessMetronomeTick) processCountIn();
        },
        foundation::TimerMode::Default, foundation::TimerPace::WhileActive);
    m_garbageCollectionTimer = loop.scheduleTimer(
        kCleanUpInterval, true,
        [this, weak] {
            if (weak.lock()) garbageCollectionRunLoop();
        },
        foundation::TimerMode::Default, foundation::TimerPace::WhileActive);
}

void DVPerformanceViewController::viewDidLayoutSubviews()
{
    // A layout pass may come before the panels exist (the layout is built before viewDidLoad).
    if (!m_leftPanel) return;
    // Without the split, the autoresizing masks from viewDidLoad do the work: the right panel
    // keeps its width and the tool panel stretches.
    if (m_largeTabletSplit)
        DVPadProLayoutHelper::layoutLeft(m_leftPanel->view(), m_rightPanel->view(), view().bounds());
    // The tool panel's width follows the screen's; the strip over its header band follows the panel, so it
    // never reaches over the right panel.
    fitSceneTimelineToBand(*m_sceneTimeline, m_leftPanel->view().frame().width());
}

void DVPerformanceViewController::reload()
{
    // The view() call that follows loads the screen if this is its first use, since the right
    // panel does not exist before that.
    ++m_reloads;
    (void)view();
    m_rightPanel->reload();
}

// --- Count-in --------------------------------------------------------------------------------------------

void DVPerformanceViewController::processRecording(bool recording)
{
    if (recording == m_needsProcessMetronomeTick) return;
    m_needsProcessMetronomeTick = recording;
    if (recording) {
        if (m_countInImage) return;
        (void)view();
        // Centres the picture on the right panel, at whole coordinates: a panel at x 600 and 400
        // wide gives 600 + (400 - 146) / 2 = 727. The frame can be read because view() has just
        // made sure the panel exists.
        const ui::Rect r = m_rightPanel->view().frame();
        const auto x = std::floor(static_cast<float>(r.x() + (r.width() - kCountInSide) / 2));
        const auto y = std::floor(static_cast<float>(r.y() + (r.height() - kCountInSide) / 2));
        m_countInImage = ui::make<ui::ImageView>(ui::Rect{x, y, kCountInSide, kCountInSide});
        view().addSubview(m_countInImage);
        return;
    }
    // Back to -1, "no beat seen yet", which the next count-in has to start from.
    m_countInPos = -1;
    if (m_countInImage) m_countInImage->removeFromSuperview();
    m_countInImage.reset();
}

void DVPerformanceViewController::showBeat(std::int64_t beat)
{
    // Many ticks fall within one beat, so the picture is looked up once per beat. Beat 3 asks for
    // TimerTick_3.png.
    if (beat == m_countInPos) return;
    m_countInPos = beat;
    if (!m_countInImage) return;
    char name[32];
    std::snprintf(name, sizeof name, "TimerTick_%d.png", static_cast<int>(beat));
    m_countInImage->setHidden(false);
    m_countInImage->setImage(ui::Image::named(name));
}

DVAppShell& DVPerformanceViewController::shell() const
{
    return requireAppShell(m_shell, "the performance screen");
}

void DVPerformanceViewController::processCountIn()
{
    const DVTransportState transport = shell().transportState();
    // Recording may be armed before the transport starts to count: while m_countInPos is -1 the
    // tick just waits. Once a beat has been seen, the end of counting disarms the display and
    // removes the picture.
    if (!transport.countingIn) {
        if (m_countInPos >= 0) processRecording(false);
        return;
    }
    const dvgrouppages::CountInBeat b = dvgrouppages::countInBeat(transport.musicTime);
    // Joining halfway through beat 2 stores 2 without drawing. Further ticks in beat 2 stop at
    // showBeat's equality test, and beat 3 is the first one shown.
    if (m_countInPos == -1 && !b.onTheBeat() && transport.linkConnected) {
        // With Link peers the count-in may start inside a beat: that partial beat shows no number.
        m_countInPos = b.beat;
        return;
    }
    showBeat(b.beat);
}

void DVPerformanceViewController::garbageCollectionRunLoop()
{
    if (!shell().transportState().playing) ProjectInfo::get().deleteUnusedSamples();
}

// --- The right panel's calls -----------------------------------------------------------------------------

void DVPerformanceViewController::willActivateGroupIndex(int group)
{
    m_leftPanel->willActivateGroupIndex(group);
}

void DVPerformanceViewController::didActivateGroupIndex(int group)
{
    // Read before SetSelectedGroup replaces it, because the tool panel is told both groups.
    // Without a session the new group also stands in for the previous one.
    const int previous = g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : group;
    if (g_sessionMgr != nullptr) g_sessionMgr->SetSelectedGroup(group);
    m_leftPanel->didActivateGroupIndex(group, previous);
    if (m_delegate != nullptr) m_delegate->activeGroupChanged();
}

void DVPerformanceViewController::willChangeGroupMode(int mode)
{
    m_leftPanel->willChangeGroupMode(mode);
}

void DVPerformanceViewController::didChangeGroupMode()
{
    // The group stays the same on a mode change, so it goes to the tool panel as both the new and
    // the previous one.
    const int c =
        g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : ProjectInfo::get().getCurrentGroup();
    if (m_delegate != nullptr) m_delegate->groupChanged(c);
    m_leftPanel->didActivateGroupIndex(c, c);
}

void DVPerformanceViewController::loadPatternEditMenuWithHistorySubmenu()
{
    if (m_delegate != nullptr) m_delegate->loadPatternEditMenuWithHistorySubmenu();
}
