#pragma once
// Controls: views with enabled, selected and highlighted state that turn touches into control events and
// send them to target-actions. An action is a std::function; ui::action(controller, &C::method) captures
// the controller weakly, so a gone controller is never called. Main thread only.
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>

namespace ui {

// State bits, as the platform numbers them.
enum ControlState : unsigned {
    kStateNormal = 0,
    kStateHighlighted = 1,
    kStateDisabled = 2,
    kStateSelected = 4,
};

// Event bits, as the platform numbers them.
enum ControlEvent : unsigned {
    kTouchDown = 1u << 0,
    kTouchDownRepeat = 1u << 1,
    kTouchDragInside = 1u << 2,
    kTouchDragOutside = 1u << 3,
    kTouchDragEnter = 1u << 4,
    kTouchDragExit = 1u << 5,
    kTouchUpInside = 1u << 6,
    kTouchUpOutside = 1u << 7,
    kTouchCancel = 1u << 8,
    kValueChanged = 1u << 12,
    kEditingDidBegin = 1u << 16,
    kEditingChanged = 1u << 17,
    kEditingDidEnd = 1u << 18,
    kEditingDidEndOnExit = 1u << 19,
    kAllTouchEvents = 0x0FFFu,
    kAllEvents = 0xFFFFFFFFu,
};
using ControlEvents = unsigned;

class Control;
using Action = std::function<void(Control& sender, const Event* event)>;
using ActionId = std::uint64_t;

class Control : public View
{
public:
    explicit Control(Rect frame = {});

    // Adds an action for every event in the mask; returns an id for removeTarget.
    ActionId addTarget(Action action, ControlEvents events);
    void removeTarget(ActionId id);
    void removeAllTargets();
    // Calls the actions registered for any of the events, in the order they were added.
    void sendActions(ControlEvents events, const Event* event = nullptr);
    // The events that have at least one action.
    ControlEvents allControlEvents() const;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Tracking hooks: begin returns whether to keep tracking; continue likewise.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);
    // Called when enabled, selected or highlighted change; the default redraws.
    virtual void stateDidChange() { setNeedsDisplay(); }
    // Whether a tracked point counts as inside (the bounds grown by kControlTrackingSlop).
    bool isInsideForTracking(Point p) const;

private:
    struct Target
    {
        ActionId id;
        ControlEvents events;
        Action action;
    };
    std::vector<Target> m_targets;
    ActionId m_nextId = 1;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    Touch* m_trackedTouch = nullptr;
};

// An action calling `method` on `self` while it lives; nothing once it is gone.
template <class C> Action action(const Ref<C>& self, void (C::*method)(Control&))
{
    std::weak_ptr<C> weak = self;
    return [weak, method](Control& sender, const Event*) {
        if (auto strong = weak.lock()) ((*strong).*method)(sender);
    };
}
template <class C> Action action(const Ref<C>& self, void (C::*method)(Control&, const Event*))
{
    std::weak_ptr<C> weak = self;
    return [weak, method](Control& sender, const Event* event) {
        if (auto strong = weak.lock()) ((*strong).*method)(sender, event);
    };
}
template <class C> Action action(const Ref<C>& self, void (C::*method)())
{
    std::weak_ptr<C> weak = self;
    return [weak, method](Control&, const Event*) {
        if (auto strong = weak.lock()) ((*strong).*method)();
    };
}
// The same from inside the target (a controller or view wiring its own controls, a layout's builder):
// `self` is shared (enable_shared_from_this), and the action holds it weakly through its base.
template <class C> Action action(C* self, void (C::*method)())
{
    auto weak = self->weak_from_this();
    return [weak, self, method](Control&, const Event*) {
        if (auto alive = weak.lock()) (self->*method)();
    };
}
template <class C> Action action(C* self, void (C::*method)(Control&))
{
    auto weak = self->weak_from_this();
    return [weak, self, method](Control& sender, const Event*) {
        if (auto alive = weak.lock()) (self->*method)(sender);
    };
}

} // namespace ui
