// The scroll view's indicators: thin bars along the right and bottom edges showing where the visible part
// lies in the content, shown while the content moves under a finger or coasts (or when flashed) and faded
// out a moment after it rests. They are subviews kept in front and never hit.
#include "platform/ui/ScrollView.h"

#include <algorithm>

namespace ui {

// Bars are made on first need, for an axis whose content exceeds the bounds. Any pending fade is
// cancelled and not rescheduled here, so whoever ends the motion must call scheduleIndicatorFade.
void ScrollView::showIndicators()
{
    if (!showsIndicators) return;
    const Rect b = bounds();
    const bool scrolls[2] = {m_contentSize.width > b.width(), m_contentSize.height > b.height()};
    for (int axis = 0; axis < 2; ++axis) {
        if (!scrolls[axis]) continue;
        Ref<View>& bar = m_indicators[axis];
        if (!bar) {
            bar = make<View>();
            bar->setBackgroundColor(Color::black().withAlpha(0.35));
            bar->layer().cornerRadius = kScrollIndicatorThickness / 2;
            bar->setHitMode(HitMode::Never);
            bar->accessibilityLabel = axis == 0 ? "Horizontal scroll indicator" : "Vertical scroll indicator";
        }
        if (bar->superview() != this) addSubview(bar);
        // A fade may still be running on the bar; it has to go before full opacity is set.
        bar->removeAllAnimations();
        bar->setAlpha(1);
    }
    cancelIndicatorFade();
    placeIndicators();
}

// Bars are subviews, so they live in content coordinates and would scroll away with the content.
// Adding the bounds origin to each frame keeps them at the same place in the visible area, which
// is why this runs on every offset change.
void ScrollView::placeIndicators()
{
    const Rect b = bounds();
    const Point lo = minimumOffset(), hi = maximumOffset();
    const double inset = kScrollIndicatorInset, thick = kScrollIndicatorThickness;
    for (int axis = 0; axis < 2; ++axis) {
        View* bar = m_indicators[axis].get();
        if (!bar || bar->superview() != this) continue;
        const bool vertical = axis == 1;
        const double extent = vertical ? b.height() : b.width();
        const double content = vertical ? m_contentSize.height : m_contentSize.width;
        const double track = extent - 2 * inset - thick; // leave the corner to the other bar
        // With extent 400, content 1600 and track 390, the bar is 97.5 long unless the minimum is
        // larger. Halfway through the range it starts 146.25 past the inset.
        const double length =
            content > 0 ? std::max(kScrollIndicatorMinimumLength, track * extent / content) : track;
        const double range = vertical ? hi.y - lo.y : hi.x - lo.x;
        const double offset = vertical ? contentOffset().y - lo.y : contentOffset().x - lo.x;
        // Clamping holds the bar at the end of its track while the content is pulled beyond its
        // ends. A zero range would divide by zero.
        const double progress = range > 0 ? std::clamp(offset / range, 0.0, 1.0) : 0;
        const double along = inset + progress * std::max(0.0, track - length);
        bar->setFrame(vertical ? Rect(b.maxX() - inset - thick, b.minY() + along, thick, length)
                               : Rect(b.minX() + along, b.maxY() - inset - thick, length, thick));
        bringSubviewToFront(*bar);
    }
}

// Restarts the wait on each call, so one timer at most is pending. Common mode lets it fire while
// the run loop is tracking.
void ScrollView::scheduleIndicatorFade()
{
    cancelIndicatorFade();
    std::weak_ptr<View> weak = weak_from_this();
    m_indicatorTimer = foundation::RunLoop::main().performAfterDelay(
        kScrollIndicatorLinger,
        [weak, this] {
            // The weak pointer is checked before any member is touched, since the view may be gone
            // when the timer fires. The id is then cleared because this timer is spent.
            if (!weak.lock()) return;
            m_indicatorTimer = foundation::kInvalidTimerId;
            AnimationOptions o;
            o.duration = kScrollIndicatorFade;
            animate(o, [this] {
                for (auto& bar : m_indicators)
                    if (bar) bar->setAlpha(0);
            });
        },
        foundation::TimerMode::Common);
}

// Stops just the pending timer; a fade that has already begun is ended by showIndicators.
void ScrollView::cancelIndicatorFade()
{
    if (m_indicatorTimer != foundation::kInvalidTimerId)
        foundation::RunLoop::main().invalidateTimer(m_indicatorTimer);
    m_indicatorTimer = foundation::kInvalidTimerId;
}

void ScrollView::flashScrollIndicators()
{
    showIndicators();
    scheduleIndicatorFade();
}

} // namespace ui
