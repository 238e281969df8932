#pragma once
// Gesture recognisers: tap (one or two taps), long press, pan and pinch. A recogniser attached to a view sees
// every touch that begins on that view or its subviews before the views do. When one begins (continuous) or
// recognises (discrete), the others sharing its touches fail unless a delegate lets them recognise
// simultaneously, and with cancels-touches-in-view the views get touchesCancelled for those touches and no
// further calls. Actions are callbacks. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Ref.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate
{
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool shouldBegin(GestureRecognizer&) { return true; }
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer>
{
public:
    using Action = std::function<void(GestureRecognizer&)>;
    virtual ~GestureRecognizer();

    void addAction(Action action) { m_actions.push_back(std::move(action)); }
    GestureState state() const { return m_state; }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    // Disabling a recogniser that is recognising cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView = true;
    GestureRecognizerDelegate* delegate = nullptr;

    // The centroid of its touches in `view` (nullptr = the window).
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }
    Point locationOfTouch(std::size_t index, const View* view) const;

    // Routing (the window): the touches it tracks and their phases.
    void attachTo(View* view) { m_view = view; }
    void addTouch(Touch* touch);
    void handle(TouchPhase phase, const TouchSet& touches, const Event& event);
    // Another recogniser won the touches.
    void preventedByOther();

protected:
    virtual void touchesBegan(const TouchSet&, const Event&) {}
    virtual void touchesMoved(const TouchSet&, const Event&) {}
    virtual void touchesEnded(const TouchSet&, const Event&) {}
    virtual void touchesCancelled(const TouchSet&, const Event&);
    // Back to Possible after ending or failing, once every touch has lifted.
    virtual void reset() {}
    // Moves the state and calls the actions (Began, Changed, Ended, Cancelled); Began/Ended on a Possible
    // recogniser ask the delegate and resolve the competition first.
    void setState(GestureState state);
    const std::vector<Touch*>& touches() const { return m_touches; }

private:
    void resetIfDone();

    std::vector<Action> m_actions;
    std::vector<Touch*> m_touches;
    GestureState m_state = GestureState::Possible;
    View* m_view = nullptr;
    bool m_enabled = true;
};

// One or two taps with one finger.
class TapGestureRecognizer : public GestureRecognizer
{
public:
    int numberOfTapsRequired = 1;

protected:
    void touchesBegan(const TouchSet&, const Event&) override;
    void touchesMoved(const TouchSet&, const Event&) override;
    void touchesEnded(const TouchSet&, const Event&) override;
    void reset() override;

private:
    void cancelTimer();
    int m_taps = 0;
    Point m_start;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};

// Began after the touch stayed down `minimumPressDuration` within `allowableMovement`; Changed on moves,
// Ended on lift.
class LongPressGestureRecognizer : public GestureRecognizer
{
public:
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

protected:
    void touchesBegan(const TouchSet&, const Event&) override;
    void touchesMoved(const TouchSet&, const Event&) override;
    void touchesEnded(const TouchSet&, const Event&) override;
    void reset() override;

private:
    void cancelTimer();
    Point m_start;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};

// Began once a finger moved beyond the pan slop; translation from the touch-down point, velocity in points
// per second.
class PanGestureRecognizer : public GestureRecognizer
{
public:
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View* view) const;

protected:
    void touchesBegan(const TouchSet&, const Event&) override;
    void touchesMoved(const TouchSet&, const Event&) override;
    void touchesEnded(const TouchSet&, const Event&) override;
    void reset() override;

private:
    Point m_origin; // window points
    Point m_last;
    double m_lastTime = 0;
    Point m_velocity; // window points per second
};

// Two fingers: scale is the current distance over the distance when they were both down.
class PinchGestureRecognizer : public GestureRecognizer
{
public:
    double scale = 1;

protected:
    void touchesBegan(const TouchSet&, const Event&) override;
    void touchesMoved(const TouchSet&, const Event&) override;
    void touchesEnded(const TouchSet&, const Event&) override;
    void reset() override;

private:
    double distance() const;
    double m_startDistance = 0;
};

} // namespace ui
