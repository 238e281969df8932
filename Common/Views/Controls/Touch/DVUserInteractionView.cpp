/*
 * Follows one touch, passes its points to the delegate and works out a release speed from a ring
 * of four stored points. touchesBegan empties the ring and stores the first point, each reported
 * move adds one, and touchesEnded asks acceleration() for the speed. The storing and reading sides
 * share one slot rule: the slot written last is m_total % 4.
 */
#include "Common/Views/Controls/Touch/DVUserInteractionView.h"

#include <cmath>

DVUserInteractionView::DVUserInteractionView(ui::Rect frame) : ui::View(frame)
{
    setUserInteractionEnabled(true);
}

void DVUserInteractionView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesBegan(touches, event);
    if (m_interacting || touches.empty()) return;
    m_interacting = true;
    const ui::Point p = touches.front()->locationIn(this);
    if (m_delegate) m_delegate->userInteractionTouchBeganAtPoin(this, p);
    cancelStorePoint();
    storePoint(p, touches.front()->timestamp());
}

void DVUserInteractionView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesMoved(touches, event);
    if (!m_interacting || touches.empty()) return;
    const ui::Point p = touches.front()->locationIn(this);
    if (m_delegate) m_delegate->userInteractionTouchMovedToPoin(this, p);
    storePoint(p, touches.front()->timestamp());
}

void DVUserInteractionView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesEnded(touches, event);
    if (m_interacting && !touches.empty()) {
        // The release point itself is not stored, so the speed comes from the began and moved
        // points. Several touches ending together report 0.
        const float speed = touches.size() == 1 ? acceleration() : 0.0f;
        // Cleared before the delegate is called, so isInteracting() is already false inside the
        // callback.
        m_interacting = false;
        if (m_delegate)
            m_delegate->userInteractionTouchEndedAtPoinWithAcceleration(
                this, touches.front()->locationIn(this), speed);
    }
    m_interacting = false;
}

void DVUserInteractionView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    ui::View::touchesCancelled(touches, event);
    if (m_interacting && !touches.empty()) {
        m_interacting = false;
        if (m_delegate)
            m_delegate->userInteractionTouchCancelledAtPoin(this, touches.front()->locationIn(this));
    }
    m_interacting = false;
}

void DVUserInteractionView::cancelStorePoint()
{
    // The old points stay in the arrays; acceleration() does not read them until four new ones
    // have replaced them.
    m_position = 0;
    m_total = 0;
}

void DVUserInteractionView::storePoint(ui::Point point, double time)
{
    // The position advances before the write, so the first point after a reset goes to slot 1 and
    // the fourth to slot 0. This keeps m_position equal to m_total % 4, which acceleration()
    // depends on.
    m_position = (m_position + 1) % 4;
    m_touchPoints[static_cast<std::size_t>(m_position)] = point;
    m_touchTimes[static_cast<std::size_t>(m_position)] = time;
    ++m_total;
}

float DVUserInteractionView::acceleration() const
{
    if (m_total < 4) return 0;
    const auto newest = static_cast<std::size_t>(m_total % 4);
    // The slot after the newest is the next to be overwritten, so it holds the oldest. After six
    // points the newest is in slot 2 and the oldest, the third point, in slot 3.
    const std::size_t oldest = (newest + 1) % 4;
    const float dx =
        static_cast<float>(m_touchPoints[newest].x) - static_cast<float>(m_touchPoints[oldest].x);
    if (std::fabs(dx) < kMinimumDistance) return 0;
    // Events that share a timestamp (coalesced input, injected touches) give no time to divide by: such a
    // release reports no speed rather than an infinite one that the owner would carry on with.
    const float dt = static_cast<float>(m_touchTimes[newest] - m_touchTimes[oldest]);
    if (!(dt > 0)) return 0;
    // A move of 30 points in 0.05 s gives 600; 12 points in 2 s gives 6, which is under the
    // minimum and reported as 0.
    const float speed = dx / dt;
    if (!std::isfinite(speed) || std::fabs(speed) < kMinimumSpeed) return 0;
    return speed;
}
