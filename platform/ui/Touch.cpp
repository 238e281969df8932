/*
 * Keeps one finger's current and previous place in window coordinates, converts them to a view's
 * own on request, and picks out of an event the touches that began on a given view.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationIn(const View* view) const
{
    return view ? view->convertFrom(m_location, nullptr) : m_location;
}

Point Touch::previousLocationIn(const View* view) const
{
    return view ? view->convertFrom(m_previous, nullptr) : m_previous;
}

void Touch::apply(const Update& u)
{
    // A new touch has no earlier place, so both points start equal.
    m_previous = u.phase == TouchPhase::Began ? u.windowPoint : m_location;
    m_location = u.windowPoint;
    m_phase = u.phase;
    m_timestamp = u.timestamp;
    m_force = u.force;
}

void Touch::attach(Window* window, const Ref<View>& view)
{
    m_window = window;
    m_view = view;
}

TouchSet Event::touchesFor(const View* view) const
{
    TouchSet out;
    for (const auto& t : m_touches)
        if (t->view() == view) out.push_back(t.get());
    return out;
}

} // namespace ui
