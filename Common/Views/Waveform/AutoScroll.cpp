/*
 * Turns a release speed into a run of timer ticks that report a slowing position to the delegate.
 */
#include "Common/Views/Waveform/AutoScroll.h"

#include <cmath>

AutoScroll::~AutoScroll()
{
    stop();
}

void AutoScroll::startWithPosition(int position, int, float acceleration)
{
    m_position = static_cast<float>(position);
    m_acceleration = acceleration / kSpeedDivisor;
    m_breakFactor = kStartBrake;
    // Ends a run still in progress, so two timers never drive one scroll.
    stop();
    m_timer = foundation::RunLoop::main().scheduleTimer(kTickSeconds, true, [this] { tick(); });
}

void AutoScroll::stop()
{
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void AutoScroll::tick()
{
    // A release speed of 1000 starts at -10; the first tick brakes it to -9.9, so position 200
    // becomes 190.1 and 190 is reported.
    m_acceleration -= m_acceleration * m_breakFactor;
    m_breakFactor += m_breakFactor * kBrakeGrowth;
    if (std::fabs(m_acceleration) < 1) {
        stop();
        return;
    }
    m_position += m_acceleration;
    if (m_delegate) m_delegate->autoScrollScrollTo(this, static_cast<int>(m_position));
}
