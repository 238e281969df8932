/*
 * Runs the strip of four group buttons and the two faces that can replace them: the pattern-edit
 * overlay and the step-mode controls. build creates the views, viewDidLoad ties them to session,
 * pad and navigation notifications, and a timer between start and stop refreshes mute states and
 * flashes. Touches go through clickGroup, where the delegate may refuse a change of group, and
 * activeGroupIndex_ holds the group shown as selected. Much of the state is read from
 * g_sessionMgr, which may be null, so the methods test it before use. displayOverlay and
 * displayStepMode keep at most one face visible.
 */
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "platform/ui/Image.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* kButtonOutlets[] = {"groupButtonA", "groupButtonB", "groupButtonC", "groupButtonD"};
constexpr const char* kButtonNames[] = {"A", "B", "C", "D"};
// Used only for the step-mode controls; layoutButtons places the group buttons before it sets this
// inset.
constexpr double kPadInset = 2;

// The strip's height, and the buttons' top and height in it.
struct PanelMetrics
{
    double height, buttonY, buttonHeight;
};

// Both sides must reach 768 for the tall strip, so a wide phone held sideways does not get it. In
// each set the button is centred: 6 + 52 + 6 = 64, 4 + 36 + 4 = 44 and 5 + 42 + 5 = 52.
PanelMetrics metricsFor(const ui::DeviceProfile& profile)
{
    if (profile.screen.width >= 768 && profile.screen.height >= 768) return {64, 6, 52};
    if (profile.isShortPhone()) return {44, 4, 36};
    return {52, 5, 42};
}

// Reads the pad number a notification carries as its object. A notification without an integer
// counts as pad 0.
int noteIndex(const foundation::Notification& note)
{
    const std::int64_t* pad = note.object.getInteger();
    return pad != nullptr ? static_cast<int>(*pad) : 0;
}

} // namespace

DVGroupButtonsPanelViewController::DVGroupButtonsPanelViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

// Observers, timer and bar selector all refer back to this object without owning it, so each link
// is cut here. The selector is null if the view was never built.
DVGroupButtonsPanelViewController::~DVGroupButtonsPanelViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    foundation::RunLoop::main().invalidateTimer(timerLoop_);
    if (stepModeBarSelector_ != nullptr) stepModeBarSelector_->setDelegate(nullptr);
}

// Registers once for all panels. The list must name every view that build hands to ctx.outlet; the
// overlay's Stop button is made directly and so is not in it.
void DVGroupButtonsPanelViewController::registerLayout()
{
    static const bool registered = [] {
        std::vector<std::string> outlets(std::begin(kButtonOutlets), std::end(kButtonOutlets));
        for (const char* name :
             {"overlayView", "overlayText", "dropShadow", "stepModeView", "stepModeSwitchButton",
              "stepModeDoneButton", "stepModeBarSelector", "stepModeBarSelectorBackground"})
            outlets.emplace_back(name);
        ui::layouts().add<DVGroupButtonsPanelViewController>(
            kLayoutName, &DVGroupButtonsPanelViewController::build, outlets);
        return true;
    }();
    (void)registered;
}

// Builds all three faces on top of each other in one strip, with the overlay and the step-mode
// view hidden at first. The sizes come from the screen and are provisional: layoutButtons and
// viewDidLayoutSubviews fit them to the real width.
void DVGroupButtonsPanelViewController::build(ui::LayoutContext& ctx,
                                              DVGroupButtonsPanelViewController& owner)
{
    ui::View& root = ctx.root();
    const PanelMetrics m = metricsFor(ctx.profile());
    owner.shortPhone_ = ctx.profile().isShortPhone();
    const double w = ctx.profile().screen.width;
    root.setFrame({0, 0, w, m.height});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    root.setBackgroundColor(ui::Color::fromWhite(0.16));
    // shared_from_this requires that the panel is already owned by a shared pointer when its view
    // is built.
    const auto self = std::static_pointer_cast<DVGroupButtonsPanelViewController>(owner.shared_from_this());

    auto& shadow = ctx.outlet("dropShadow", owner.dropShadow_,
                              ui::make<ui::ImageView>(ui::Image::named("GroupsDropShadow")));
    // A height of 7 starting at -7 ends at 0, so the shadow lies wholly above the panel's top
    // edge.
    shadow.setFrame({0, -7, w, 7});
    shadow.setUserInteractionEnabled(false);
    // It falls on the pages above the panel, and only while the pattern-edit menu is open.
    shadow.setHidden(true);
    root.addSubview(owner.dropShadow_);

    const DVPadLayoutHelper helper(root.bounds(), m.buttonY);
    for (int i = 0; i < kGroupCount; ++i) {
        ui::Rect frame = helper.frameForColumn(i, 0);
        frame.size.height = m.buttonHeight;
        auto& button = ctx.outlet(kButtonOutlets[i], owner.groupButtonOutlets_[static_cast<std::size_t>(i)],
                                  ui::make<DVGroupButton>(ctx.profile(), frame));
        button.addTarget(ui::action(self, &DVGroupButtonsPanelViewController::touchDownInGroupButton),
                         ui::kTouchDown);
        auto press = std::make_shared<ui::LongPressGestureRecognizer>();
        // The panel keeps the recognizer in longPressGestures_, so a strong reference in the
        // action would form a cycle and neither would be freed.
        std::weak_ptr<DVGroupButtonsPanelViewController> weak = self;
        press->addAction([weak](ui::GestureRecognizer& r) {
            if (auto panel = weak.lock()) panel->handleLongPressGesture(r);
        });
        button.addGestureRecognizer(press);
        owner.longPressGestures_[static_cast<std::size_t>(i)] = press;
        root.addSubview(owner.groupButtonOutlets_[static_cast<std::size_t>(i)]);
        owner.groupButtons_[static_cast<std::size_t>(i)] = &button;
    }

    // Added after the group buttons, so it lies above them.
    auto& overlay =
        ctx.outlet("overlayView", owner.overlayView_, ui::make<ui::View>(ui::Rect{0, 0, w, m.height}));
    overlay.setBackgroundColor(ui::Color::fromWhite(0.1, 0.92));
    overlay.setHidden(true);
    const double stopWidth = 64;
    auto& text = ctx.outlet("overlayText", owner.overlayText_,
                            ui::make<ui::Label>(ui::Rect{12, 0, w - stopWidth - 24, m.height}));
    text.setFont(ui::Font::named("HelveticaNeue", 14));
    text.setTextColor(ui::Color::white().withAlpha(0.8));
    overlay.addSubview(owner.overlayText_);
    owner.overlayStopButton_ =
        ui::make<ui::Button>(ui::Rect{w - stopWidth - 8, m.buttonY, stopWidth, m.buttonHeight});
    owner.overlayStopButton_->setTitle("Stop", ui::kStateNormal);
    owner.overlayStopButton_->setTitleColor(ui::Color::white(), ui::kStateNormal);
    owner.overlayStopButton_->setBackgroundColor(ui::Color::from255(255, 136, 51, 0.9));
    owner.overlayStopButton_->accessibilityLabel = "Stop";
    owner.overlayStopButton_->addTarget(ui::action(self, &DVGroupButtonsPanelViewController::clickStopEdit),
                                        ui::kTouchUpInside);
    overlay.addSubview(owner.overlayStopButton_);
    root.addSubview(owner.overlayView_);

    auto& step =
        ctx.outlet("stepModeView", owner.stepModeView_, ui::make<ui::View>(ui::Rect{0, 0, w, m.height}));
    step.setBackgroundColor(ui::Color::clear());
    step.setHidden(true);
    auto& background = ctx.outlet("stepModeBarSelectorBackground", owner.stepModeBarSelectorBackground_,
                                  ui::make<ui::ImageView>(ui::Rect{}));
    // The 10-point borders keep their size while the middle stretches, so the background can
    // follow the selector's width. Without the image the selector simply has no background.
    if (auto image = ui::Image::named("step_mode_bar_bg"))
        background.setImage(image->resizable({10, 10, 10, 10}, ui::ResizingMode::Stretch));
    background.setUserInteractionEnabled(false);
    step.addSubview(owner.stepModeBarSelectorBackground_);
    ui::Rect cell = helper.frameForColumn(0, 0);
    cell.size.height = m.buttonHeight;
    auto& switchButton = ctx.outlet("stepModeSwitchButton", owner.stepModeSwitchButton_,
                                    ui::make<DVStepModeSwitchButton>(ctx.profile(), cell));
    switchButton.accessibilityLabel = "Step Mode Switch";
    switchButton.addTarget(ui::action(self, &DVGroupButtonsPanelViewController::clickStepModeSwitch),
                           ui::kTouchUpInside);
    step.addSubview(owner.stepModeSwitchButton_);
    // The step-mode controls share the group buttons' four columns: the switch takes column 0, the
    // bar selector columns 1 and 2, and Done column 3.
    ui::Rect wide = helper.frameForColumn(1, 0, 2);
    wide.size.height = m.buttonHeight;
    ctx.outlet("stepModeBarSelector", owner.stepModeBarSelector_, ui::make<DVStepModeBarSelector>(wide));
    step.addSubview(owner.stepModeBarSelector_);
    ui::Rect last = helper.frameForColumn(3, 0);
    last.size.height = m.buttonHeight;
    auto& done = ctx.outlet("stepModeDoneButton", owner.stepModeDoneButton_, ui::make<ui::Button>(last));
    done.accessibilityLabel = "Done";
    done.addTarget(ui::action(self, &DVGroupButtonsPanelViewController::clickStepModeDone),
                   ui::kTouchUpInside);
    step.addSubview(owner.stepModeDoneButton_);
    root.addSubview(owner.stepModeView_);
}

// ---- set-up and layout ----

void DVGroupButtonsPanelViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // An empty remembered frame makes the first layoutButtons call do its work instead of
    // returning early.
    currentFrame_ = {};
    for (int i = 0; i < kGroupCount; ++i) {
        DVGroupButton* button = groupButtonOutlets_[static_cast<std::size_t>(i)].get();
        // groupButtons_ holds plain pointers to the views that the outlets own; the rest of the
        // class uses these, so they are taken from the outlets again here.
        groupButtons_[static_cast<std::size_t>(i)] = button;
        button->setName(kButtonNames[i]);
        button->setIndex(i);
        longPressGestures_[static_cast<std::size_t>(i)]->minimumPressDuration = kLongPressDuration;
    }
    // No group is selected yet, so a first press on button A (index 0) also counts as a change of
    // group.
    activeGroupIndex_ = -1;

    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Every observer is registered with this as its owner, which lets the destructor remove them
    // all in one call. The handlers capture a raw this and depend on that removal.
    const auto on = [this, &centre](const char* name, auto handler) {
        centre.addObserver(
            name, [handler](const foundation::Notification& n) { handler(n); }, this);
    };
    on(patterneditnote::kPatternEditDidActivate, [this](const auto&) { showEditOverlay(); });
    on(patterneditnote::kPatternEditDidDeactivate, [this](const auto&) { hideEditOverlay(); });
    on(sessionnote::kPatternStepModeDidActivate, [this](const auto&) { showStepModeOverlay(); });
    on(sessionnote::kPatternStepModeDidDeactivate, [this](const auto&) { hideStepModeOverlay(); });
    // Each of these can change the pattern's length or which pattern is selected, and with it the
    // number of bars the selector offers.
    for (const char* name :
         {sessionnote::kSequencerPatternLengthDidChange, sessionnote::kSeqPatLengthDidChangeDuringRecord,
          sessionnote::kSequencerPatternLengthDidClear, sessionnote::kSelectedPatternChanged,
          sessionnote::kSelectedPatternDuplicated})
        on(name, [this](const auto&) { updateStepModeBarSelector(); });
    on(padsnote::kPatternStepModeShowSequencer, [this](const auto& n) { showSequencer(n); });
    on(padsnote::kPatternStepModeHideSequencer, [this](const auto& n) { hideSequencer(n); });
    on(padsnote::kPatternStepModePadSelected, [this](const auto& n) { updateStepModeIconForSteps(n); });
    on(inputnavigationnote::kPatternEditWillShow, [this](const auto&) { showPatternEditMenu(); });
    on(inputnavigationnote::kPatternEditWillHide, [this](const auto&) { hidePatternEditMenu(); });
    on(sessionnote::kShouldRefreshGroupButtons, [this](const auto&) { autoRefresh(); });
    for (const char* name : {BaseDispatcher::kExternalSpeakerUsed, BaseDispatcher::kInternalSpeakerUsed,
                             sessionnote::kSequencerDidStopRecording})
        on(name, [this](const auto&) { updateGroupButtons(); });
    // The states are set first, and updateGroupButtonData then redraws the backgrounds.
    on(sessionnote::kGroupButtonDidChange, [this](const auto&) {
        updateGroupButtons();
        updateGroupButtonData();
    });
    on(sessionnote::kGroupButtonColorChange, [this](const auto&) { groupColorChange(); });

    updateGroupButtonData();
    updateGroupButtons();
    dropShadow_->setHidden(true);
    // From here on a bar picked in the selector arrives in barChanged.
    stepModeBarSelector_->setDelegate(this);

    if (shortPhone_) {
        auto image = ui::Image::named("iph_groups_dropshadow_4S.png");
        const ui::Rect f = dropShadow_->frame();
        dropShadow_->setImage(image);
        const double h = image != nullptr ? image->size().height : f.height();
        // The shadow gets the height of the short-phone image, or keeps its own if the image is
        // not found. With the frame from build the new y is -7 - 7 = -14.
        dropShadow_->setFrame({f.x(), -7 - f.height(), f.width(), h});
        view().sendSubviewToBack(*dropShadow_);
    }

    UIButtonDVAdditional::setResizeableImagesForAllStatesBackground(*stepModeSwitchButton_,
                                                                    "step_mode_btn_bg");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*stepModeDoneButton_, "icon_step_done",
                                                          "step_mode_btn_bg");
}

void DVGroupButtonsPanelViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    updateStepModeBarSelector();
}

// Takes top and height from the first button and only recomputes the columns, so a change of width
// moves the buttons but keeps the heights build chose.
void DVGroupButtonsPanelViewController::layoutButtons()
{
    const ui::Rect frame = view().frame();
    // Layout passes are frequent; without this test each one would place every control again.
    if (frame == currentFrame_) return;
    currentFrame_ = frame;
    DVGroupButton& a = *groupButtons_[0];
    DVPadLayoutHelper helper(view().bounds(), a.frame().y());
    helper.setPadHeight(a.frame().height());
    for (int i = 0; i < kGroupCount; ++i)
        groupButtons_[static_cast<std::size_t>(i)]->setFrame(helper.frameForColumn(i, 0));
    // Set after the group buttons are placed, so that only the step-mode controls below get the
    // inset.
    helper.setPadInset(kPadInset);
    stepModeSwitchButton_->setFrame(helper.frameForColumn(0, 0));
    stepModeBarSelector_->setFrame(helper.frameForColumn(1, 0, 2));
    stepModeBarSelectorBackground_->setFrame(helper.frameForColumn(1, 0, 2));
    stepModeDoneButton_->setFrame(helper.frameForColumn(3, 0));
}

void DVGroupButtonsPanelViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    layoutButtons();
    const double width = view().bounds().width();
    // Lets the finger drift by up to one button height before the long press is given up.
    for (const auto& press : longPressGestures_)
        press->allowableMovement = groupButtons_[0]->frame().height();
    const ui::Rect shadow = dropShadow_->frame();
    dropShadow_->setFrame({0, shadow.y(), width, shadow.height()});
    // Keeps each face's left offset and leaves the same gap on the right. Both start at x 0, so
    // they take the full width.
    for (ui::View* v : {overlayView_.get(), stepModeView_.get()}) {
        const ui::Rect f = v->frame();
        v->setFrame({f.x(), f.y(), width - 2 * f.x(), f.height()});
    }
    // These two and the group buttons are refreshed after the frames are final, since they have to
    // match the new sizes.
    stepModeBarSelector_->refresh();
    stepModeSwitchButton_->refreshLayout();
    updateGroupButtonData();
    updateGroupButtons();
}

// ---- the owner's calls ----

void DVGroupButtonsPanelViewController::start()
{
    if (timerLoop_ == foundation::kInvalidTimerId) {
        // The tick checks the weak reference before it touches the panel, so one that fires after
        // the panel has gone does nothing.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        timerLoop_ = foundation::RunLoop::main().scheduleTimer(
            kTimerInterval, true,
            [this, weak] {
                if (weak.lock()) runLoop();
            },
            foundation::TimerMode::Common, foundation::TimerPace::WhileActive);
    }
    for (FlashItemState& state : flashStates_) state.resetState();
}

// The timer goes first, so no further tick can light a button after the flashes are cleared.
// Resetting the id is what allows start to schedule again.
void DVGroupButtonsPanelViewController::stop()
{
    foundation::RunLoop::main().invalidateTimer(timerLoop_);
    timerLoop_ = foundation::kInvalidTimerId;
    clearGroupButtonsFlash();
}

// An index outside 0 to 3 changes no button. The selection is applied again in either case.
void DVGroupButtonsPanelViewController::setButtonWithIndex(std::int64_t index, int type)
{
    if (index >= 0 && index < kGroupCount) {
        DVGroupButton* button = groupButtons_[static_cast<std::size_t>(index)];
        button->setType(type);
        button->setIndex(index);
    }
    activateButtonAtIndex(activeGroupIndex_);
}

// Any index is accepted and remembered, and one outside 0 to 3 leaves all buttons unselected. This
// sets the display only: the delegate is not asked, unlike in clickGroup.
void DVGroupButtonsPanelViewController::activateButtonAtIndex(std::int64_t index)
{
    for (DVGroupButton* button : groupButtons_) button->setSelected(false);
    activeGroupIndex_ = index;
    if (index >= 0 && index < kGroupCount) groupButtons_[static_cast<std::size_t>(index)]->setSelected(true);
}

DVGroupButton* DVGroupButtonsPanelViewController::buttonAtIndex(int index) const
{
    return index >= 0 && index < kGroupCount ? groupButtons_[static_cast<std::size_t>(index)] : nullptr;
}

// Brings type, mute state and selection in line with the session after changes made elsewhere. The
// selection comes from the project's current group, not from activeGroupIndex_.
void DVGroupButtonsPanelViewController::autoRefresh()
{
    if (g_sessionMgr == nullptr) return;
    for (int i = 0; i < kGroupCount; ++i) {
        DVGroupButton* button = groupButtons_[static_cast<std::size_t>(i)];
        button->setType(static_cast<int>(g_sessionMgr->GetGroupMode(i)));
        button->setGroupButtonState(g_sessionMgr->GetGroupMute(i) ? DVGroupButton::kGroupMuted
                                                                  : DVGroupButton::kGroupNormal);
    }
    activateButtonAtIndex(ProjectInfo::get().getCurrentGroup());
}

// ---- touches ----

void DVGroupButtonsPanelViewController::touchDownInGroupButton(ui::Control& sender)
{
    for (int i = 0; i < kGroupCount; ++i)
        if (groupButtons_[static_cast<std::size_t>(i)] == &sender) clickGroup(i);
}

// Asks the delegate before switching. If it refuses, or there is none, the highlight and
// activeGroupIndex_ stay with the previous group. Example: with group 1 active, a press on 3 asks
// for 3 with previous 1, and only a yes moves the highlight.
void DVGroupButtonsPanelViewController::clickGroup(int group)
{
    const int previous = static_cast<int>(activeGroupIndex_);
    if (group != previous) {
        // Fill the sequencer's look-ahead so that nothing stutters while the pages switch.
        if (g_sessionMgr != nullptr) g_sessionMgr->StuffMidiBuffers(kMIDIBufferStuffEventLight);
        if (delegate_ != nullptr && delegate_->groupViewTryToCallGroup(*this, group, previous)) {
            if (previous >= 0 && previous < kGroupCount)
                groupButtons_[static_cast<std::size_t>(previous)]->setSelected(false);
            activeGroupIndex_ = group;
            groupButtons_[static_cast<std::size_t>(group)]->setSelected(true);
        }
    }
    // Reported for every press, including one on the active group and one the delegate has just
    // refused. previous is the group from before the press, or -1 if none was active.
    if (delegate_ != nullptr) delegate_->groupDidPress(group, previous);
    if (g_sessionMgr != nullptr)
        stepModeSwitchButton_->setColorIndex(g_sessionMgr->GetColorForSelectedPad(), false);
}

// Finds the group by comparing the recognizer's view with the buttons; a recognizer on another
// view is ignored.
void DVGroupButtonsPanelViewController::handleLongPressGesture(ui::GestureRecognizer& recognizer)
{
    int group = -1;
    for (int i = 0; i < kGroupCount; ++i)
        if (recognizer.view() == groupButtons_[static_cast<std::size_t>(i)]) group = i;
    if (group < 0) return;
    switch (recognizer.state()) {
    case ui::GestureState::Began:
        // The touch-down has normally selected the group already. This asks again only if that did
        // not succeed, and the animation starts whatever the answer.
        if (group != activeGroupIndex_) clickGroup(group);
        if (delegate_ != nullptr) delegate_->groupStartModeSelectAnimation(group);
        break;
    // Every way a press can finish must stop the animation, not only a normal release.
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
    case ui::GestureState::Failed:
        if (delegate_ != nullptr) delegate_->groupStopModeSelectAnimation();
        break;
    default:
        break;
    }
}

// ---- the tick ----

void DVGroupButtonsPanelViewController::runLoop()
{
    updateGroupButtons();
    flashButtons();
}

void DVGroupButtonsPanelViewController::updateGroupButtons()
{
    if (g_sessionMgr == nullptr) return;
    for (int i = 0; i < kGroupCount; ++i)
        groupButtons_[static_cast<std::size_t>(i)]->setGroupButtonState(
            g_sessionMgr->GetGroupMute(i) ? DVGroupButton::kGroupMuted : DVGroupButton::kGroupNormal);
}

// Feeds each unselected, unmuted group's activity to its button. Pad and key groups hold a lit
// state that is set on every tick, while a recorder group is given a fresh flash on each tick it
// is streaming.
void DVGroupButtonsPanelViewController::flashButtons()
{
    if (g_sessionMgr == nullptr) return;
    SessionMgr& session = *g_sessionMgr;
    const int selected = session.GetSelectedGroup();
    for (int i = 0; i < kGroupCount; ++i) {
        // The selected group's pads page reads its channels' flash flags; the panel must not take them.
        if (i == selected || session.GetGroupMute(i)) continue;
        DVGroupButton& button = *groupButtons_[static_cast<std::size_t>(i)];
        FlashItemState& state = flashStates_[static_cast<std::size_t>(i)];
        switch (session.GetGroupMode(i)) {
        case eGroupDataModePads:
            button.setOn(state.updateState(i));
            break;
        case eGroupDataModeKeys:
            button.setOn(state.updateKeysState(i));
            break;
        case eGroupDataModeRecorder:
            if (session.IsGroupStreaming(i)) button.flash();
            break;
        default:
            break;
        }
    }
}

// Turns off the lit state that flashButtons sets for pad and key groups. Recorder groups flash by
// another call and are left out. Without a session every group is treated as pads, so all four go
// dark.
void DVGroupButtonsPanelViewController::clearGroupButtonsFlash()
{
    for (int i = 0; i < kGroupCount; ++i) {
        const int mode = g_sessionMgr != nullptr ? static_cast<int>(g_sessionMgr->GetGroupMode(i))
                                                 : static_cast<int>(eGroupDataModePads);
        if (mode == eGroupDataModePads || mode == eGroupDataModeKeys)
            groupButtons_[static_cast<std::size_t>(i)]->setOn(false);
    }
}

// ---- faces ----

void DVGroupButtonsPanelViewController::displayOverlay(bool show)
{
    overlayView_->setHidden(!show);
    for (DVGroupButton* button : groupButtons_) button->setHidden(show);
    stepModeView_->setHidden(true);
}

// Counterpart of displayOverlay: showing step mode replaces the buttons, and leaving it brings
// them back. The edit overlay is hidden either way.
void DVGroupButtonsPanelViewController::displayStepMode(bool show)
{
    overlayView_->setHidden(true);
    for (DVGroupButton* button : groupButtons_) button->setHidden(show);
    stepModeView_->setHidden(!show);
}

// The overlay is for phones only; on other devices the group buttons stay in place.
void DVGroupButtonsPanelViewController::showEditOverlay()
{
    if (!UIDevicePlatform::isPhone()) return;
    displayOverlay(true);
    const int group = g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : 0;
    // Without a session the text falls back to the pads wording. Groups in other modes get the key
    // text, whether or not erase mode is on.
    const bool pads = g_sessionMgr == nullptr || g_sessionMgr->GetGroupMode(group) == eGroupDataModePads;
    if (!pads)
        overlayText_->setText("Press Key to Erase Sequence");
    else if (DVPatternEditState::shared().eraseMode())
        overlayText_->setText("Press Pad to Erase Sequence");
    else
        overlayText_->setText("Press Pad to Mute Sequence");
}

void DVGroupButtonsPanelViewController::hideEditOverlay()
{
    displayOverlay(false);
}

// Only switches the two modes off. The overlay is taken down by hideEditOverlay when the
// deactivation notification arrives.
void DVGroupButtonsPanelViewController::clickStopEdit()
{
    DVPatternEditState::shared().setMuteMode(false);
    DVPatternEditState::shared().setEraseMode(false);
}

void DVGroupButtonsPanelViewController::showPatternEditMenu()
{
    dropShadow_->setHidden(false);
}

void DVGroupButtonsPanelViewController::hidePatternEditMenu()
{
    dropShadow_->setHidden(true);
}

// Shows the controls first and then points the tool tip at the switch button. For a button at x 2,
// y 5 and width 75 in a view at the origin, the point is floor(39.5) = 39 across and 5 + 7 = 12
// down.
void DVGroupButtonsPanelViewController::showStepModeOverlay()
{
    displayStepMode(true);
    const ui::Rect s = stepModeSwitchButton_->frame();
    const ui::Rect v = stepModeView_->frame();
    const ui::Point local{std::floor(s.x() + s.width() / 2) + v.x(), std::floor(s.y()) + v.y() + 7};
    DVToolTipManager::postEvent(tooltipevent::kStepMode, view().convert(local, nullptr));
}

void DVGroupButtonsPanelViewController::hideStepModeOverlay()
{
    // A deactivation can arrive when step mode is not on screen; going on would take down a
    // visible edit overlay and bring back the group buttons.
    if (stepModeView_->isHidden()) return;
    displayStepMode(false);
    DVToolTipManager::postCancelEvent(tooltipevent::kStepMode);
}

// Changes nothing in the panel itself. The switch and the closing of the pattern edit are
// announced for others to act on, and the step-mode tip is completed.
void DVGroupButtonsPanelViewController::clickStepModeSwitch()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.post(groupbuttonsnote::kPatternStepModeSwitch);
    centre.post(groupbuttonsnote::kPatternEditClose);
    DVToolTipManager::postCancelEventForCompletion(tooltipevent::kStepModeComplete);
}

// If the shared step mode is already off, the notification is posted directly, so that
// hideStepModeOverlay still runs and the strip does not stay in step mode.
void DVGroupButtonsPanelViewController::clickStepModeDone()
{
    // Leaving step mode through the shared switch keeps the engine's step mode and the switch in step with
    // what the pages show; it posts the deactivation itself.
    if (DVPatternEditState::shared().stepMode())
        DVPatternEditState::shared().setStepMode(false);
    else
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kPatternStepModeDidDeactivate);
}

// Needs a loaded view as well as a session, because the selector exists only after build.
void DVGroupButtonsPanelViewController::updateStepModeBarSelector()
{
    if (g_sessionMgr == nullptr || !isViewLoaded()) return;
    // The session counts bars from 0 and the selector from 1, so focus bar 0 is shown as 1.
    // barChanged makes the opposite step.
    stepModeBarSelector_->setCurrentBar(g_sessionMgr->GetStepEditFocusBar() + 1);
    stepModeBarSelector_->setTotalBars(g_sessionMgr->GetPatternLength(g_sessionMgr->m_selectedPattern));
}

// Called by the selector with a bar counted from 1: bar 3 becomes focus bar 2 in the session. With
// shouldNotify false only the session is told and an open pattern edit stays open.
void DVGroupButtonsPanelViewController::barChanged(int bar, bool shouldNotify)
{
    if (g_sessionMgr != nullptr) g_sessionMgr->SetStepEditFocusBar(bar - 1);
    if (shouldNotify)
        foundation::NotificationCenter::defaultCenter().post(groupbuttonsnote::kPatternEditClose);
}

// Enables the bar selector and Done, then gives the switch the pad that the notification names.
// The colour is looked up in the selected group, since the notification carries no group.
void DVGroupButtonsPanelViewController::showSequencer(const foundation::Notification& note)
{
    stepModeBarSelector_->setEnabled(true);
    stepModeDoneButton_->setEnabled(true);
    const int pad = noteIndex(note);
    if (g_sessionMgr != nullptr)
        stepModeSwitchButton_->setColorIndex(
            g_sessionMgr->GetColorForPad(g_sessionMgr->GetSelectedGroup(), pad), false);
    stepModeSwitchButton_->setActivePad(pad);
}

// Shared by hideSequencer and updateStepModeIconForSteps: hands the switch the step pattern of one
// pad in place of an active pad number.
void DVGroupButtonsPanelViewController::stepFlagsToSwitch(const foundation::Notification& note)
{
    const int pad = noteIndex(note);
    std::vector<bool> flags;
    if (g_sessionMgr != nullptr) g_sessionMgr->GetPadStepStatesForBar(pad, flags);
    // The switch is always given exactly 16 flags. A shorter list, or the empty one left when
    // there is no session, is filled up with false, and a longer one is cut.
    flags.resize(16, false);
    if (g_sessionMgr != nullptr)
        stepModeSwitchButton_->setColorIndex(
            g_sessionMgr->GetColorForPad(g_sessionMgr->GetSelectedGroup(), pad), false);
    stepModeSwitchButton_->setActiveNotes(std::move(flags));
}

void DVGroupButtonsPanelViewController::hideSequencer(const foundation::Notification& note)
{
    stepFlagsToSwitch(note);
}

void DVGroupButtonsPanelViewController::updateStepModeIconForSteps(const foundation::Notification& note)
{
    stepFlagsToSwitch(note);
}

// A colour change affects both the buttons' backgrounds and the switch, which shows the colour of
// the selected pad.
void DVGroupButtonsPanelViewController::groupColorChange()
{
    updateGroupButtonData();
    if (g_sessionMgr != nullptr)
        stepModeSwitchButton_->setColorIndex(g_sessionMgr->GetColorForSelectedPad(), true);
}

// The order matters: the image data is renewed first, then the mute states are set, and only then
// are the backgrounds refreshed, so they are drawn from new data and the current state.
void DVGroupButtonsPanelViewController::updateGroupButtonData()
{
    for (DVGroupButton* button : groupButtons_) button->refreshBackgroundImageData();
    updateGroupButtons();
    for (DVGroupButton* button : groupButtons_) button->refreshBackgroundImage();
}
