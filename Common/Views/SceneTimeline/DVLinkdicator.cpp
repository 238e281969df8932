/*
 * Cross-fades two stacked subviews, a plain coloured block and a phase meter, as a three-value
 * state changes. start reads the session's two Link flags and then observes their notifications;
 * both paths reduce the flags to one state and pass it to transitionToState, which picks the
 * animation from the old and new states. The pulse is a separate loop in animateNoPeers that
 * restarts from its own completion. Completions run later, so they hold the view weakly and look
 * at the state again.
 */
#include "Common/Views/SceneTimeline/DVLinkdicator.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/DVColorConsts.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

#include <functional>
#include <memory>

namespace {

constexpr double kFade = 0.2;
constexpr double kFadeIn = 1.0;
constexpr double kPulseHalfCycle = 1.0;
constexpr double kBlinkerHigh = 0.8;
constexpr double kBlinkerLow = 0.2;

// beginFromCurrentState lets a fade that interrupts another continue from the alpha on screen
// instead of jumping to the earlier target.
ui::AnimationOptions fade(double duration)
{
    ui::AnimationOptions o;
    o.duration = duration;
    o.beginFromCurrentState = true;
    return o;
}

// Reads as off while there is no session manager, so start then settles on kOff.
bool linkEnabled()
{
    return g_sessionMgr && g_sessionMgr->IsLinkEnabled();
}

bool linkConnected()
{
    return g_sessionMgr && g_sessionMgr->IsLinkConnected();
}

} // namespace

DVLinkdicator::DVLinkdicator(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    m_phaseMeter = ui::make<DVPhaseMeter>(bounds());
    // Both looks start at alpha 0 to match the initial kOff, so start changes nothing when Link is
    // off.
    m_phaseMeter->setAlpha(0);
    addSubview(m_phaseMeter);
    m_offlineBlinker = ui::make<ui::View>(bounds());
    m_offlineBlinker->setBackgroundColor(DVColorConsts::abletonLinkColor());
    m_offlineBlinker->setAlpha(0);
    addSubview(m_offlineBlinker);
}

DVLinkdicator::~DVLinkdicator()
{
    // The observers capture a raw this and must be gone before the members are.
    removeNotifications();
    // The completions these removals run find the indicator gone (they hold it weakly) and do nothing.
    m_offlineBlinker->removeAllAnimations();
    m_phaseMeter->stop();
    m_phaseMeter->removeAllAnimations();
}

void DVLinkdicator::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_phaseMeter->setFrame(bounds());
    m_offlineBlinker->setFrame(bounds());
}

void DVLinkdicator::start()
{
    transitionToStateForEnabled(linkEnabled(), linkConnected());
    removeNotifications(); // a second start keeps one registration
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(
        sessionnote::kAbletonLinkEnabledChanged,
        [this](const foundation::Notification& n) { onLinkEnabledChanged(n); }, this);
    center.addObserver(
        sessionnote::kAbletonLinkConnectedChanged,
        [this](const foundation::Notification& n) { onLinkConnectedChanged(n); }, this);
}

void DVLinkdicator::stop()
{
    removeNotifications();
    transitionToState(kOff);
}

void DVLinkdicator::removeNotifications()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVLinkdicator::onLinkEnabledChanged(const foundation::Notification& note)
{
    // The changed flag comes from the note and the other one from the session; a note without a
    // "state" bool counts as false.
    transitionToStateForEnabled(note.userInfo.getBool("state").value_or(false), linkConnected());
}

void DVLinkdicator::onLinkConnectedChanged(const foundation::Notification& note)
{
    transitionToStateForEnabled(linkEnabled(), note.userInfo.getBool("state").value_or(false));
}

void DVLinkdicator::transitionToStateForEnabled(bool enabled, bool connected)
{
    // Enabled is tested first: with Link off, a connected flag that is still true gives kOff.
    transitionToState(!enabled ? kOff : connected ? kLinked : kNoPeers);
}

void DVLinkdicator::transitionToState(std::int32_t state)
{
    const std::int32_t old = m_state;
    // Stored before any animation starts, so completions compare against the newest state. Each of
    // the six possible changes has its own branch below.
    m_state = state;
    if (old == state) return;

    std::weak_ptr<ui::View> weak = weak_from_this();
    // Runs `then` on the indicator if it is still there.
    auto later = [weak](std::function<void(DVLinkdicator&)> then) {
        return [weak, then](bool) {
            if (auto self = weak.lock()) then(static_cast<DVLinkdicator&>(*self));
        };
    };
    // The meter must keep running while it fades out, so the completion stops it. If the state
    // went from kLinked to kOff and back within the 0.2 s fade, the completion finds kLinked and
    // leaves the meter running.
    auto stopMeterUnlessLinked = [](DVLinkdicator& self) {
        if (self.m_state != kLinked) self.m_phaseMeter->stop();
    };
    ui::View& blinker = *m_offlineBlinker;
    DVPhaseMeter& meter = *m_phaseMeter;

    if (old == kOff && state == kNoPeers) {
        blinker.setAlpha(0);
        // The pulse waits for the fade-in to end; animateNoPeers starts none if the state has
        // moved on by then.
        ui::animate(
            fade(kFadeIn), [&] { blinker.setAlpha(kBlinkerHigh); },
            later([](DVLinkdicator& self) { self.animateNoPeers(); }));
    } else if (old == kOff && state == kLinked) {
        meter.start();
        ui::animate(fade(kFade), [&] { meter.setAlpha(1); });
    } else if (old == kNoPeers && state == kOff) {
        // Removal is what ends the repeating pulse; its completion clears m_pulsing and starts no
        // new one unless the state is kNoPeers again.
        blinker.removeAllAnimations();
        ui::animate(fade(kFade), [&] { blinker.setAlpha(0); });
    } else if (old == kNoPeers && state == kLinked) {
        meter.start();
        blinker.removeAllAnimations();
        ui::animate(fade(kFade), [&] {
            blinker.setAlpha(0);
            meter.setAlpha(1);
        });
    } else if (old == kLinked && state == kOff) {
        ui::animate(
            fade(kFade), [&] { meter.setAlpha(0); }, later(stopMeterUnlessLinked));
    } else if (old == kLinked && state == kNoPeers) {
        ui::animate(
            fade(kFade),
            [&] {
                meter.setAlpha(0);
                blinker.setAlpha(kBlinkerHigh);
            },
            later([stopMeterUnlessLinked](DVLinkdicator& self) {
                self.animateNoPeers();
                stopMeterUnlessLinked(self);
            }));
    }
}

void DVLinkdicator::animateNoPeers()
{
    const bool background = ui::Application::shared().state() == ui::ApplicationState::Background;
    if (m_state != kNoPeers || background) {
        m_offlineBlinker->removeAllAnimations();
        return;
    }
    // One pulse at a time: a second one would replace the first, whose completion would start another.
    if (m_pulsing) return;
    m_pulsing = true;
    // The pulse runs from this value down to 0.2 and back, one second each way.
    m_offlineBlinker->setAlpha(kBlinkerHigh);
    ui::AnimationOptions o;
    o.duration = kPulseHalfCycle;
    o.repeat = true;
    o.autoreverse = true;
    std::weak_ptr<ui::View> weak = weak_from_this();
    // A repeating animation ends only when removed or interrupted; the completion runs on a later loop
    // turn, so restarting from it cannot recurse.
    ui::animate(
        o, [this] { m_offlineBlinker->setAlpha(kBlinkerLow); },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            auto& indicator = static_cast<DVLinkdicator&>(*self);
            // Cleared before the restart, which would otherwise return at the m_pulsing check.
            indicator.m_pulsing = false;
            indicator.animateNoPeers();
        });
}
