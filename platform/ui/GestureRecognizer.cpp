/*
 * Turns touch phases into gesture states and action callbacks. handle() passes each phase to a
 * subclass hook, the hook decides on a state, and setState() asks the delegate, lets the window
 * settle the competition and runs the actions. A recogniser that ended, failed or was cancelled
 * ignores touches until the last one it tracks has lifted; resetIfDone() then returns it to
 * Possible. handle() drops lifted touches only after the hook has run, so a hook still counts the
 * fingers that are lifting.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/UiConstants.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isActive(GestureState s)
{
    return s == GestureState::Began || s == GestureState::Changed;
}

bool isTerminal(GestureState s)
{
    return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}

// A one-shot timer on the main loop that calls back only while the recogniser lives.
template <class R> foundation::TimerId after(R& self, double seconds, void (*fn)(R&))
{
    // The weak reference lets a recogniser die with its timer pending, and the lock keeps it alive
    // while fn runs. The recogniser must be owned by a shared_ptr, or the timer fires without
    // effect.
    std::weak_ptr<GestureRecognizer> weak = self.weak_from_this();
    return foundation::RunLoop::main().performAfterDelay(
        seconds,
        [weak, fn] {
            if (auto r = weak.lock()) fn(static_cast<R&>(*r));
        },
        foundation::TimerMode::Common);
}

} // namespace

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (enabled) return;
    // Cancelling comes before the touches are cleared so that the actions can still read
    // locations. The state is then forced to Possible without waiting for fingers to lift.
    if (isActive(m_state)) setState(GestureState::Cancelled);
    m_touches.clear();
    m_state = GestureState::Possible;
    reset();
}

Point GestureRecognizer::locationInView(const View* view) const
{
    if (m_touches.empty()) return {};
    Point sum;
    for (const Touch* t : m_touches) {
        const Point p = t->locationIn(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / double(m_touches.size()), sum.y / double(m_touches.size())};
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const
{
    return index < m_touches.size() ? m_touches[index]->locationIn(view) : Point{};
}

void GestureRecognizer::addTouch(Touch* touch)
{
    if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end()) m_touches.push_back(touch);
}

void GestureRecognizer::handle(TouchPhase phase, const TouchSet& touches, const Event& event)
{
    if (m_enabled && !isTerminal(m_state)) {
        switch (phase) {
        case TouchPhase::Began:
            touchesBegan(touches, event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            touchesMoved(touches, event);
            break;
        case TouchPhase::Ended:
            touchesEnded(touches, event);
            break;
        case TouchPhase::Cancelled:
            touchesCancelled(touches, event);
            break;
        }
    }
    // Runs even when the hooks were skipped, so a disabled or finished recogniser still lets go of
    // lifted touches.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (Touch* t : touches) std::erase(m_touches, t);
        resetIfDone();
    }
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&)
{
    if (isActive(m_state))
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

// A recogniser under way reports Cancelled to its actions, while one still Possible fails
// silently; a finished one is left alone.
void GestureRecognizer::preventedByOther()
{
    if (isActive(m_state))
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::setState(GestureState state)
{
    // Only the step out of Possible can be vetoed. The window is told before m_state changes and
    // before the actions run; a vetoed recogniser never reaches it.
    if (m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended)) {
        if (delegate && !delegate->shouldBegin(*this)) state = GestureState::Failed;
        if (state != GestureState::Failed && !m_touches.empty())
            if (Window* w = m_touches.front()->window()) w->gestureRecognized(*this);
    }
    m_state = state;
    if (state != GestureState::Possible && state != GestureState::Failed) {
        // An action may drop the last outside reference to this recogniser or add further actions;
        // the extra reference and the copied list keep the loop valid.
        auto keep = shared_from_this();
        const auto actions = m_actions;
        for (const auto& a : actions) a(*this);
    }
    resetIfDone();
}

void GestureRecognizer::resetIfDone()
{
    if (!m_touches.empty() || !isTerminal(m_state)) return;
    m_state = GestureState::Possible;
    reset();
}

// Tap

void TapGestureRecognizer::cancelTimer()
{
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void TapGestureRecognizer::reset()
{
    cancelTimer();
    m_taps = 0;
}

void TapGestureRecognizer::touchesBegan(const TouchSet& set, const Event&)
{
    // A new finger within the interval stops the pending failure. m_start stays at the first tap,
    // so a second tap too far from it fails.
    cancelTimer();
    const Point p = set.front()->locationIn(nullptr);
    if (touches().size() > 1 || (m_taps > 0 && distance(p, m_start) > kDoubleTapMaximumDistance)) {
        setState(GestureState::Failed);
        return;
    }
    if (m_taps == 0) m_start = p;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& set, const Event&)
{
    if (distance(set.front()->locationIn(nullptr), m_start) > kTapMaximumMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    if (++m_taps >= numberOfTapsRequired) {
        setState(GestureState::Ended);
        return;
    }
    // With two taps required, the first lift makes m_taps 1 and starts this timer. The state stays
    // Possible, so m_taps survives the gap; when time runs out, Failed with no touches left resets
    // the count at once.
    m_timer = after<TapGestureRecognizer>(*this, kDoubleTapInterval, [](TapGestureRecognizer& r) {
        r.m_timer = foundation::kInvalidTimerId;
        if (r.state() == GestureState::Possible) r.setState(GestureState::Failed);
    });
}

// Long press

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer()
{
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void LongPressGestureRecognizer::reset()
{
    cancelTimer();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& set, const Event&)
{
    // A second finger ends the press: one already begun is cancelled, a waiting one fails.
    if (touches().size() > 1) {
        cancelTimer();
        setState(isActive(state()) ? GestureState::Cancelled : GestureState::Failed);
        return;
    }
    m_start = set.front()->locationIn(nullptr);
    m_timer =
        after<LongPressGestureRecognizer>(*this, minimumPressDuration, [](LongPressGestureRecognizer& r) {
            r.m_timer = foundation::kInvalidTimerId;
            if (r.state() == GestureState::Possible && !r.touches().empty()) r.setState(GestureState::Began);
        });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& set, const Event&)
{
    // Once begun, the press follows the finger at any distance; allowableMovement only limits the
    // wait.
    if (isActive(state())) {
        setState(GestureState::Changed);
    } else if (distance(set.front()->locationIn(nullptr), m_start) > allowableMovement) {
        cancelTimer();
        setState(GestureState::Failed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    cancelTimer();
    setState(isActive(state()) ? GestureState::Ended : GestureState::Failed);
}

// Pan

Point PanGestureRecognizer::translationInView(const View* view) const
{
    // After the last lift there is no centroid to read, so the last known point is used.
    const Point now = touches().empty() ? m_last : locationInView(nullptr);
    if (!view) return {now.x - m_origin.x, now.y - m_origin.y};
    // Converting both ends and subtracting removes the view's position and leaves only its effect
    // on the vector.
    const Point a = view->convertFrom(m_origin, nullptr);
    const Point b = view->convertFrom(now, nullptr);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    const Point now = touches().empty() ? m_last : locationInView(nullptr);
    Point t = translation;
    if (view) {
        const Point o = view->convert(Point{0, 0}, nullptr);
        const Point p = view->convert(translation, nullptr);
        t = {p.x - o.x, p.y - o.y};
    }
    // The origin is placed so that translationInView() returns the given value now: at x 100, a
    // translation of 20 puts it at 80.
    m_origin = {now.x - t.x, now.y - t.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const
{
    if (!view) return m_velocity;
    const Point o = view->convertFrom(Point{0, 0}, nullptr);
    const Point p = view->convertFrom(m_velocity, nullptr);
    return {p.x - o.x, p.y - o.y};
}

void PanGestureRecognizer::reset()
{
    m_velocity = {};
}

void PanGestureRecognizer::touchesBegan(const TouchSet& set, const Event& event)
{
    // Equal sizes mean that no finger was down before, so the gesture starts here. A finger
    // joining later only moves m_last to the new centroid, which keeps that jump out of the
    // velocity.
    if (touches().size() == set.size()) {
        m_origin = locationInView(nullptr);
        m_velocity = {};
    }
    m_last = locationInView(nullptr);
    m_lastTime = event.timestamp();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event)
{
    const Point p = locationInView(nullptr);
    const double dt = event.timestamp() - m_lastTime;
    // An event with an unchanged timestamp keeps the previous velocity and avoids a division by
    // zero. Moving 8 points in 0.02 seconds gives 400 points per second.
    if (dt > 0) {
        m_velocity = {(p.x - m_last.x) / dt, (p.y - m_last.y) / dt};
        m_last = p;
        m_lastTime = event.timestamp();
    }
    m_last = p;
    if (state() == GestureState::Possible) {
        // The origin is not moved on Began, so the first translation already includes the slop.
        if (distance(p, m_origin) > kPanSlop) setState(GestureState::Began);
    } else if (isActive(state())) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& set, const Event&)
{
    if (touches().size() > set.size()) return; // fingers remain
    m_last = locationInView(nullptr);
    setState(isActive(state()) ? GestureState::Ended : GestureState::Failed);
}

// Pinch

double PinchGestureRecognizer::distance() const
{
    if (touches().size() < 2) return 0;
    return ui::distance(touches()[0]->locationIn(nullptr), touches()[1]->locationIn(nullptr));
}

void PinchGestureRecognizer::reset()
{
    scale = 1;
    m_startDistance = 0;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    // Measured only when the count reaches two; a third finger leaves the start distance as it
    // was.
    if (touches().size() == 2) m_startDistance = distance();
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    if (touches().size() < 2 || m_startDistance <= 0) return;
    const double d = distance();
    if (state() == GestureState::Possible) {
        if (std::abs(d - m_startDistance) <= kPinchSlop) return;
        // Set before setState() so that the actions read the new value. Going from 100 to 150
        // points gives 1.5.
        scale = d / m_startDistance;
        setState(GestureState::Began);
        return;
    }
    scale = d / m_startDistance;
    setState(GestureState::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    // One lifted finger is enough to end the pinch, even if the other stays down.
    if (isActive(state()))
        setState(GestureState::Ended);
    else
        setState(GestureState::Failed);
}

} // namespace ui
