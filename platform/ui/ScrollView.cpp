/*
 * Scrolls by moving the bounds origin: drags, coasting and programmatic changes all end in
 * setBounds, which updates the indicators and then tells the delegate. The pan drives onPan, which
 * follows the finger and on release picks a resting point. startMotion then lets a display link
 * call step until stopMotion ends the run. The dragging and decelerating flags decide whether
 * indicators are shown and when the run loop's tracking mode is released.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The drag: a pan whose touch-down also stops a coasting scroll (a finger catches the content).
class ScrollView::Pan : public PanGestureRecognizer
{
public:
    explicit Pan(ScrollView* owner) : m_owner(owner) {}

protected:
    void touchesBegan(const TouchSet& set, const Event& event) override
    {
        // Caught at touch-down, before the pan is recognised, so a resting finger is enough to
        // stop the content; the delegate hears that deceleration ended.
        if (m_owner->m_decelerating) m_owner->stopMotion(true);
        PanGestureRecognizer::touchesBegan(set, event);
    }

private:
    ScrollView* m_owner;
};

ScrollView::ScrollView(Rect frame) : View(frame), m_pan(std::make_shared<Pan>(this))
{
    setClipsToBounds(true);
    m_pan->addAction([this](GestureRecognizer&) { onPan(); });
    addGestureRecognizer(m_pan);
}

// Releases the tracking hold, or the main run loop would stay in tracking mode after the view is
// gone.
ScrollView::~ScrollView()
{
    if (m_link) m_link->invalidate();
    cancelIndicatorFade();
    holdTracking(false);
}

PanGestureRecognizer& ScrollView::panGestureRecognizer()
{
    return *m_pan;
}

// The base class runs first so that the delegate reads the new offset. A change of size alone
// reports no scroll.
void ScrollView::setBounds(Rect b)
{
    const Point old = bounds().origin;
    View::setBounds(b);
    if (b.origin != old) {
        if (m_dragging || m_decelerating)
            showIndicators();
        else
            placeIndicators();
    }
    if (b.origin != old && delegate) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset)
{
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    stopMotion(false);
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    AnimationOptions o;
    o.duration = kScrollAnimationDuration;
    o.allowUserInteraction = true;
    std::weak_ptr<View> weak = weak_from_this();
    animate(
        o, [&] { setContentOffset(offset); },
        [weak, this](bool) {
            if (weak.lock() && delegate) delegate->scrollViewDidEndScrollingAnimation(*this);
        });
}

void ScrollView::setScrollEnabled(bool on)
{
    m_scrollEnabled = on;
    m_pan->setEnabled(on);
}

Point ScrollView::minimumOffset() const
{
    return {-m_inset.left, -m_inset.top};
}

// Never below the minimum: content 300 high in a 500 high view without insets gives -200, raised
// to 0. This also keeps the ranges passed to std::clamp valid.
Point ScrollView::maximumOffset() const
{
    const Point lo = minimumOffset();
    return {std::max(lo.x, m_contentSize.width + m_inset.right - bounds().width()),
            std::max(lo.y, m_contentSize.height + m_inset.bottom - bounds().height())};
}

Point ScrollView::clampOffset(Point p) const
{
    const Point lo = minimumOffset(), hi = maximumOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// The flag pairs each beginTracking with one endTracking, however often callers repeat a request.
void ScrollView::holdTracking(bool on)
{
    if (on == m_trackingHeld) return;
    m_trackingHeld = on;
    if (on)
        foundation::RunLoop::main().beginTracking();
    else
        foundation::RunLoop::main().endTracking();
}

void ScrollView::onPan()
{
    const Point lo = minimumOffset(), hi = maximumOffset();
    const bool canX = hi.x > lo.x || alwaysBounceHorizontal;
    const bool canY = hi.y > lo.y || alwaysBounceVertical;
    switch (m_pan->state()) {
    case GestureState::Began:
        stopMotion(false);
        m_dragging = true;
        holdTracking(true);
        // Offsets are computed from this start and the pan's whole translation, so rubber banding
        // is not compounded from one move to the next.
        m_dragStart = contentOffset();
        if (delegate) delegate->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureState::Changed: {
        const Point t = m_pan->translationInView(this);
        // With ends 0 and 1000, a start of 990 and a move of -30 give 1020; bouncing at half speed
        // shows 1010, otherwise 1000.
        auto axis = [&](double start, double move, double a, double b, bool can) {
            if (!can) return start;
            const double n = start - move;
            if (n < a) return bounces ? a + (n - a) * kScrollRubberBand : a;
            if (n > b) return bounces ? b + (n - b) * kScrollRubberBand : b;
            return n;
        };
        setContentOffset(
            {axis(m_dragStart.x, t.x, lo.x, hi.x, canX), axis(m_dragStart.y, t.y, lo.y, hi.y, canY)});
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        m_dragging = false;
        const Point pv = m_pan->velocityInView(this);
        // The offset runs against the finger: dragging up increases it, hence the sign change.
        Point v{canX ? -pv.x : 0, canY ? -pv.y : 0};
        // The deceleration rate is the share of speed kept per millisecond. For 0.998 this gives
        // about 2.0 per second, so 1000 points per second coasts about 500 points. Dividing the
        // velocity by the rate makes the curve in step start at the finger's speed.
        const double rate = -1000.0 * std::log(decelerationRate); // per second
        const Point here = contentOffset();
        Point target{here.x + v.x / rate, here.y + v.y / rate};
        double motionRate = rate;
        if (pagingEnabled) {
            const Size page = bounds().size;
            // A slow release goes to the nearest page, a flick to the neighbour of the page where
            // the drag began. With pages of 300, a start at 300 and a release at 380, slow returns
            // to 300 and a forward flick goes to 600.
            auto settle = [](double at, double start, double vel, double size) {
                if (size <= 0) return at;
                const double from = std::round(start / size);
                double p = std::round(at / size);
                if (std::abs(vel) > kPagingFlickVelocity) p = from + (vel > 0 ? 1 : -1);
                return p * size;
            };
            target = {settle(here.x, m_dragStart.x, v.x, page.width),
                      settle(here.y, m_dragStart.y, v.y, page.height)};
            motionRate = kScrollSettleRate;
        }
        // Clamped before the delegate sees it; the delegate's own choice is used as given.
        target = clampOffset(target);
        if (delegate) delegate->scrollViewWillEndDragging(*this, v, target);
        // Content released beyond its ends returns at the settle rate or faster, not at the slower
        // coasting rate.
        if (here != clampOffset(here)) motionRate = std::max(motionRate, kScrollSettleRate);
        const bool willDecelerate = std::abs(target.x - here.x) >= 0.5 || std::abs(target.y - here.y) >= 0.5;
        if (willDecelerate) {
            startMotion(target, motionRate);
        } else {
            if (target != here) setContentOffset(target);
            holdTracking(false);
            scheduleIndicatorFade();
        }
        if (delegate) delegate->scrollViewDidEndDragging(*this, willDecelerate);
        break;
    }
    default:
        break;
    }
}

void ScrollView::startMotion(Point target, double rate)
{
    m_from = contentOffset();
    m_to = target;
    m_rate = rate;
    m_start = foundation::RunLoop::main().now();
    m_decelerating = true;
    holdTracking(true);
    // The link is created once and reused by later motions. Its callback checks the weak pointer
    // before using the view.
    if (!m_link) {
        std::weak_ptr<View> weak = weak_from_this();
        m_link = DisplayLink::create([weak, this](DisplayLink& l) {
            if (weak.lock()) step(l.timestamp());
        });
    }
    m_link->add(foundation::TimerMode::Common);
}

void ScrollView::step(double now)
{
    if (!m_decelerating) return;
    // Progress depends on elapsed time, not on the number of frames: at rate 2, half a second
    // covers about 63% of the way.
    const double f = 1 - std::exp(-m_rate * (now - m_start));
    Point p{m_from.x + (m_to.x - m_from.x) * f, m_from.y + (m_to.y - m_from.y) * f};
    // The exponential approaches its target without reaching it, so within half a point on both
    // axes the offset snaps to the exact target.
    const bool done = std::abs(m_to.x - p.x) < 0.5 && std::abs(m_to.y - p.y) < 0.5;
    setContentOffset(done ? m_to : p);
    if (done) stopMotion(true);
}

// Safe to call when nothing moves: the fade and the notice depend on a coast having been running.
// Tracking is kept while a finger still drags. The delegate comes last, when the state is settled,
// so it may start a new scroll.
void ScrollView::stopMotion(bool notify)
{
    if (m_link) m_link->remove();
    const bool was = m_decelerating;
    m_decelerating = false;
    if (!m_dragging) holdTracking(false);
    if (was) scheduleIndicatorFade();
    if (was && notify && delegate) delegate->scrollViewDidEndDecelerating(*this);
}

} // namespace ui
