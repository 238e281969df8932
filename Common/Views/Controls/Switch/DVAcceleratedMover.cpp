/*
 * Integrates speed and position over the time steps passed in by the caller. moveTo sets a target
 * and keeps the current speed, while setCurrentPosition and stop end the motion; a direction of 0
 * means at rest.
 */
#include "Common/Views/Controls/Switch/DVAcceleratedMover.h"

#include <algorithm>
#include <cmath>

DVAcceleratedMover::DVAcceleratedMover(double acceleration, double maxSpeed)
    : m_maxSpeed(maxSpeed), m_acceleration(acceleration)
{}

double DVAcceleratedMover::directionTowardsEnd() const
{
    if (m_endPosition > m_currentPosition) return 1;
    if (m_endPosition < m_currentPosition) return -1;
    return 0;
}

void DVAcceleratedMover::moveTo(double end)
{
    m_endPosition = end;
    m_shouldStopImmediatly = false;
    m_directionCoeficient = directionTowardsEnd();
}

void DVAcceleratedMover::setCurrentPosition(double position)
{
    m_currentPosition = position;
    m_endPosition = position;
    m_currentSpeed = 0;
    m_directionCoeficient = 0;
    m_shouldStopImmediatly = false;
}

void DVAcceleratedMover::stop()
{
    m_currentPosition = m_endPosition;
    m_currentSpeed = 0;
    m_directionCoeficient = 0;
    m_shouldStopImmediatly = false;
}

double DVAcceleratedMover::getUpdatedPositionForTime(double seconds)
{
    if (!isMoving()) return m_currentPosition;
    m_currentSpeed = std::clamp(m_currentSpeed + m_acceleration * seconds * m_directionCoeficient,
                                -m_maxSpeed, m_maxSpeed);
    m_currentPosition += m_currentSpeed * seconds;
    const bool passed = (m_directionCoeficient < 0 && m_endPosition > m_currentPosition) ||
                        (m_directionCoeficient > 0 && m_endPosition < m_currentPosition);
    if (passed) {
        // Passing the end snaps to it if the speed could be shed in under 0.05 seconds. Otherwise
        // the mover turns back once, and the next pass stops it at any speed: with acceleration
        // 10, a speed of 2 needs 0.2 seconds and turns, 0.4 needs 0.04 and snaps.
        if (std::abs(m_currentSpeed / m_acceleration) < 0.05 || m_shouldStopImmediatly) {
            stop();
        } else {
            m_shouldStopImmediatly = true;
            m_directionCoeficient = directionTowardsEnd();
        }
    }
    return m_currentPosition;
}
