// The pads page's activation: the notifications it hears while active, what it does on each, and the timer
// that lights every pad whose channel sounds.
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"

using padspage::kPadCount;
using padspage::slot;

// ---- activation ----

void DVPadsViewController::observe()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Every handler is registered with this page as its observer, which lets the single
    // removeObserver(this) in willDeactivateView drop them all.
    const auto on = [this, &centre](const char* name, auto handler) {
        centre.addObserver(
            name, [handler](const foundation::Notification& n) { handler(n); }, this);
    };
    on(padsnote::kPatternStepModeSwitch, [this](const auto&) { stepModeSwitch(); });
    on(sessionnote::kPatternStepModeDidDeactivate, [this](const auto&) { stepModeOff(); });
    on(sessionnote::kPatternStepModeDidActivate, [this](const auto&) { stepModeOn(); });
    on(sessionnote::kPatternStepModeBarChanged, [this](const auto&) { stepModeBarChange(); });
    on(sessionnote::kGroupButtonColorChange, [this](const auto&) { groupColorChange(); });
    on(sessionnote::kPadButtonColorChange, [this](const auto& n) { padColorChange(n); });
    on(sessionnote::kUndoPerformed, [this](const auto&) { undoUpdate(); });
    on(sessionnote::kRedoPerformed, [this](const auto&) { undoUpdate(); });
    on(sessionnote::kSelectedPatternChanged, [this](const auto&) { stepModeBarChange(); });
    on(sessionnote::kSampleDidLoadNotification, [this](const auto& n) { sampleLoaded(n); });
    on(sessionnote::kSequencerDidStartRecording, [this](const auto&) { dismissShortcutView(); });
    on(sessionnote::k3DTouchPerformanceModeChanged, [this](const auto&) { change3DTouchMode(); });
    on(sessionnote::kGroupModeWillChange, [this](const auto&) { resetPadEvents(); });
    // Only the tablet shows the sound browser and the preview strip beside the pads.
    if (profile_.isPad()) {
        on(padsnote::kActivatedKitBrowser,
           [this](const auto&) { processActivatingKitBrowserNotification(); });
        on(padsnote::kDeactivatedKitBrowser,
           [this](const auto&) { processDeactivatingKitBrowserNotification(); });
        on(padsnote::kSoundBrowserDidStartPlay,
           [this](const auto&) { processPlaySoundBrowserNotification(); });
        on(padsnote::kPreviewStripDidStartPlay,
           [this](const auto&) { processPlayPreviewStripNotification(); });
    }
}

void DVPadsViewController::activateView()
{
    // A second call would register each handler again. The flag is cleared in deactivateView, not
    // in willDeactivateView, so deactivateView has to run before the page can be activated again.
    if (isActivated_) return;
    refreshPadImages();
    // The page follows the sound chosen elsewhere while it was away.
    if (GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex()))) {
        const int current = group->getCurrentChannel();
        if (current >= 0 && current < kPadCount) m_uCurrentSelected = static_cast<unsigned>(current);
        // When the group's current channel is not one of the pads, the page keeps its own
        // selection and makes that the group's channel; otherwise this writes back the value just
        // read.
        group->setCurrentChannel(static_cast<int>(m_uCurrentSelected));
    }
    selectPad(static_cast<int>(m_uCurrentSelected));
    startTimer();
    observe();
    ui::Rect frame = view().frame();
    frame.size.height = frame.size.width;
    view().setFrame(frame);
    isActivated_ = true;
    if (_padsStepViewController != nullptr) _padsStepViewController->activateView();
    _velocityEventReceiver->activate();
}

void DVPadsViewController::willDeactivateView()
{
    stopTimer();
    // Ends the notes and erases of pads still under a finger, so that none goes on after the page
    // has left.
    resetPadEvents();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (_padsStepViewController != nullptr) _padsStepViewController->willDeactivateView();
}

void DVPadsViewController::deactivateView()
{
    // Covers a caller that came straight here while the lights were running; after
    // willDeactivateView the timer id is already invalid and the work is not done twice.
    if (timer_ != foundation::kInvalidTimerId) willDeactivateView();
    if (_velocityEventReceiver != nullptr) _velocityEventReceiver->deactivate();
    const bool wasActive = isActivated_;
    // Must be cleared before setStepMode(false) below: that calls showSequenceView(false), which
    // starts the light timer again for a page still marked active.
    isActivated_ = false;
    // The page no longer hears the step-mode notifications: it leaves step mode itself, so that it does not
    // come back with a grid the application has left.
    if (stepMode_) setStepMode(false);
    // The shared state is switched off only by a page that was active, so a repeated call, or a
    // page that was not shown, leaves step mode alone.
    if (wasActive && DVPatternEditState::shared().stepMode()) DVPatternEditState::shared().setStepMode(false);
    if (isViewLoaded() && isShortcutVisible()) dismissShortcutView();
}

// ---- the light timer ----

void DVPadsViewController::startTimer()
{
    // Both activateView and showSequenceView(false) come here. A second timer would overwrite the
    // id of the first, which stopTimer could then no longer end.
    if (timer_ != foundation::kInvalidTimerId) return;
    timer_ = foundation::RunLoop::main().scheduleTimer(
        kTimerInterval, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
}

void DVPadsViewController::stopTimer()
{
    foundation::RunLoop::main().invalidateTimer(timer_);
    timer_ = foundation::kInvalidTimerId;
}

// One tick first follows a current channel chosen elsewhere, then compares each channel with
// padState_ and m_bIsMute and touches only the pads that differ. A current channel outside the 16
// pads leaves the selection where it is.
void DVPadsViewController::runLoop()
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    if (group == nullptr) return;
    const int current = group->getCurrentChannel();
    if (current >= 0 && current < kPadCount && static_cast<unsigned>(current) != m_uCurrentSelected) {
        m_uCurrentSelected = static_cast<unsigned>(current);
        selectPad(current);
    }
    for (int i = 0; i < kPadCount; ++i) {
        MidiChannel* c = group->getMidiChannel(i);
        if (c == nullptr) continue;
        const bool on = c->getNoteOn();
        // setPad also updates padState_, so the flash test below inverts the light as it now
        // stands. For a note already over, the light goes on in this tick; the next finds
        // getNoteOn false against a true padState_ and puts it out.
        if (on != padState_[slot(i)]) setPad(i, on);
        // A note that began and ended between two ticks shows for this one tick.
        if (c->getShouldNoteBeFlashed()) setPad(i, !padState_[slot(i)]);
        if (c->getMute() != m_bIsMute[slot(i)]) {
            m_bIsMute[slot(i)] = !m_bIsMute[slot(i)];
            changeImagesOfPad(i, m_bIsMute[slot(i)], c->getLoadState() == MidiChannel::kLoaded);
        }
    }
}

// In step mode the selected look marks the pad being edited (see selectPad), so a sounding note
// uses the highlight instead. padState_ records what was shown; with no button it stays as it was.
void DVPadsViewController::setPad(int pad, bool on)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    if (stepMode_)
        button->setHighlighted(on);
    else
        button->setSelected(on);
    padState_[slot(pad)] = on;
}

// ---- notification handlers ----

void DVPadsViewController::groupColorChange()
{
    if (groupIndex() != selectedGroup()) return;
    refreshPadImages();
}

void DVPadsViewController::padColorChange(const foundation::Notification& n)
{
    if (groupIndex() != selectedGroup()) return;
    const auto pad = n.object.toInteger();
    if (!pad || *pad < 0 || *pad >= kPadCount) return;
    const int p = static_cast<int>(*pad);
    // With the light and its record cleared together, the next tick sees a sounding note as a
    // change and lights the pad again.
    padState_[slot(p)] = false;
    padButtons_[slot(p)]->setSelected(false);
    padButtons_[slot(p)]->setHighlighted(false);
    const MidiChannel* c = padChannel(p);
    m_bIsMute[slot(p)] = c != nullptr && c->getMute();
    changeImagesOfPad(p, m_bIsMute[slot(p)], isPadLoaded(p));
}

void DVPadsViewController::sampleLoaded(const foundation::Notification& n)
{
    if (groupIndex() != selectedGroup()) return;
    const auto channel = n.object.toInteger();
    if (!channel || *channel < 0) return;
    // The channel number counts through all groups, and the remainder is the place within one.
    // With 18 channels to a group, channel 37 is 2 * 18 + 1 and gives pad 1.
    const int pad = static_cast<int>(*channel % engine::kChannelsPerGroup);
    // The keys and the recorder channels have no pad.
    if (pad >= kPadCount) return;
    const bool loaded = isPadLoaded(pad);
    if (loaded != m_bPadSoundLoaded[slot(pad)]) changeImagesOfPad(pad, m_bIsMute[slot(pad)], loaded);
}

void DVPadsViewController::undoUpdate()
{
    if (groupIndex() != selectedGroup()) return;
    // The grid is already hidden here; the call serves to keep the pads shown and to post
    // kPatternStepModeHideSequencer again with the current pad.
    if (stepMode_ && _padsStepViewController != nullptr && _padsStepViewController->view().isHidden())
        showSequenceView(false);
}

void DVPadsViewController::processActivatingKitBrowserNotification()
{
    if (groupIndex() != selectedGroup()) return;
    setSelectionVisible(false);
}

void DVPadsViewController::processDeactivatingKitBrowserNotification()
{
    if (groupIndex() != selectedGroup()) return;
    setSelectionVisible(true);
}
