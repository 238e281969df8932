#pragma once
// Touches and touch events. A Touch keeps its identity (its address) from the moment the finger lands until
// it lifts or is cancelled, so key maps may use it; its locations are kept in window coordinates and
// converted on request. Main thread only.
#include "platform/ui/Geometry.h"
#include "platform/ui/Ref.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch
{
public:
    TouchPhase phase() const { return m_phase; }
    // Seconds on the run loop's clock when the touch last changed.
    double timestamp() const { return m_timestamp; }
    // 0 to maximumPossibleForce; 0 on hardware without pressure.
    double force() const { return m_force; }
    double maximumPossibleForce() const { return m_maxForce; }
    int tapCount() const { return m_tapCount; }
    // The view the touch began on (fixed for its life); nullptr once that view is gone.
    View* view() const { return m_view.lock().get(); }
    Window* window() const { return m_window; }
    // The location in `view`'s coordinates; nullptr means the window's.
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;

    // Set by the window host when it delivers input.
    struct Update
    {
        TouchPhase phase;
        Point windowPoint;
        double timestamp;
        double force;
    };
    void apply(const Update& u);
    void setMaximumPossibleForce(double f) { m_maxForce = f; }
    void setTapCount(int n) { m_tapCount = n; }
    void attach(Window* window, const Ref<View>& view);

private:
    TouchPhase m_phase = TouchPhase::Began;
    Point m_location;
    Point m_previous;
    double m_timestamp = 0;
    double m_force = 0;
    double m_maxForce = 20.0 / 3.0;
    int m_tapCount = 1;
    std::weak_ptr<View> m_view;
    Window* m_window = nullptr;
};

// The touches handed to one responder call, in the order they began.
using TouchSet = std::vector<Touch*>;

class Event
{
public:
    double timestamp() const { return m_timestamp; }
    // Every touch currently on the screen, including those of other views.
    const std::vector<Ref<Touch>>& allTouches() const { return m_touches; }
    // The touches that began on `view`.
    TouchSet touchesFor(const View* view) const;

    void setTimestamp(double t) { m_timestamp = t; }
    std::vector<Ref<Touch>>& touches() { return m_touches; }

private:
    double m_timestamp = 0;
    std::vector<Ref<Touch>> m_touches;
};

} // namespace ui
