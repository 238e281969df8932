/*
 * Turns raw touches on a 4 by 4 grid into step edits in the session, and mirrors the session's
 * steps back onto the pads. The pads take no touches themselves: the touch handlers hit-test them
 * and send Touch Down, which runs through clickPad and buttonTouchEvent to setPad and then to
 * AddStep or RemoveStep. In the other direction updateStates rereads all sixteen flags after a
 * layout pass or a session notification and overwrites the local copy. build has to run before
 * viewDidLoad, which dereferences the buttons; activateView and deactivateView bracket the timer
 * and the observers.
 */
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An entry's position is its step number: build pairs entry i with padButtons_[i], and
// registerLayout declares the same names.
constexpr const char* kOutletNames[16] = {"padButton00", "padButton01", "padButton02", "padButton03",
                                          "padButton04", "padButton05", "padButton06", "padButton07",
                                          "padButton08", "padButton09", "padButton10", "padButton11",
                                          "padButton12", "padButton13", "padButton14", "padButton15"};

// Does no range check; a negative step would wrap to a huge index, so the range has to be settled
// before the call.
std::size_t stepSlot(int i)
{
    return static_cast<std::size_t>(i);
}

} // namespace

DVPadsStepViewController::DVPadsStepViewController() : DVBaseInputViewController(kLayoutName)
{
    registerLayout();
}

DVPadsStepViewController::~DVPadsStepViewController()
{
    // The timer and the observers hold a raw this, so they must be gone before the members are.
    // Inside a destructor the virtual call resolves to this class's own deactivateView, not to an
    // override in a subclass.
    deactivateView();
    _delegate = nullptr;
}

void DVPadsStepViewController::registerLayout()
{
    // A function-local static runs its initialiser once, so the first controller made adds the
    // layout and later constructors pass straight through.
    static const bool registered = [] {
        std::vector<std::string> outlets(std::begin(kOutletNames), std::end(kOutletNames));
        outlets.emplace_back("padSelection");
        ui::layouts().add<DVPadsStepViewController>(kLayoutName, &DVPadsStepViewController::build, outlets);
        return true;
    }();
    (void)registered;
}

void DVPadsStepViewController::build(ui::LayoutContext& ctx, DVPadsStepViewController& owner)
{
    // A square grid that fits the screen; the page frames the view over itself and lays the pads out again.
    ui::View& root = ctx.root();
    const double side = std::min(root.bounds().size.width, root.bounds().size.height);
    root.setFrame({0, 0, side, side});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    // Kept on the controller because layoutButtons and viewDidLoad need the device's values later,
    // with no LayoutContext to ask.
    owner.profile_ = ctx.profile();
    owner.beatFontSize_ = ui::variantMetrics<double>(ctx.profile(), ui::tabletAndPhones(14.0, 12.0));
    const DVPadLayoutHelper helper(ctx.profile(), root.bounds(), 0);
    for (int i = 0; i < 16; ++i) {
        const ui::Rect frame =
            helper.frameForColumn(DVPadLayoutHelper::columnOfPad(i), DVPadLayoutHelper::rowOfPad(i));
        auto& pad = ctx.outlet(kOutletNames[i], owner.padButtons_[stepSlot(i)], ui::make<DVPadButton>(frame));
        pad.accessibilityLabel = "Step " + std::to_string(i);
        pad.tag = i;
        // shared_from_this needs a shared_ptr that already owns the controller, so build cannot
        // run from the constructor, which only registers it.
        pad.addTarget(ui::action(std::static_pointer_cast<DVPadsStepViewController>(owner.shared_from_this()),
                                 &DVPadsStepViewController::clickPad),
                      ui::kTouchDown);
        root.addSubview(owner.padButtons_[stepSlot(i)]);
    }
    // Made after the loop because it borrows pad 0's frame, and added last so that it lies over
    // the pads.
    auto& selection = ctx.outlet("padSelection", owner.padSelection_,
                                 ui::make<ui::ImageView>(owner.padButtons_[0]->frame()));
    selection.setUserInteractionEnabled(false);
    root.addSubview(owner.padSelection_);
}

void DVPadsStepViewController::viewDidLoad()
{
    DVBaseInputViewController::viewDidLoad();
    selectionAlwaysVisible_ = true;
    selectionVisible_ = true;
    currentColor_ = -1;
    // Several fingers paint at once.
    view().setMultipleTouchEnabled(true);
    const double fontSize = beatFontSize_;
    // Beats start on pads 0, 4, 8 and 12. The texts 1 to 4 last until updateStates writes the bar
    // numbers.
    for (int i = 0; i < 4; ++i) {
        auto label = ui::make<ui::Label>(ui::Rect(11, 7, 60, 20));
        label->setBackgroundColor(ui::Color::clear());
        label->setText(std::to_string(i + 1));
        label->setFont(ui::Font::named("HelveticaNeue", fontSize));
        label->setTextColor(ui::Color::black().withAlpha(0.6));
        label->setUserInteractionEnabled(false);
        padButtons_[stepSlot(4 * i)]->addSubview(label);
        padLabels_[stepSlot(i)] = label;
    }
    for (int i = 0; i < 16; ++i) {
        DVPadButton& pad = *padButtons_[stepSlot(i)];
        pad.setEnabled(true);
        pad.setSelected(false);
        pad.setHighlighted(false);
        pad.tag = i;
        // With interaction off, a touch goes to this controller instead of being held by the pad
        // it started on, which lets one finger paint across several pads.
        pad.setUserInteractionEnabled(false);
        padHighlighted_[stepSlot(i)] = false;
        padTouchBegan_[stepSlot(i)] = false;
        // -1 stands for no colour yet; viewDidLayoutSubviews skips the pad images while it holds.
        pad.setColorIndex(currentColor_);
    }
    padSelection_->setHidden(true);
    _totalTouchCount = 0;
    _currentFrame = {};
}

DVPadButton* DVPadsStepViewController::padButtonForIndex(int index) const
{
    return index >= 0 && index < 16 ? padButtons_[stepSlot(index)].get() : nullptr;
}

void DVPadsStepViewController::layoutButtons()
{
    std::array<ui::View*, 16> pads{};
    for (int i = 0; i < 16; ++i) pads[stepSlot(i)] = padButtons_[stepSlot(i)].get();
    DVPadLayoutHelper::layoutPads(profile_, pads, view().bounds());
    _currentFrame = view().frame();
}

// Layout also rereads the steps, so a grid that is shown or resized picks up the current pattern
// without waiting for a notification.
void DVPadsStepViewController::viewDidLayoutSubviews()
{
    layoutButtons();
    updateStates();
    if (currentColor_ < 0) return;
    const bool muted = _delegate != nullptr && _delegate->isMutedForIndex(_delegate->currentSoundIndex());
    for (const auto& pad : padButtons_) pad->setupImagesOfPadForStep(muted);
}

bool DVPadsStepViewController::setColorIndex(int color)
{
    const bool muted = _delegate != nullptr && _delegate->isMutedForIndex(_delegate->currentSoundIndex());
    if (color == currentColor_) return false;
    currentColor_ = color;
    for (const auto& pad : padButtons_) {
        pad->setColorIndex(color);
        pad->setupImagesOfPadForStep(muted);
    }
    return true;
}

// Compares with the last value passed here, so repeating a value costs no redraw.
void DVPadsStepViewController::setMute(bool muted)
{
    if (muted == isMuted_) return;
    isMuted_ = muted;
    for (const auto& pad : padButtons_) pad->setupImagesOfPadForStep(muted);
}

void DVPadsStepViewController::updateStates()
{
    // isViewLoaded comes first so that view() is not asked for before the view exists.
    if (!isViewLoaded() || view().isHidden() || g_sessionMgr == nullptr) return;
    std::vector<bool> flags(16, false);
    g_sessionMgr->GetPadStepStatesForBar(_delegate != nullptr ? _delegate->currentSoundIndex() : 0, flags);
    // Whatever length the session leaves the vector at, 16 entries keep the loop below in bounds.
    flags.resize(16, false);
    _activeStepCount = 0;
    // Clearing this re-arms the notification in buttonTouchEvent: the next added step is announced
    // even when the bar already holds some.
    _hasUpdatedNotes = false;
    for (int i = 0; i < 16; ++i) {
        DVPadButton& pad = *padButtons_[stepSlot(i)];
        m_padStepActive[stepSlot(i)] = flags[stepSlot(i)];
        padHighlighted_[stepSlot(i)] = false;
        pad.setEnabled(true);
        pad.setSelected(flags[stepSlot(i)]);
        pad.setHighlighted(false);
        if (flags[stepSlot(i)]) ++_activeStepCount;
    }
    // The session counts bars from 0 and the labels count from 1: focus bar 2 gives 3, 3.2, 3.3
    // and 3.4.
    const int bar = g_sessionMgr->GetStepEditFocusBar() + 1;
    padLabels_[0]->setText(std::to_string(bar));
    for (int beat = 1; beat < 4; ++beat)
        padLabels_[stepSlot(beat)]->setText(std::to_string(bar) + "." + std::to_string(beat + 1));
}

// The four observers are registered under this, which lets forget drop them with one call.
void DVPadsStepViewController::observe()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.addObserver(
        sessionnote::kPatternStepModeBarChanged, [this](const auto&) { updateStates(); }, this);
    for (const char* name :
         {sessionnote::kSelectedPatternChanged, sessionnote::kUndoPerformed, sessionnote::kRedoPerformed})
        centre.addObserver(
            name, [this](const auto&) { updateStates(); }, this);
}

void DVPadsStepViewController::forget()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVPadsStepViewController::activateView()
{
    // A second pass would overwrite timer_, leaving the first timer impossible to stop, and would
    // register the observers twice.
    if (isActivated_) return;
    timer_ = foundation::RunLoop::main().scheduleTimer(
        kTimerInterval, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
    ui::Rect frame = view().frame();
    frame.size.height = frame.size.width;
    view().setFrame(frame);
    observe();
    isActivated_ = true;
}

// Stops the timer but leaves the observers and isActivated_ alone, so activateView does nothing
// until deactivateView has run.
void DVPadsStepViewController::willDeactivateView()
{
    foundation::RunLoop::main().invalidateTimer(timer_);
    timer_ = foundation::kInvalidTimerId;
    resetPadEvents();
}

void DVPadsStepViewController::deactivateView()
{
    // A valid timer id means willDeactivateView has not run yet, so its work is not repeated.
    if (timer_ != foundation::kInvalidTimerId) willDeactivateView();
    forget();
    isActivated_ = false;
}

// Runs every 0.02 seconds, 50 times a second. Each tick writes all sixteen pads, so the pad left
// behind goes dark without being remembered. A step outside 0 to 15, such as the -1 used without a
// session, lights none.
void DVPadsStepViewController::runLoop()
{
    const int step = g_sessionMgr != nullptr ? g_sessionMgr->GetCurrentStep() : -1;
    for (int i = 0; i < 16; ++i) padButtons_[stepSlot(i)]->setHighlighted(i == step);
}

void DVPadsStepViewController::clickPad(ui::Control& sender)
{
    buttonTouchEvent(sender.tag, true);
}

// Changes only the pad's look and the local flag; the session and _activeStepCount are left to the
// caller, and step must be 0 to 15.
void DVPadsStepViewController::setPad(int step, bool on)
{
    padButtons_[stepSlot(step)]->setSelected(on);
    m_padStepActive[stepSlot(step)] = on;
}

void DVPadsStepViewController::buttonTouchEvent(int step, bool press)
{
    if (!press || step < 0 || step >= 16 || g_sessionMgr == nullptr) return;
    // The local flag, not the session, decides between adding and removing.
    setPad(step, !m_padStepActive[stepSlot(step)]);
    if (m_padStepActive[stepSlot(step)]) {
        g_sessionMgr->AddStep(step);
        ++_activeStepCount;
        // Starting from an empty bar, adding steps 0 and 4 posts once. Removing both posts again
        // as the count falls from 1 to 0, and the next add posts once more.
        if (!_hasUpdatedNotes) {
            _hasUpdatedNotes = true;
            foundation::NotificationCenter::defaultCenter().post(kPatternStepModeNotesChanged);
        }
    } else {
        g_sessionMgr->RemoveStep(step);
        if (--_activeStepCount == 0) {
            _hasUpdatedNotes = false;
            foundation::NotificationCenter::defaultCenter().post(kPatternStepModeNotesChanged);
        }
    }
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kStepSequencing,
                                                         dvfeature::kStepSequencingStepSet);
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kRecordPattern,
                                                         dvfeature::kRecordPatternPlayedIn);
}

bool DVPadsStepViewController::touchOnStep(const ui::Touch& touch, int step) const
{
    const DVPadButton& pad = *padButtons_[stepSlot(step)];
    return pad.frame().contains(touch.locationIn(pad.superview()));
}

void DVPadsStepViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    // Counts fingers that land between the pads too; the gesture lasts until the count is back at
    // 0.
    for (const ui::Touch* touch : touches)
        if (touch->phase() == ui::TouchPhase::Began) ++_totalTouchCount;
    for (int i = 0; i < 16; ++i) {
        // allTouches includes fingers already resting on the grid; the mark keeps their pads from
        // toggling again.
        for (const auto& touch : event.allTouches()) {
            if (!touchOnStep(*touch, i) || padTouchBegan_[stepSlot(i)]) continue;
            padTouchBegan_[stepSlot(i)] = true;
            padButtons_[stepSlot(i)]->sendActions(ui::kTouchDown, &event);
        }
    }
}

void DVPadsStepViewController::touchesMoved(const ui::TouchSet& /*touches*/, const ui::Event& event)
{
    // A drag that starts off the pads paints nothing: some pad must have been pressed first.
    if (!hasTouchBegan()) return;
    for (int i = 0; i < 16; ++i) {
        for (const auto& touch : event.allTouches()) {
            if (!touchOnStep(*touch, i) || padTouchBegan_[stepSlot(i)]) continue;
            // Read before this pad is marked; otherwise a pad numbered below the others would
            // answer with its own state and never be painted.
            const bool dragOn = isDragOnMode();
            padTouchBegan_[stepSlot(i)] = true;
            // Touch Down toggles, so it goes only to a pad in the other state. If the press turned
            // step 4 on, dragging over step 5, which is off, turns it on, while step 6, already
            // on, is marked and left alone.
            if (padButtons_[stepSlot(i)]->isSelected() != dragOn)
                padButtons_[stepSlot(i)]->sendActions(ui::kTouchDown, &event);
        }
    }
}

void DVPadsStepViewController::endTouches(const ui::TouchSet& touches, ui::TouchPhase phase)
{
    for (const ui::Touch* touch : touches)
        if (touch->phase() == phase) --_totalTouchCount;
    resetTouchesIfNeeded();
}

void DVPadsStepViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event& /*event*/)
{
    endTouches(touches, ui::TouchPhase::Ended);
}

void DVPadsStepViewController::touchesCancelled(const ui::TouchSet& touches, const ui::Event& /*event*/)
{
    endTouches(touches, ui::TouchPhase::Cancelled);
}

bool DVPadsStepViewController::hasTouchBegan() const
{
    for (bool began : padTouchBegan_)
        if (began) return true;
    return false;
}

void DVPadsStepViewController::clearTouchBegan()
{
    padTouchBegan_.fill(false);
}

// Takes the lowest-numbered marked pad, not the first one touched. In a one-finger drag both give
// the same answer, as each newly marked pad is brought to the same state.
bool DVPadsStepViewController::isDragOnMode() const
{
    for (int i = 0; i < 16; ++i)
        if (padTouchBegan_[stepSlot(i)]) return padButtons_[stepSlot(i)]->isSelected();
    return false;
}

void DVPadsStepViewController::resetTouchesIfNeeded()
{
    // A lift whose start was not counted gives -1, which would miss the test for 0 and let the
    // marks outlast the gesture.
    if (_totalTouchCount < 0) _totalTouchCount = 0;
    if (_totalTouchCount == 0) clearTouchBegan();
}

void DVPadsStepViewController::selectPad(int step)
{
    if (step < 0 || step >= 16) return;
    // Drops the earlier mark first, so at most one pad carries it.
    resetPadEvents();
    padSelection_->setFrame(padButtons_[stepSlot(step)]->frame());
    padButtons_[stepSlot(step)]->setHighlighted(true);
    padHighlighted_[stepSlot(step)] = true;
}

void DVPadsStepViewController::setSelectionVisible(bool visible)
{
    selectionVisible_ = visible;
    padSelection_->setAlpha(visible ? 1 : 0);
}

void DVPadsStepViewController::hideSelectionAnimated()
{
    ui::animate(0.3, [this] { padSelection_->setAlpha(0); });
}

// Goes by padHighlighted_, which selectPad alone sets to true, so a pad lit only by runLoop is not
// touched.
void DVPadsStepViewController::resetPadEvents()
{
    for (int i = 0; i < 16; ++i) {
        if (!padHighlighted_[stepSlot(i)]) continue;
        padHighlighted_[stepSlot(i)] = false;
        padButtons_[stepSlot(i)]->setHighlighted(false);
    }
}
