/*
 * Turns finger contacts on the pads page into pad presses and releases, and finger force into
 * velocity, repeat rate or the shortcut popup. touchesBegan stores a record in padTouches_ and
 * sets the pad's padTouchBegan_ flag; later events find that record by position, not by touch
 * identity, and releasePadTouch undoes both. With note repeat on, force feeds the sequencer or the
 * repeat widget; with it off, force blurs the page and then opens the popup. While the popup is
 * open, fingers steer it instead of pressing pads. Records and flags have to change together, or a
 * pad stays held.
 */
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The pads page's fingers: which pad each finger holds, pressure, and the hard-press shortcut popup.

using padspage::kPadCount;
using padspage::markStep;
using padspage::slot;

namespace {

// How far from where a touch was a held finger's record may lie and still be that finger.
constexpr double kMatchDistance = 30;
// A lifting touch is matched to a record closer than this, squared (1,024 points).
constexpr double kLiftMatchDistanceSquared = 1048576;
// The shortcut gesture: how long a finger must hold its pad, where the blur starts and where the popup opens.
constexpr double kShortcutDelay = 0.2;
constexpr float kBlurStart = 0.75f;
constexpr float kShortcutOpen = 0.97f;
// kBlurStart plus this span equals kShortcutOpen (0.75 + 0.22 = 0.97), so the blur is complete
// just as the popup opens. Change the three together.
constexpr double kBlurSpan = 0.22;
constexpr double kPopupOffset = 45;
constexpr double kPopupGap = 2;
constexpr double kPopupEdge = 6;

} // namespace

// ---- touch tracking and pressure ----

int DVPadsViewController::velocityForPressure(float pressure)
{
    // The cast truncates, so 0.5 gives 63 and 1.0 gives 127. The lower bound of 1 matters because
    // a MIDI note-on with velocity 0 counts as a note-off.
    const int v = static_cast<int>(pressure * 127.0f);
    return std::clamp(v, 1, 127);
}

float DVPadsViewController::pressureOf(const ui::Touch& touch) const
{
    // A screen that reports no maximum force yields 0 instead of a division by zero.
    const double max = touch.maximumPossibleForce();
    return max > 0 ? static_cast<float>(touch.force() / max) : 0.0f;
}

bool DVPadsViewController::isShortcutVisible() const
{
    // The loaded test stands before view() so that asking about visibility does not reach for a
    // view that has not been loaded.
    return shortcutViewController_ != nullptr && shortcutViewController_->isViewLoaded() &&
           !shortcutViewController_->view().isHidden();
}

bool DVPadsViewController::padHitBy(const ui::Touch& touch, int pad) const
{
    const DVPadButton& button = *padButtons_[slot(pad)];
    // A frame is expressed in its superview's coordinates, so the touch is read in that same
    // space.
    return button.frame().contains(touch.locationIn(button.superview()));
}

void DVPadsViewController::sendPad(int pad, ui::ControlEvents events)
{
    padButtons_[slot(pad)]->sendActions(events);
}

// Each call puts its view above the ones before, so the order here is the stacking order from
// bottom to top. The held pad and its selection come last to stay clear of the blur.
void DVPadsViewController::bringShortcutLayersToFront(int pad)
{
    ui::View& page = view();
    page.bringSubviewToFront(*effectContainerView_);
    if (blurOverlay_ != nullptr) page.bringSubviewToFront(*blurOverlay_);
    page.bringSubviewToFront(shortcutViewController_->view());
    page.bringSubviewToFront(*padButtons_[slot(pad)]);
    page.bringSubviewToFront(*padSelection_);
}

// The pad number is read before the erase destroys the record, and the event goes out last, when
// record and flag already say released. The erase shifts later records and invalidates iterators,
// so a caller must not go on using its old index or iterator.
void DVPadsViewController::releasePadTouch(std::size_t record)
{
    const int pad = padTouches_[record].padIndex;
    padTouches_.erase(padTouches_.begin() + static_cast<std::ptrdiff_t>(record));
    padTouchBegan_[slot(pad)] = false;
    sendPad(pad, ui::kTouchUpInside);
}

void DVPadsViewController::touchesBegan(const ui::TouchSet& /*touches*/, const ui::Event& event)
{
    if (g_sessionMgr == nullptr) return;
    if (isShortcutVisible()) {
        // New fingers press nothing while the popup is open; the first one on an empty page closes it.
        if (padTouches_.empty()) showShortcutView(false, 0);
        return;
    }
    // The first finger of a new gesture starts with the shortcut allowed again.
    if (padTouches_.empty()) m_exitedShortcut = false;
    SessionMgr& session = *g_sessionMgr;
    const bool pressure = session.Has3DTouch();
    const bool repeat = session.GetArpEnabled();
    for (const auto& touch : event.allTouches()) {
        // allTouches also lists fingers that are already down; only new ones may press.
        if (touch->phase() != ui::TouchPhase::Began) continue;
        for (int pad = 0; pad < kPadCount; ++pad) {
            if (!padHitBy(*touch, pad)) continue;
            // A second finger on a held pad presses nothing.
            if (padTouchBegan_[slot(pad)]) break;
            padTouchBegan_[slot(pad)] = true;
            PadTouch record;
            record.padIndex = pad;
            record.startTime = touch->timestamp();
            record.lastTouchPos = touch->locationIn(&view());
            const MidiChannel* c = padChannel(pad);
            // Starts from the channel's own velocity, or 63 without a channel; velocity mode
            // replaces it with the force below, before the press is sent.
            padVelocity_[slot(pad)] = c != nullptr ? c->getVelocity() : 63;
            DVPadButton& button = *padButtons_[slot(pad)];
            const int k = channelNumber(pad);
            if (pressure && repeat) {
                const float p = pressureOf(*touch);
                record.lastPressure = p;
                if (session.GetPressureMode() == DVPressureModeVelocity) {
                    markStep(dvfeature::kVelocityByPressure, dvfeature::kPressurePressed);
                    padVelocity_[slot(pad)] = velocityForPressure(p);
                    button.setGlowOpacity(p);
                } else if (session.GetPressureMode() == DVPressureModeRepeatRate) {
                    markStep(dvfeature::kNoteRepeatByPressure, dvfeature::kPressurePressed);
                    DVNoteRepeatWidgetHelper::showWidget(k, {button.frame().midX(), button.frame().minY()});
                    DVNoteRepeatWidgetHelper::updateNoteRepeat(k, p);
                }
            }
            padTouches_.push_back(record);
            if (pressure && !repeat) {
                // Two fingers down: no shortcut for any of them until all have lifted.
                if (padTouches_.size() >= 2)
                    for (PadTouch& held : padTouches_) held.startTime = 0;
                // An open popup has returned above, so a visible container here is the blur that
                // precedes one.
                if (effectContainerView_->alpha() > 0.001) dismissShortcutView();
            }
            sendPad(pad, ui::kTouchDown);
            // One finger presses one pad at most.
            break;
        }
    }
}

void DVPadsViewController::touchesMoved(const ui::TouchSet& /*touches*/, const ui::Event& event)
{
    if (g_sessionMgr == nullptr) return;
    SessionMgr& session = *g_sessionMgr;
    const DVPatternEditState& modes = DVPatternEditState::shared();
    for (const auto& touch : event.allTouches()) {
        const ui::Point was = touch->previousLocationIn(&view());
        // The record holds where the finger was last seen, which should be near the touch's
        // previous location. With a record at (100, 200), a previous location of (112, 190)
        // matches, while (131, 200) is 31 points off and does not. The first record within range
        // wins.
        const auto found = std::find_if(padTouches_.begin(), padTouches_.end(), [was](const PadTouch& r) {
            return std::fabs(r.lastTouchPos.x - was.x) < kMatchDistance &&
                   std::fabs(r.lastTouchPos.y - was.y) < kMatchDistance;
        });
        if (found != padTouches_.end()) {
            found->lastTouchPos = touch->locationIn(&view());
            if (session.Has3DTouch()) {
                const float p = pressureOf(*touch);
                // Stored in every mode, so that change3DTouchMode can start the repeat widget from
                // the current force.
                found->lastPressure = p;
                const int pad = found->padIndex;
                const int k = channelNumber(pad);
                if (session.GetArpEnabled()) {
                    if (session.GetPressureMode() == DVPressureModeVelocity) {
                        const MidiChannel* c = padChannel(pad);
                        session.GetSequencer()->changeBeatNoteRepeatVelocity(
                            k, c != nullptr ? c->getNote() : -1, velocityForPressure(p));
                        padButtons_[slot(pad)]->setGlowOpacity(p);
                        if (p >= 0.3f)
                            markStep(dvfeature::kVelocityByPressure, dvfeature::kPressurePressedHard);
                    } else if (session.GetPressureMode() == DVPressureModeRepeatRate) {
                        DVNoteRepeatWidgetHelper::updateNoteRepeat(k, p);
                        if (p >= 0.43f)
                            markStep(dvfeature::kNoteRepeatByPressure, dvfeature::kPressurePressedHard);
                    }
                } else if (!modes.eraseMode() && !modes.muteMode() && !modes.stepMode() &&
                           !session.IsRecording() && found->startTime > 0 &&
                           touch->timestamp() - found->startTime > kShortcutDelay) {
                    if (!isShortcutVisible()) {
                        if (m_exitedShortcut) {
                            // After a refused popup the force must fall below 0.75 before another
                            // try; without this, each further move of a hard press would call
                            // showShortcutView again.
                            if (p < kBlurStart) m_exitedShortcut = false;
                        } else if (p > kShortcutOpen) {
                            showShortcutView(true, pad);
                        } else {
                            // Restacks only while the container is still practically transparent,
                            // not on each move of a visible blur.
                            if (effectContainerView_->alpha() < 0.01) bringShortcutLayersToFront(pad);
                            double container = 0;
                            double overlay = 0;
                            if (p > kBlurStart) {
                                // t runs from 0 to 1 across the span. A force of 0.86 gives t =
                                // 0.5, so the container is at 0.25 and the overlay at 0.875: the
                                // overlay comes in early, the container late. At or below 0.75
                                // both go to 0, so easing off clears the blur.
                                const double t =
                                    (static_cast<double>(p) - static_cast<double>(kBlurStart)) / kBlurSpan;
                                container = t * t;
                                overlay = 1 - (1 - t) * (1 - t) * (1 - t);
                            }
                            effectContainerView_->setAlpha(container);
                            if (blurOverlay_ != nullptr) blurOverlay_->setAlpha(overlay);
                        }
                    } else {
                        // The popup took over: the finger lets its pad go and slides over the items.
                        releasePadTouch(static_cast<std::size_t>(found - padTouches_.begin()));
                    }
                }
            }
        }
        // Tested again because the popup may have opened just above. It takes positions in its own
        // coordinates.
        if (isShortcutVisible())
            shortcutViewController_->showTouchAtPos(touch->locationIn(&shortcutViewController_->view()));
    }
}

void DVPadsViewController::touchesEnded(const ui::TouchSet& /*touches*/, const ui::Event& event)
{
    for (const auto& touch : event.allTouches()) {
        // Fingers go to the popup here and skip the matching; the single-finger sweep below
        // releases pads still on record.
        if (isShortcutVisible()) {
            shortcutViewController_->touchEndAtPos(touch->locationIn(&shortcutViewController_->view()));
            continue;
        }
        if (touch->phase() != ui::TouchPhase::Ended) continue;
        const ui::Point was = touch->previousLocationIn(&view());
        // The record count serves as the value for no match. The closest record wins, not the
        // first in range, so two fingers side by side do not release each other's pads: squared
        // distances of 25 and 1600 pick the first.
        std::size_t nearest = padTouches_.size();
        double best = kLiftMatchDistanceSquared;
        for (std::size_t i = 0; i < padTouches_.size(); ++i) {
            const double dx = padTouches_[i].lastTouchPos.x - was.x;
            const double dy = padTouches_[i].lastTouchPos.y - was.y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // Released after the search, since erasing inside the loop would shift the indices.
        if (nearest < padTouches_.size()) releasePadTouch(nearest);
    }
    // The last finger lifting releases every pad the matching missed.
    if (event.allTouches().size() == 1) {
        std::vector<PadTouch> left;
        // Emptying padTouches_ before any event goes out means the handlers find no finger held,
        // and nothing they do to the list can disturb this loop.
        left.swap(padTouches_);
        for (const PadTouch& record : left) {
            padTouchBegan_[slot(record.padIndex)] = false;
            sendPad(record.padIndex, ui::kTouchUpInside);
        }
    }
}

// Looks only at the touches handed in and matches them by the same 30-point box as touchesMoved.
void DVPadsViewController::touchesCancelled(const ui::TouchSet& touches, const ui::Event& /*event*/)
{
    for (const ui::Touch* touch : touches) {
        if (touch->phase() != ui::TouchPhase::Cancelled) continue;
        const ui::Point was = touch->previousLocationIn(&view());
        for (std::size_t i = 0; i < padTouches_.size(); ++i) {
            if (std::fabs(padTouches_[i].lastTouchPos.x - was.x) < kMatchDistance &&
                std::fabs(padTouches_[i].lastTouchPos.y - was.y) < kMatchDistance) {
                releasePadTouch(i);
                // The erase has shifted the indices, and one touch gives up only one record.
                break;
            }
        }
    }
}

// Opens or closes the popup for a pad. An empty pad turns a request to open into a close, so the
// rest runs with show false and also fades out any blur already built up.
void DVPadsViewController::showShortcutView(bool show, int pad)
{
    if (pad < 0 || pad >= kPadCount || !isViewLoaded()) return;
    GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex()));
    const MidiChannel* c = group != nullptr ? group->getMidiChannel(pad) : nullptr;
    if (c == nullptr || c->getLoadState() != MidiChannel::kLoaded) {
        // No popup for an empty pad; the gesture stays off until the force eases.
        m_exitedShortcut = true;
        show = false;
    }
    shortcutViewController_->setChannel(channelNumber(pad));
    if (show) bringShortcutLayersToFront(pad);
    ui::View& popup = shortcutViewController_->view();
    // Set at once rather than at the end of the animation, so isShortcutVisible gives the new
    // answer as soon as this returns.
    popup.setHidden(!show);

    const ui::Rect padFrame = padButtons_[slot(pad)]->frame();
    const double width = DVPadsShortcutViewController::kWidth;
    const double height = DVPadsShortcutViewController::kHeight;
    const bool upper = pad >= 8;
    // Pads 8 to 15 get the popup below them, the others above. An upper pad spanning y 100 to 180
    // puts its top edge at 182, and the slide starts at 137, 45 points nearer the pad.
    double y = upper ? padFrame.maxY() + kPopupGap : padFrame.minY() - height - kPopupGap;
    double x = 0;
    // The outer columns line the popup up with the pad's outer edge plus 6 points, so it extends
    // inwards: in column 3 a right pad edge at 360 gives a right popup edge at 366. The middle
    // columns centre it.
    switch (pad % 4) {
    case 3:
        x = padFrame.maxX() - width + kPopupEdge;
        break;
    case 0:
        x = padFrame.minX() - kPopupEdge;
        break;
    default:
        x = padFrame.midX() - width / 2;
        break;
    }
    x = static_cast<double>(static_cast<float>(x));
    y = static_cast<double>(static_cast<float>(y));
    if (show) popup.setFrame({x, upper ? y - kPopupOffset : y + kPopupOffset, width, height});

    ui::AnimationOptions slide;
    slide.duration = show ? 0.1 : 0.25;
    slide.curve = ui::Curve::EaseOut;
    // Captures the locals by reference, so ui::animate has to run this before the function
    // returns.
    ui::animate(slide, [&] {
        if (show) popup.setFrame({x, y, width, height});
        popup.setAlpha(show ? 1 : 0);
        effectContainerView_->setAlpha(show ? 1 : 0);
    });
    if (blurOverlay_ != nullptr) {
        ui::AnimationOptions fade;
        fade.duration = show ? 0.1 : 0.15;
        // On closing, the overlay waits 0.15 seconds and then fades for 0.15, ending at 0.3, just
        // after the container's 0.25.
        fade.delay = show ? 0 : 0.15;
        fade.curve = ui::Curve::EaseIn;
        ui::animate(fade, [&] { blurOverlay_->setAlpha(show ? 1 : 0); });
    }
    if (show) {
        markStep(dvfeature::kPadShortcuts, dvfeature::kFirstStep);
        selectPad(pad);
    }
}

// Applies the session's pressure mode to pads already held, so a finger need not lift and press
// again.
void DVPadsViewController::change3DTouchMode()
{
    if (g_sessionMgr == nullptr) return;
    const DVPressureMode mode = g_sessionMgr->GetPressureMode();
    for (const PadTouch& record : padTouches_) {
        const int k = channelNumber(record.padIndex);
        if (mode == DVPressureModeRepeatRate) {
            const DVPadButton& button = *padButtons_[slot(record.padIndex)];
            const MidiChannel* c = padChannel(record.padIndex);
            const int velocity = c != nullptr ? c->getVelocity() : 63;
            DVNoteRepeatWidgetHelper::showWidget(k, {button.frame().midX(), button.frame().minY()});
            // Puts back the channel's own velocity, since force now sets the rate and a value left
            // from velocity mode would otherwise stay.
            g_sessionMgr->GetSequencer()->changeBeatNoteRepeatVelocity(k, c != nullptr ? c->getNote() : -1,
                                                                       velocity);
            padButtons_[slot(record.padIndex)]->setGlowOpacity(static_cast<float>(velocity));
            // Starts from the last recorded force, so the rate is right before the finger moves
            // again.
            DVNoteRepeatWidgetHelper::updateNoteRepeat(k, record.lastPressure);
        } else {
            DVNoteRepeatWidgetHelper::hideWidget(k);
        }
    }
}
