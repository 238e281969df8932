#pragma once
// A small motion integrator: a position that accelerates towards an end up to a top speed and snaps to the
// end once it passes it slowly enough. Advanced by whoever asks, with the time that really passed.

class DVAcceleratedMover
{
public:
    DVAcceleratedMover(double acceleration, double maxSpeed);

    void moveTo(double end);
    void setCurrentPosition(double position);
    double getCurrentPosition() const { return m_currentPosition; }
    double getUpdatedPositionForTime(double seconds);
    bool isMoving() const { return m_directionCoeficient != 0; }
    void stop();

private:
    double directionTowardsEnd() const;

    double m_currentPosition = 0;
    double m_currentSpeed = 0;
    double m_maxSpeed;
    double m_acceleration;
    double m_endPosition = 0;
    double m_directionCoeficient = 0;
    bool m_shouldStopImmediatly = false;
};
