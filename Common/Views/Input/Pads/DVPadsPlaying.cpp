// The pads page's playing: a pad's press and release (note, erase or mute), releasing every held pad, and the
// selection outline that follows the current pad.
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

using padspage::kPadCount;
using padspage::markStep;
using padspage::slot;

namespace {

constexpr float kReleasedGlow = 0.7f;
// The frame rate of the samples the preview lengths are counted in.
constexpr float kPreviewSampleRate = 44100.0f;

foundation::Dictionary padInfo(int pad)
{
    return foundation::Dictionary{{"padIndex", foundation::Value(pad)}};
}

} // namespace

// ---- playing ----

void DVPadsViewController::clickPad(ui::Control& sender)
{
    buttonTouchEvent(sender.tag, true);
}

void DVPadsViewController::leavePad(ui::Control& sender)
{
    buttonTouchEvent(sender.tag, false);
}

// Press and release share this path: the note, erase or mute comes first, then the change of
// current pad, then the outline and the pressed or released notification. A press stores what it
// began in m_eLastEventFct, and the release ends exactly that, even if erase or mute mode changed
// while the pad was held.
void DVPadsViewController::buttonTouchEvent(int pad, bool press)
{
    if (pad < 0 || pad >= kPadCount || g_sessionMgr == nullptr) return;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    SessionMgr& session = *g_sessionMgr;
    Sequencer& sequencer = *session.GetSequencer();
    MidiChannel* c = padChannel(pad);
    const int k = channelNumber(pad);
    const int root = c != nullptr ? c->getNote() : -1;
    const bool isCurrent = pad == static_cast<int>(m_uCurrentSelected);
    // Posted while m_uCurrentSelected and the group's channel still name the old pad;
    // kCurrentNoteDidChange follows once both have moved.
    if (!isCurrent) centre.post(padsnote::kCurrentNoteWillChange);
    m_bPadsHighlitedByUser[slot(pad)] = press;
    const bool loaded = isPadLoaded(pad);
    const DVPatternEditState& modes = DVPatternEditState::shared();
    bool played = false;
    if (press) {
        // Erase wins over mute, and mute over playing. An empty pad in erase mode falls through;
        // unless mute mode is on too, nothing begins and the release has nothing to end.
        if (modes.eraseMode() && loaded) {
            session.SetDeleteEvent(true, k, root);
            m_eLastEventFct[slot(pad)] = kErase;
        } else if (modes.muteMode()) {
            if (c != nullptr) c->setMute(!c->getMute());
            m_eLastEventFct[slot(pad)] = kMuteToggle;
        } else if (c != nullptr && !c->getMute() && loaded) {
            sequencer.setEvent(Sequencer::kSetEventPress, k, -1, padVelocity_[slot(pad)], -1, false);
            m_eLastEventFct[slot(pad)] = kNote;
            // Set only where c is known to exist, which the getReversed call further down relies
            // on.
            played = true;
        }
    } else {
        if (m_eLastEventFct[slot(pad)] == kNote)
            sequencer.setEvent(Sequencer::kSetEventRelease, k, -1, padVelocity_[slot(pad)], -1, false);
        else if (m_eLastEventFct[slot(pad)] == kErase)
            session.SetDeleteEvent(false, k, root);
        // A second release of the same pad then sends no event.
        m_eLastEventFct[slot(pad)] = kNothing;
        padButtons_[slot(pad)]->setGlowOpacity(kReleasedGlow);
        DVNoteRepeatWidgetHelper::hideWidget(k);
        // An open popup keeps the blur when the finger lifts.
        if (!isShortcutVisible()) {
            effectContainerView_->setAlpha(0);
            if (blurOverlay_ != nullptr) blurOverlay_->setAlpha(0);
        }
    }
    if (!isCurrent) {
        m_uCurrentSelected = static_cast<unsigned>(pad);
        // The group's channel must move with m_uCurrentSelected: runLoop follows the group's value
        // and would select the old pad again on its next tick.
        if (GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup())) group->setCurrentChannel(pad);
        centre.post(padsnote::kCurrentNoteDidChange, this, {}, padInfo(pad));
        if (!isShortcutVisible()) selectPad(pad);
    }
    if (played) {
        if (c->getReversed()) markStep(dvfeature::kReverseSamples, dvfeature::kReverseSamplesPlayed);
        if (session.IsRecording()) markStep(dvfeature::kRecordPattern, dvfeature::kRecordPatternPlayedIn);
    }
    if (press) {
        // A fade still waiting from an earlier release would hide the outline under the finger.
        foundation::RunLoop::main().cancelPerform(selectionFade_);
        selectionFade_ = foundation::kInvalidTimerId;
        if (!selectionAlwaysVisible_) padSelection_->setAlpha(1);
        centre.post(loaded ? padsnote::kNoteDidPress : padsnote::kEmptyNoteDidPress, this, {}, padInfo(pad));
    } else {
        if (loaded) centre.post(padsnote::kNoteDidUnpress, nullptr, {}, padInfo(pad));
        if (!selectionAlwaysVisible_) {
            // The second counts from the latest release: pads let go at 0 and 0.4 seconds give one
            // fade, at 1.4.
            foundation::RunLoop::main().cancelPerform(selectionFade_);
            selectionFade_ = foundation::RunLoop::main().scheduleTimer(1.0, false, [this] {
                selectionFade_ = foundation::kInvalidTimerId;
                hideSelectionAnimated();
            });
        }
    }
}

// Ends what each held pad began without waiting for the fingers. m_eLastEventFct goes back to
// kNothing, so a lift that comes later sends no second release.
void DVPadsViewController::resetPadEvents()
{
    if (g_sessionMgr == nullptr || !isViewLoaded()) return;
    for (int i = 0; i < kPadCount; ++i) {
        if (!m_bPadsHighlitedByUser[slot(i)]) continue;
        m_bPadsHighlitedByUser[slot(i)] = false;
        const int k = channelNumber(i);
        const MidiChannel* c = padChannel(i);
        // An erase ends; every other held pad gets its note-off, also one whose press started no note.
        if (m_eLastEventFct[slot(i)] == kErase)
            g_sessionMgr->SetDeleteEvent(false, k, c != nullptr ? c->getNote() : -1);
        else
            g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventRelease, k, -1, padVelocity_[slot(i)],
                                                   -1, false);
        m_eLastEventFct[slot(i)] = kNothing;
        padButtons_[slot(i)]->setGlowOpacity(kReleasedGlow);
        DVNoteRepeatWidgetHelper::hideWidget(k);
        // As a lift would: a hard press's partial blur goes with the pad it held.
        if (!isShortcutVisible()) {
            effectContainerView_->setAlpha(0);
            if (blurOverlay_ != nullptr) blurOverlay_->setAlpha(0);
        }
    }
    // Puts out the light of every pad, held or not. A channel that still sounds is lit again by
    // the next tick, if the timer runs.
    for (int i = 0; i < kPadCount; ++i) setPad(i, false);
}

// ---- selection ----

void DVPadsViewController::selectPad(int pad)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    padSelection_->setFrame(button->frame());
    // Outside step mode the selected look is the note light that setPad controls, so only the
    // outline moves.
    if (!stepMode_) return;
    for (const auto& p : padButtons_) p->setSelected(false);
    // Marks m_uCurrentSelected, not the argument, so callers set the field first.
    padButtons_[slot(m_uCurrentSelected)]->setSelected(true);
    const bool gridShown = _padsStepViewController != nullptr && _padsStepViewController->isViewLoaded() &&
                           !_padsStepViewController->view().isHidden();
    // While the pads are in view, listeners learn of the new pad from this notification, and a
    // hidden grid still gets the pad's mute.
    if (!gridShown) {
        foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModePadSelected, nullptr,
                                                             foundation::Value(m_uCurrentSelected));
        if (_padsStepViewController != nullptr)
            _padsStepViewController->setMute(m_bIsMute[m_uCurrentSelected]);
    }
    markStep(dvfeature::kStepGridAndPads, dvfeature::kStepGridAndPadsPadSelected);
}

void DVPadsViewController::setCurrentSelectedPadIndex(unsigned index)
{
    // The index is unsigned, so a negative number converted to it is huge and is refused here too.
    if (index >= kPadCount) return;
    if (GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex())))
        group->setCurrentChannel(static_cast<int>(index));
    m_uCurrentSelected = index;
    selectPad(static_cast<int>(index));
}

void DVPadsViewController::setSelectionVisible(bool visible)
{
    // selectionVisible_ records what was last asked for here. The fade and buttonTouchEvent change
    // the alpha without it, so repeating a value does not bring back a faded outline.
    if (visible == selectionVisible_) return;
    selectionVisible_ = visible;
    padSelection_->setAlpha(visible ? 1 : 0);
}

void DVPadsViewController::hideSelectionAnimated()
{
    ui::animate(0.3, [this] { padSelection_->setAlpha(0); });
}

void DVPadsViewController::highlightCurrentPadOnPreview()
{
    const int pad = static_cast<int>(m_uCurrentSelected);
    const MidiChannel* c = padChannel(pad);
    padButtons_[slot(pad)]->setSelected(true);
    // At 44100 frames a second, 8820 frames are 0.2 s; 0.2 + 0.2 is not above 0.5, so the light
    // lasts 0.2 s. A sound of 0.4 s passes the test and lights for 0.5 s. Without a channel the
    // length is 0.
    const float length = c != nullptr ? static_cast<float>(c->getRealLength()) / kPreviewSampleRate : 0.0f;
    // Short sounds light for their own length, longer ones for half a second.
    const double interval = length + 0.2f > 0.5f ? 0.5 : static_cast<double>(length);
    // The pad is captured, so the right light goes out even if the current pad has changed by
    // then.
    padHighlightTimer_ = foundation::RunLoop::main().scheduleTimer(
        interval, false, [this, pad] { dehighlightPad(pad); }, foundation::TimerMode::Common);
}

void DVPadsViewController::dehighlightPad(int pad)
{
    padHighlightTimer_ = foundation::kInvalidTimerId;
    if (DVPadButton* button = padButtonForIndex(pad)) button->setSelected(false);
}
