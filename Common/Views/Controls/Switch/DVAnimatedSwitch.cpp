/*
 * Draws a switch whose ring and dot are placed by two movers running from 0 (off) to 1 (on).
 * layoutSubviews is also the animation step: it advances the movers by the time since the last
 * layout, places the views and asks for another layout while they glide. Touches set the movers
 * directly, and finishTouch decides between a flip and settling on the nearer side. State changes
 * go through setOn, which notifies listeners and starts the movement.
 */
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"

#include "Common/Views/Artwork/DVDrawing.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ui;

namespace {

double now()
{
    return foundation::RunLoop::main().now();
}

} // namespace

// With the largest possible acceleration the movers reach top speed at the first step that takes
// any time, and snap to the end as soon as they pass it.
DVAnimatedSwitch::DVAnimatedSwitch(Rect frame)
    : Control(frame), m_switchCircleMover(std::numeric_limits<double>::max(), kMaxSpeed),
      m_switchDotMover(std::numeric_limits<double>::max(), kMaxSpeed)
{
    initUI();
}

void DVAnimatedSwitch::initUI()
{
    Control::setEnabled(true);
    m_switchBackground = make<ImageView>(bounds());
    m_switchSliderCircle = make<ImageView>(Image::named("SwitchSliderCircle"));
    m_switchSliderCenter = make<ImageView>(Image::named("SwitchSliderDot"));
    for (const auto& view : {m_switchBackground, m_switchSliderCircle, m_switchSliderCenter}) {
        view->setUserInteractionEnabled(false);
        addSubview(view);
    }
    m_lastUpdatedDate = now();
    setNeedsLayout();
}

double DVAnimatedSwitch::padding() const
{
    return (m_switchBackground->frame().height() - m_switchSliderCircle->frame().height()) / 2;
}

// Keeps the dot concentric with the ring. With a 50 by 30 background, a 26-point ring and a
// 10-point dot, padding is 2, this is 10 and travel is 20.
double DVAnimatedSwitch::dotPadding() const
{
    return padding() + (m_switchSliderCircle->frame().width() - m_switchSliderCenter->frame().width()) / 2;
}

double DVAnimatedSwitch::travel() const
{
    return m_switchBackground->frame().width() - m_switchSliderCircle->frame().width() - 2 * padding();
}

// The disabled look comes first and is the same for on and off; the tint type matters for the on
// look alone.
void DVAnimatedSwitch::setOnLook(bool on)
{
    if (!isEnabled()) {
        m_switchSliderCircle->setImage(Image::named("SwitchSliderCircleDisabled"));
        m_switchSliderCenter->setImage(Image::named("SwitchSliderDotDisabled"));
        return;
    }
    if (!on) {
        m_switchSliderCircle->setImage(Image::named("SwitchSliderCircle"));
        m_switchSliderCenter->setImage(Image::named("SwitchSliderDot"));
    } else if (m_tintType == 1) {
        m_switchSliderCircle->setImage(DVDrawing::imageOfSwitchSliderCircleDownGroup());
        m_switchSliderCenter->setImage(DVDrawing::imageOfSwitchSliderDotDownGroup());
    } else if (m_tintType == 2) {
        m_switchSliderCircle->setImage(DVDrawing::imageOfSwitchSliderCircleDownPad());
        m_switchSliderCenter->setImage(DVDrawing::imageOfSwitchSliderDotDownPad());
    } else {
        m_switchSliderCircle->setImage(DVDrawing::imageOfSwitchSliderCircleDownDefault());
        m_switchSliderCenter->setImage(DVDrawing::imageOfSwitchSliderDotDownDefault());
    }
}

void DVAnimatedSwitch::layoutSubviews()
{
    // Set before anything else, because padding and travel are measured from the background's
    // frame.
    m_switchBackground->setFrame({0, 0, bounds().width(), bounds().height()});
    const double t = now();
    const double dt = t - m_lastUpdatedDate;
    const double r = m_switchCircleMover.getUpdatedPositionForTime(dt);
    const double s = m_switchDotMover.getUpdatedPositionForTime(dt);
    // The look follows the ring's position and not m_on, so the artwork changes halfway through a
    // glide or drag.
    setOnLook(r > 0.5);
    const double p = padding();
    const double q = dotPadding();
    const double l = travel();
    Rect ring = m_switchSliderCircle->frame();
    ring.origin = {p + l * r, p};
    m_switchSliderCircle->setFrame(ring);
    Rect dot = m_switchSliderCenter->frame();
    dot.origin = {q + l * s, q};
    m_switchSliderCenter->setFrame(dot);
    if (isGliding()) {
        // The next step is queued on the run loop with a weak reference, so a pending step does
        // not keep a removed switch alive.
        std::weak_ptr<View> weak = weak_from_this();
        foundation::RunLoop::main().performAfterDelay(0, [weak] {
            if (auto self = weak.lock()) self->setNeedsLayout();
        });
    }
    m_switchBackground->setImage(Image::named(isEnabled() ? "SwitchBackground" : "SwitchBackgroundDisabled"));
    m_lastUpdatedDate = t;
}

// The new state is stored before the action goes out, so listeners read the new value. Calls from
// code notify them just as touches do.
void DVAnimatedSwitch::setOn(bool on, bool animated)
{
    if (on == m_on) return;
    m_on = on;
    sendActions(kValueChanged);
    moveToStateOn(on, animated);
}

void DVAnimatedSwitch::moveToStateOn(bool on, bool animated)
{
    const double target = on ? 1 : 0;
    for (DVAcceleratedMover* mover : {&m_switchCircleMover, &m_switchDotMover}) {
        if (animated)
            mover->moveTo(target);
        else
            mover->setCurrentPosition(target);
    }
    // Restarts the clock; otherwise the idle time since the last layout would count as movement
    // and the glide would begin with a jump.
    m_lastUpdatedDate = now();
    setNeedsLayout();
}

void DVAnimatedSwitch::setEnabled(bool enabled)
{
    if (enabled == isEnabled()) return;
    Control::setEnabled(enabled);
    setNeedsLayout();
}

void DVAnimatedSwitch::updateColors()
{
    if (isEnabled() && m_on) setOnLook(true);
}

// The control sends touch down and touch drag inside around these.
bool DVAnimatedSwitch::beginTracking(const Touch&, const Event&)
{
    if (!isEnabled()) return false;
    m_touchStartPosition = m_switchCircleMover.getCurrentPosition();
    m_willFlip = true;
    return true;
}

bool DVAnimatedSwitch::continueTracking(const Touch& touch, const Event&)
{
    if (!isEnabled()) return false;
    const double l = travel();
    const double x = touch.locationIn(this).x;
    // Puts the dot's left edge at the finger: with the sizes above, x = 20 gives (20 - 10) / 20 =
    // 0.5. Without any travel the start position stays.
    const double position = l > 0 ? std::clamp((x - dotPadding()) / l, 0.0, 1.0) : m_touchStartPosition;
    m_switchCircleMover.setCurrentPosition(position);
    m_switchDotMover.setCurrentPosition(position);
    // Once the knob has been dragged over a quarter of its travel, the touch no longer counts as a
    // tap, even if the finger returns.
    if (std::abs(position - m_touchStartPosition) > 0.25) m_willFlip = false;
    setNeedsLayout();
    return true;
}

void DVAnimatedSwitch::finishTouch()
{
    if (m_willFlip) {
        setOn(!m_on, true);
        return;
    }
    if (m_switchCircleMover.getCurrentPosition() > 0.5) {
        // setOn returns at once when the state is unchanged, so the knob has to be sent back to
        // its end here. Released at 0.7 while on, it glides to 1 and no action is sent.
        if (m_on) moveToStateOn(true, true);
        setOn(true, true);
    } else {
        if (!m_on) moveToStateOn(false, false);
        setOn(false, true);
    }
}

void DVAnimatedSwitch::endTracking(const Touch*, const Event*)
{
    if (isEnabled()) finishTouch();
}

// A cancelled touch settles like a finished one, so it can also change the state.
void DVAnimatedSwitch::cancelTracking(const Event*)
{
    if (isEnabled()) finishTouch();
}
