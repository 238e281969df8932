/*
 * Turns finger positions and timer ticks into offsets for one scroll view. During Touch the
 * content follows each reported position at once; lifting the finger switches to Coasting, and the
 * ticks then carry the content on until it rests. m_deltaY holds the last finger step and becomes
 * the coasting speed. A timed scroll runs on the same ticks and refuses a new touch until it is
 * over.
 */
#include "Common/Views/Scroll/ScrollBehaviour.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<ScrollBehaviour> ScrollBehaviour::create(ui::Ref<ui::ScrollView> scrollView,
                                                         ui::Size viewSize, ui::Size scrollViewSize)
{
    std::shared_ptr<ScrollBehaviour> s(new ScrollBehaviour(std::move(scrollView)));
    s->setAnimationDuration(0.6f);
    // The timer holds the scroller until stop().
    s->m_timer = foundation::RunLoop::main().scheduleTimer(
        kRunLoopInterval, true, [self = s] { self->runLoop(); }, foundation::TimerMode::Default,
        foundation::TimerPace::WhileActive);
    s->setSizeView(viewSize, scrollViewSize);
    return s;
}

ScrollBehaviour::ScrollBehaviour(ui::Ref<ui::ScrollView> scrollView) : m_scrollView(std::move(scrollView)) {}

ScrollBehaviour::~ScrollBehaviour()
{
    m_state = Idle;
}

void ScrollBehaviour::stop()
{
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void ScrollBehaviour::setSizeView(ui::Size viewSize, ui::Size scrollViewSize)
{
    m_sizeView = viewSize;
    m_sizeScrollView = scrollViewSize;
    // Content 1000 high in a 300 high view can scroll to 700; shorter content gives 0.
    m_offsetMaxY = std::max(0.0f, float(viewSize.height - scrollViewSize.height));
}

void ScrollBehaviour::setSizeSubView(ui::Size itemSize)
{
    m_sizeSubView = itemSize;
    m_isSubView = true;
}

void ScrollBehaviour::setAnimationDuration(float seconds)
{
    // The small addition keeps a quotient just under a whole number, such as 0.6 / 0.02, from
    // being cut down to 29 ticks.
    m_animationLoopCount = std::int32_t(seconds / kRunLoopInterval + 1e-4f);
}

float ScrollBehaviour::getContentOffsetY() const
{
    return m_scrollView ? float(m_scrollView->contentOffset().y) : 0.0f;
}

ui::Point ScrollBehaviour::getCurrentOffset() const
{
    return m_scrollView ? m_scrollView->contentOffset() : ui::Point{};
}

void ScrollBehaviour::setCurrentOffset(ui::Point offset)
{
    if (m_scrollView) m_scrollView->setContentOffset(offset);
}

void ScrollBehaviour::setOffsetY(double y)
{
    const ui::Point o = getCurrentOffset();
    setCurrentOffset({o.x, y});
    if (delegate) delegate->scrollBehaviourDidScroll(*this);
}

void ScrollBehaviour::startScrollWithPos(ui::Point p)
{
    if (m_state == Animating) return;
    m_startPos = p;
    m_state = Touch;
}

void ScrollBehaviour::scrollWithPos(ui::Point p)
{
    if (m_state != Touch) return;
    m_currentPos = p;
    const ui::Point offset = getCurrentOffset();
    const double o = offset.y;
    // m_startPos stays put on a plain step, which fits positions measured in the moving content:
    // once the content has followed, the finger reads as the start point again.
    const float d = float(p.y - m_startPos.y);
    m_deltaY = d;
    double n = o - d;
    // Past the top, part of the travel is absorbed. From -36 with d = 36, n is -72 and g is 0.2,
    // so the content moves 28.8 and the start point shifts by the other 7.2.
    if (o < 0 && n < o) {
        const float g = std::min(float(std::abs(n)) / kMaxViewOutY, kMaxRubberBand);
        m_startPos.y += d * g;
        n = o - (1 - g) * d;
    }
    if (n > o && o > m_offsetMaxY) {
        const float g = std::min(float(std::abs(n - m_offsetMaxY)) / kMaxViewOutY, kMaxRubberBand);
        m_startPos.y += g * d;
        n = o - (1 - g) * d;
    }
    if (delegate) {
        // A refusal ends the drag: the step is not applied, and later positions are ignored until
        // a new touch starts.
        const auto allowed = delegate->canScrollFromOffset(*this, offset, {offset.x, n});
        if (allowed && !*allowed) {
            endScroll();
            return;
        }
    }
    setOffsetY(n);
}

void ScrollBehaviour::endScroll()
{
    endScrollWithSpeedY(m_deltaY);
}

void ScrollBehaviour::endScrollWithSpeedY(float speed)
{
    if (m_state != Touch) return;
    m_deltaY = speed;
    m_state = Coasting;
}

void ScrollBehaviour::setContentOffsetY(float y, bool animated)
{
    const double present = getCurrentOffset().y;
    if (present == double(y)) return;
    if (animated) {
        m_correctionY = 0;
        m_animatedToY = y;
        m_state = Animating;
        m_animationStepY =
            float(std::abs(present - double(y))) / float(std::max<std::int32_t>(1, m_animationLoopCount));
        return;
    }
    const float d = float(double(y) - present);
    // Shifting the start point and the target by the jump lets a drag or timed scroll in progress
    // continue from the new place.
    m_startPos.y += d;
    m_animatedToY += d;
    setCurrentOffset({getCurrentOffset().x, double(y)});
    if (delegate) delegate->scrollingEnded(*this, 0);
}

void ScrollBehaviour::runLoop()
{
    if (m_state == Animating) animationStep();
    if (m_state == Coasting) coastingStep();
}

void ScrollBehaviour::animationStep()
{
    const double o = getCurrentOffset().y;
    const double target = m_animatedToY;
    if (o == target) {
        m_state = Idle;
        if (delegate) delegate->scrollingEnded(*this, 0);
        setOffsetY(o);
        return;
    }
    // Only whole points are moved, and the fraction is carried over: a step of 2.5 moves 2, 3, 2,
    // 3.
    const float s = m_animationStepY;
    const float whole = std::floor(s);
    m_correctionY += s - whole;
    const float extra = std::floor(m_correctionY);
    m_correctionY -= extra;
    const double step = double(whole + extra);
    double n = o < target ? o + step : o - step;
    // Landing exactly on the target matters, because the next tick ends the scroll by testing for
    // equality.
    if ((o < target && n > target) || (o > target && n < target)) n = target;
    setOffsetY(n);
}

void ScrollBehaviour::coastingStep()
{
    double o = getCurrentOffset().y;
    const double lo = m_offsetMinY, hi = m_offsetMaxY;
    // A speed of 100 is capped to 60, then braked inside the range to 54, 48.6 and so on.
    float v = std::clamp(m_deltaY, -kMaxValueSpeed, kMaxValueSpeed);
    m_deltaY = v;
    if (v > 1 || v < -1) {
        v *= (o < lo || o > hi) ? kBrakeFast : kBrakeSlow;
        m_deltaY = v;
        o -= v;
    } else if (o < lo) {
        // Closes an eighth of the overshoot per tick, but at least one point, so it cannot stall:
        // -40 goes to -35.
        const double s = std::min((o - lo) / 8, -1.0);
        o -= s;
        if (o > lo - 1) o = lo;
    } else if (o > hi) {
        const double s = std::max((o - hi) / 8, 1.0);
        o -= s;
        if (o < hi) o = hi;
    } else if (!m_isSubView) {
        m_state = Idle;
        if (delegate) delegate->scrollingEnded(*this, 1);
    } else {
        // With items 40 high, 95 creeps down to 80 and 100 creeps up to 120; a remainder of 0 is
        // the resting place. A height of 0 also gives remainder 0, avoiding a division by zero.
        const int h = int(m_sizeSubView.height);
        const int q = int(o);
        const int r = h > 0 ? q % h : 0;
        const int half = h / 2;
        if (r != 0 && r < half)
            o -= 1;
        else if (r >= half && r != 0)
            o += 1;
        else {
            m_state = Idle;
            if (delegate) delegate->scrollingEnded(*this, 1);
        }
    }
    setOffsetY(o);
}
