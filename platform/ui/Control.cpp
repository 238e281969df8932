/*
 * Tracks one finger at a time and turns its path into control events, which go to the registered
 * actions whose mask shares a bit with them. A touch down starts the highlight and the tracking
 * hooks; moves, the end or a cancel count only if their set contains that same touch. Subclasses
 * steer tracking through the hooks, while highlight and events follow whether the finger is within
 * the enlarged bounds. The state setters call stateDidChange() only on a real change.
 */
#include "platform/ui/Control.h"

#include "platform/ui/UiConstants.h"

#include <algorithm>

namespace ui {

Control::Control(Rect frame) : View(frame) {}

ActionId Control::addTarget(Action action, ControlEvents events)
{
    const ActionId id = m_nextId++;
    m_targets.push_back({id, events, std::move(action)});
    return id;
}

void Control::removeTarget(ActionId id)
{
    m_targets.erase(
        std::remove_if(m_targets.begin(), m_targets.end(), [id](const Target& t) { return t.id == id; }),
        m_targets.end());
}

void Control::removeAllTargets()
{
    m_targets.clear();
}

void Control::sendActions(ControlEvents events, const Event* event)
{
    // A copy: an action may add or remove targets, or drop the last owner of this control.
    const auto targets = m_targets;
    // lock() yields null instead of throwing when no shared pointer owns the control, so sending
    // still works then.
    const auto self = weak_from_this().lock();
    for (const auto& t : targets)
        if ((t.events & events) && t.action) t.action(*this, event);
}

ControlEvents Control::allControlEvents() const
{
    ControlEvents all = 0;
    for (const auto& t : m_targets) all |= t.events;
    return all;
}

void Control::setEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned Control::state() const
{
    unsigned s = kStateNormal;
    if (m_highlighted) s |= kStateHighlighted;
    if (!m_enabled) s |= kStateDisabled;
    if (m_selected) s |= kStateSelected;
    return s;
}

bool Control::isInsideForTracking(Point p) const
{
    // Negative insets enlarge the rect, so a finger may stray a little beyond the edge and still
    // count as inside.
    return bounds().insetBy(-kControlTrackingSlop, -kControlTrackingSlop).contains(p);
}

bool Control::beginTracking(const Touch&, const Event&)
{
    return true;
}

bool Control::continueTracking(const Touch&, const Event&)
{
    return true;
}

void Control::endTracking(const Touch*, const Event*) {}

void Control::cancelTracking(const Event*) {}

void Control::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || m_trackedTouch || touches.empty()) return;
    Touch& touch = *touches.front();
    m_trackedTouch = &touch;
    m_touchInside = true;
    m_tracking = beginTracking(touch, event);
    setHighlighted(true);
    // Both bits go out in one call, so an action registered for both runs once on a repeated tap.
    sendActions(touch.tapCount() > 1 ? (kTouchDown | kTouchDownRepeat) : kTouchDown, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (!m_trackedTouch || std::find(touches.begin(), touches.end(), m_trackedTouch) == touches.end()) return;
    const Touch& touch = *m_trackedTouch;
    const bool inside = isInsideForTracking(touch.locationIn(this));
    const bool was = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    // Once the hook returns false it is not called again for this touch, nor is endTracking() or
    // cancelTracking(); highlight and drag events carry on.
    if (m_tracking) m_tracking = continueTracking(touch, event);
    ControlEvents ev = inside ? kTouchDragInside : kTouchDragOutside;
    if (inside && !was) ev |= kTouchDragEnter;
    if (!inside && was) ev |= kTouchDragExit;
    // The platform sends enter/exit before the drag event itself.
    if (ev & (kTouchDragEnter | kTouchDragExit)) sendActions(ev & (kTouchDragEnter | kTouchDragExit), &event);
    // Sliding out sends exit and then drag outside in two calls, so an action registered for both
    // runs twice.
    sendActions(ev & (kTouchDragInside | kTouchDragOutside), &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (!m_trackedTouch || std::find(touches.begin(), touches.end(), m_trackedTouch) == touches.end()) return;
    const Touch* touch = m_trackedTouch;
    const bool inside = isInsideForTracking(touch->locationIn(this));
    // Cleared first, so the control can take a new touch even if code called below re-enters it.
    m_trackedTouch = nullptr;
    if (m_tracking) endTracking(touch, &event);
    m_tracking = false;
    m_touchInside = inside;
    setHighlighted(false);
    sendActions(inside ? kTouchUpInside : kTouchUpOutside, &event);
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (!m_trackedTouch || std::find(touches.begin(), touches.end(), m_trackedTouch) == touches.end()) return;
    m_trackedTouch = nullptr;
    if (m_tracking) cancelTracking(&event);
    m_tracking = false;
    setHighlighted(false);
    sendActions(kTouchCancel, &event);
}

} // namespace ui
