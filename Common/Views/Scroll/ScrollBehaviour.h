#pragma once
// A kinetic scroller for one vertical scroll view whose own scrolling is off: the owner feeds it touch
// positions; it follows the finger (with a rubber band past the ends), coasts after the finger lifts with a
// speed cap and braking, pulls content back inside its resting range, optionally snaps to whole items one
// point per tick, and runs timed scrolls to an offset. Everything runs on a 0.02 s default-mode timer on
// the main run loop, so it pauses while the loop tracks a system scroll. The timer keeps the scroller alive
// until stop(). Main thread only. The tempo picker's digit wheels run on it.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <optional>

class ScrollBehaviour;

class ScrollBehaviourDelegate
{
public:
    virtual ~ScrollBehaviourDelegate() = default;
    // Asked before every drag step; false refuses it. nullopt: not answered (the step goes ahead).
    virtual std::optional<bool> canScrollFromOffset(ScrollBehaviour&, ui::Point from, ui::Point to)
    {
        (void)from;
        (void)to;
        return std::nullopt;
    }
    virtual void scrollBehaviourDidScroll(ScrollBehaviour&) {}
    // Status 1: coasting came to rest; 0: a timed scroll reached its target, or an immediate jump.
    virtual void scrollingEnded(ScrollBehaviour&, std::int32_t status) { (void)status; }
};

class ScrollBehaviour : public std::enable_shared_from_this<ScrollBehaviour>
{
public:
    enum State : std::int32_t { Idle = 0, Touch = 1, Coasting = 2, Animating = 3 };

    static constexpr float kMaxViewOutY = 360;       // length of the rubber band (points)
    static constexpr float kRunLoopInterval = 0.02f; // one tick (seconds)
    static constexpr float kMaxValueSpeed = 60;      // points per tick
    static constexpr float kBrakeFast = 0.65f;       // per tick outside the resting range
    static constexpr float kBrakeSlow = 0.9f;        // per tick inside it
    // The rubber band's share of the finger travel stays below 1, so content far out never moves against
    // the finger.
    static constexpr float kMaxRubberBand = 0.99f;

    static std::shared_ptr<ScrollBehaviour> create(ui::Ref<ui::ScrollView> scrollView, ui::Size viewSize,
                                                   ui::Size scrollViewSize);
    ~ScrollBehaviour();
    ScrollBehaviour(const ScrollBehaviour&) = delete;
    ScrollBehaviour& operator=(const ScrollBehaviour&) = delete;

    ScrollBehaviourDelegate* delegate = nullptr;

    void setSizeView(ui::Size viewSize, ui::Size scrollViewSize);
    // Turns snapping to whole items on (the height should be a whole number of points, at least 2).
    void setSizeSubView(ui::Size itemSize);
    void setAnimationDuration(float seconds);
    void setOffsetMinY(float y) { m_offsetMinY = y; }
    float offsetMinY() const { return m_offsetMinY; }
    float offsetMaxY() const { return m_offsetMaxY; }
    float getContentOffsetY() const;
    ui::Point getCurrentOffset() const;
    void setCurrentOffset(ui::Point offset);
    bool getIsAnimating() const { return m_state != Idle; }
    State state() const { return m_state; }
    float deltaY() const { return m_deltaY; }
    const ui::Ref<ui::ScrollView>& scrollView() const { return m_scrollView; }

    void startScrollWithPos(ui::Point p);
    void scrollWithPos(ui::Point p);
    void endScroll();
    void endScrollWithSpeedY(float speed);
    void setContentOffsetY(float y, bool animated);
    // Ends the timer; the owner calls it before letting go.
    void stop();
    // One tick (the timer calls it; tests may too).
    void runLoop();

private:
    ScrollBehaviour(ui::Ref<ui::ScrollView> scrollView);
    void setOffsetY(double y);
    void animationStep();
    void coastingStep();

    ui::Ref<ui::ScrollView> m_scrollView;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    ui::Size m_sizeView, m_sizeScrollView, m_sizeSubView;
    bool m_isSubView = false;
    ui::Point m_currentPos, m_startPos;
    float m_deltaY = 0;
    float m_offsetMaxY = 0;
    float m_offsetMinY = 0;
    State m_state = Idle;
    float m_animatedToY = 0;
    std::int32_t m_animationLoopCount = 30;
    float m_animationStepY = 0;
    float m_correctionY = 0;
};
