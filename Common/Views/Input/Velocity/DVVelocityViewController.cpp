/*
 * Builds the two velocity bars and routes touches, notifications and a timer to them. A touch on
 * the default bar writes the channel's velocity and redraws the line from the channel; a touch on
 * the live bar goes through DVVelocityTouchEvents, and the slot it yields is posted as a press or
 * unpress package. The bars come from build and m_touchEvents from viewDidLoad, so methods that
 * may run earlier test for them first. The timer and the observers live from viewWillAppear to
 * viewWillDisappear, and the destructor drops them if the view never disappeared.
 */
#include "Common/Views/Input/Velocity/DVVelocityViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Input/Keys/DVKeysViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Pads/DVVelocityEventPackage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Touch.h"

namespace {

constexpr double kInset = 8;
constexpr double kBottomGap = 8;

void postPackage(std::string_view name, const DVVelocityEvent& event)
{
    foundation::NotificationCenter::defaultCenter().post(DVVelocityEventPackage::notification(name, event));
}

// Falls back to index 0 when there is no current group.
int currentChannelIndex()
{
    ProjectInfo& project = ProjectInfo::get();
    GroupInfo* group = project.getGroup(project.getCurrentGroup());
    return group != nullptr ? group->getCurrentChannel() : 0;
}

} // namespace

DVVelocityViewController::DVVelocityViewController(const std::string& layoutName)
    : ui::ViewController(layoutName)
{
    registerLayout();
}

// The order matters: fingers still held are released first, while the slots exist, so each gets
// its unpress. The timer and the observers capture this and must not outlive the controller.
DVVelocityViewController::~DVVelocityViewController()
{
    if (m_touchEvents) releaseActiveTouches();
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    removeObservers();
}

// The static local makes the registration run once per process, however many controllers are
// constructed.
void DVVelocityViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVVelocityViewController>(kLayoutName, &DVVelocityViewController::build,
                                                    {"defaultBar", "liveVelocityBar"});
        return true;
    }();
    (void)registered;
}

void DVVelocityViewController::build(ui::LayoutContext& ctx, DVVelocityViewController& owner)
{
    // The bars share the view's width side by side; the page sizes the view.
    const ui::Size size{300, 400};
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, size));
    // Three insets are shared out: left edge, middle and right edge. At 300 wide each bar is (300
    // - 24) / 2 = 138; the live bar starts at 16 + 138 = 154 and ends at 292, which leaves 8.
    const double barW = (size.width - 3 * kInset) / 2;
    const double barH = size.height - kInset - kBottomGap;
    auto& def = ctx.outlet("defaultBar", owner.m_defaultBar,
                           ui::make<DVVelocityBarView>(ui::Rect(kInset, kInset, barW, barH)));
    def.accessibilityLabel = "Default";
    def.setAutoresizingMask(ui::kFlexibleHeight | ui::kFlexibleRightMargin | ui::kFlexibleWidth);
    root->addSubview(owner.m_defaultBar);
    auto& live = ctx.outlet("liveVelocityBar", owner.m_liveVelocityBar,
                            ui::make<DVVelocityLiveBarView>(ui::Rect(2 * kInset + barW, kInset, barW, barH)));
    live.accessibilityLabel = "Live Play";
    live.setAutoresizingMask(ui::kFlexibleHeight | ui::kFlexibleLeftMargin | ui::kFlexibleWidth);
    root->addSubview(owner.m_liveVelocityBar);
    // The large tablet leaves more room under the bars.
    const double bottomGap =
        ui::variantMetrics<double>(ctx.profile(), {{"", kBottomGap}, {"Pro", kProBottomGap}});
    // Entry 0 belongs to the default bar and entry 1 to the live bar; viewDidLayoutSubviews relies
    // on both the count and this order.
    owner.m_bottomConstraints.assign(2, ui::LayoutConstant(bottomGap, 1000, "bottom", root.get()));
    owner.setView(root);
}

void DVVelocityViewController::viewDidLoad()
{
    m_defaultBar->setShouldDisplayVelocity(true);
    m_defaultBar->setTitle("Default");
    m_defaultBar->setNumGridLines(kGridLines);
    m_liveVelocityBar->setShouldDisplayVelocity(false);
    m_liveVelocityBar->setTitle("Live Play");
    m_liveVelocityBar->setNumGridLines(kGridLines);
    // The lines first: they take their image from the colour set below.
    m_liveVelocityBar->setMaxEvents(kLiveLines);
    MidiChannel* channel = getMidiChannel();
    // Starts from the velocity already there, so that the first poll does not flash a line for a
    // note played before the view was loaded.
    m_currentAnimationVelocity = channel != nullptr ? channel->getLastVelocity() : -1;
    m_touchEvents = std::make_unique<DVVelocityTouchEvents>(m_liveVelocityBar.get());
    // Applies a setting made before the view was loaded, when there was no bar to take it.
    setNoteRepeat(m_noteRepeat);
    updateColors();
}

void DVVelocityViewController::viewDidLayoutSubviews()
{
    // Each bar keeps its bottom gap from the view's bottom edge.
    const double h = view().bounds().height();
    for (std::size_t i = 0; i < 2; ++i) {
        DVVelocityBarView* bar = i == 0 ? m_defaultBar.get() : m_liveVelocityBar.get();
        ui::Rect f = bar->frame();
        // With a view height of 400, a gap of 13 and the bar's top at 8, the bar becomes 379 high.
        // A view too short for the gap gives 0, not a negative height.
        f.size.height = std::max(h - m_bottomConstraints[i].constant() - f.minY(), 0.0);
        if (f != bar->frame()) bar->setFrame(f);
    }
}

void DVVelocityViewController::viewWillAppear(bool)
{
    // The guards here and on m_observing keep a second appearance without a disappearance from
    // adding another timer or a second set of observers, which would handle each press twice.
    if (m_timer == foundation::kInvalidTimerId)
        m_timer = foundation::RunLoop::main().scheduleTimer(
            kPollSeconds, true, [this] { runLoop(); }, foundation::TimerMode::Default,
            foundation::TimerPace::WhileActive);
    if (!m_observing) {
        m_observing = true;
        auto& centre = foundation::NotificationCenter::defaultCenter();
        for (const char* name : {padsnote::kNoteDidPress, kKeyDidPress})
            centre.addObserver(
                name, [this](const foundation::Notification&) { processNotePressNotification(); }, this);
        for (const char* name : {padsnote::kNoteDidUnpress, kKeyDidUnpress})
            centre.addObserver(
                name, [this](const foundation::Notification&) { processNoteUnpressNotification(); }, this);
        for (const char* name : {sessionnote::kGroupButtonDidChange, sessionnote::kGroupButtonColorChange,
                                 padsnote::kCurrentNoteDidChange})
            centre.addObserver(
                name, [this](const foundation::Notification&) { updateColors(); }, this);
        // Fingers on the live bar are lifted here, so the input page gets an unpress for each slot
        // it was told of.
        centre.addObserver(
            sessionnote::kGroupModeWillChange, [this](const foundation::Notification&) { cancelTouches(); },
            this);
    }
    // Changes of the channel's velocity are not observed while the view is hidden, so the line is
    // read afresh.
    refreshDefaultVelocityLine();
}

void DVVelocityViewController::viewWillDisappear(bool)
{
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    // Resetting the id lets viewWillAppear schedule the timer again and makes isPolling report
    // false.
    m_timer = foundation::kInvalidTimerId;
    removeObservers();
}

void DVVelocityViewController::removeObservers()
{
    if (!m_observing) return;
    m_observing = false;
    // The observers were all added with this as their owner, so one call drops them together.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVVelocityViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        if (touch->view() == &m_defaultBar->touchArea()) {
            changeDefaultVelocity(touch->locationIn(&m_defaultBar->touchArea()).y);
        } else if (touch->view() == &m_liveVelocityBar->touchArea()) {
            // The slot must be taken before the post, because the package is made from its
            // contents.
            const DVVelocityEvent& slot = m_touchEvents->addEvent(*touch);
            postPackage(kDVVelocityDidPressNotification, slot);
        }
    }
}

void DVVelocityViewController::touchesMoved(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        ui::View* v = touch->view();
        if (v == nullptr) continue;
        // A finger that leaves its area vertically changes nothing.
        const double y = touch->locationIn(v).y;
        if (y < 0 || y >= v->bounds().height()) continue;
        if (v == &m_defaultBar->touchArea())
            changeDefaultVelocity(y);
        else if (m_noteRepeat)
            m_touchEvents->moveNoteRepeatEvent(*touch);
    }
}

void DVVelocityViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    for (ui::Touch* touch : touches) {
        if (touch->view() != &m_liveVelocityBar->touchArea()) continue;
        DVVelocityEvent removed;
        // A finger whose slot was already dropped, by releaseActiveTouches or by switching note
        // repeat off, finds none here, so no second unpress is posted.
        if (m_touchEvents->removeEvent(touch, &removed))
            postPackage(kDVVelocityDidUnpressNotification, removed);
    }
}

// A cancelled touch counts as a lift; without this its slot would stay filled and the input page
// would get no unpress.
void DVVelocityViewController::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    touchesEnded(touches, event);
}

// May be called before the view is loaded: both guards then skip their part, the flag is kept, and
// viewDidLoad calls again with it.
void DVVelocityViewController::setNoteRepeat(bool on)
{
    if (!on && m_touchEvents) m_touchEvents->removeAllEvents();
    m_noteRepeat = on;
    if (m_liveVelocityBar) m_liveVelocityBar->touchArea().setMultipleTouchEnabled(!on);
}

void DVVelocityViewController::releaseActiveTouches()
{
    if (!m_touchEvents) return;
    m_touchEvents->removeAllEventsWithBlock(
        [](const DVVelocityEvent* removed) { postPackage(kDVVelocityDidUnpressNotification, *removed); });
}

void DVVelocityViewController::updateColors()
{
    if (!isViewLoaded()) return;
    const ui::Color color = DVDrawing::getCurrentPadColor();
    m_defaultBar->setColor(color);
    m_liveVelocityBar->setColor(color);
}

MidiChannel* DVVelocityViewController::getMidiChannel()
{
    ProjectInfo& project = ProjectInfo::get();
    GroupInfo* group = project.getGroup(project.getCurrentGroup());
    return group != nullptr ? group->getMidiChannel(-1) : nullptr;
}

// The channel takes the velocity first, then a running note repeat, and the project is marked as
// edited. The line is redrawn last, because it is read back from the channel. Without a channel
// nothing changes; without a session the channel still takes the value.
void DVVelocityViewController::changeDefaultVelocity(double y)
{
    MidiChannel* channel = getMidiChannel();
    if (channel == nullptr) return;
    const int velocity = m_defaultBar->velocityForYPos(y);
    channel->setVelocity(velocity);
    if (g_sessionMgr != nullptr) {
        if (Sequencer* sequencer = g_sessionMgr->GetSequencer())
            sequencer->changeBeatNoteRepeatVelocity(channel->getChannelNumber(), -1, velocity);
        g_sessionMgr->SetCurrentProjectEdited(true);
    }
    refreshDefaultVelocityLine();
}

void DVVelocityViewController::refreshDefaultVelocityLine()
{
    if (!isViewLoaded()) return;
    if (MidiChannel* channel = getMidiChannel()) m_defaultBar->setDisplayVelocity(channel->getVelocity());
}

// The notification's contents are not used: both the line and the live note are taken from the
// channel that is current at this moment.
void DVVelocityViewController::processNotePressNotification()
{
    refreshDefaultVelocityLine();
    m_touchEvents->notePressed(currentChannelIndex());
}

void DVVelocityViewController::processNoteUnpressNotification()
{
    m_touchEvents->noteUnpressed(currentChannelIndex());
}

// Compares velocities, not notes. With 90 remembered, a reading of 100 flashes once and further
// readings of 100 do nothing. A reading of -1 is remembered without a flash, so a following 100
// flashes again. Selecting a sound with another last velocity counts as a change too. The
// remembered value survives hiding the view, so a change made meanwhile flashes at the first poll
// after it reappears.
void DVVelocityViewController::runLoop()
{
    MidiChannel* channel = getMidiChannel();
    const int velocity = channel != nullptr ? channel->getLastVelocity() : -1;
    if (velocity == m_currentAnimationVelocity) return;
    m_currentAnimationVelocity = velocity;
    if (velocity != -1) m_touchEvents->addFlashEvent(velocity);
}
