#pragma once
// Carries a scroll on after a fling: the speed, in columns per 0.01 s tick, is braked by a factor that
// itself grows by 1 % per tick, until the speed falls below one column per tick. Main thread only.
#include "platform/foundation/RunLoop.h"

class AutoScroll;

class AutoScrollDelegate
{
public:
    virtual ~AutoScrollDelegate() = default;
    virtual void autoScrollScrollTo(AutoScroll* scroll, int position) = 0;
};

class AutoScroll
{
public:
    static constexpr double kTickSeconds = 0.01;
    static constexpr float kStartBrake = 0.01f;
    static constexpr float kBrakeGrowth = 0.01f;
    // The release speed is divided by this (and turned round: a fling to the right scrolls back).
    static constexpr float kSpeedDivisor = -100.0f;

    AutoScroll() = default;
    ~AutoScroll();
    AutoScroll(const AutoScroll&) = delete;
    AutoScroll& operator=(const AutoScroll&) = delete;

    void setDelegate(AutoScrollDelegate* delegate) { m_delegate = delegate; } // not owned
    // position: the scaled offset to start from; acceleration: the release speed.
    void startWithPosition(int position, int unused, float acceleration);
    void stop();
    bool isRunning() const { return m_timer != foundation::kInvalidTimerId; }
    float acceleration() const { return m_acceleration; }
    // One tick of the timer.
    void tick();

private:
    AutoScrollDelegate* m_delegate = nullptr;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    float m_acceleration = 0;
    float m_position = 0;
    float m_breakFactor = 0;
};
