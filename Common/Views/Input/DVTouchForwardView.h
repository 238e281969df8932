#pragma once
// A transparent view laid over the group bar and the pads on short phone screens: it is never the target of
// a touch, so every touch reaches the views beneath it; while armed (shouldNotify, and user interaction on)
// a touch inside it also fires its action on the next turn of the main run loop. The window may hit-test one
// touch more than once; the fires asked for before the next turn come as one. Main thread only.
#include "platform/ui/View.h"

#include <functional>
#include <memory>

class DVTouchForwardView : public ui::View
{
public:
    explicit DVTouchForwardView(ui::Rect frame = {});

    bool shouldNotify() const { return m_shouldNotify; }
    void setShouldNotify(bool on) { m_shouldNotify = on; }
    // The action; its target is held weakly (setTarget), so a gone target is never called.
    const std::function<void()>& action() const { return m_action; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    template <class C> void setTarget(const std::shared_ptr<C>& target, void (C::*method)())
    {
        std::weak_ptr<C> weak = target;
        m_action = [weak, method] {
            if (auto strong = weak.lock()) ((*strong).*method)();
        };
    }

    // Always null; schedules the action first when armed and the point is inside.
    ui::View* hitTest(ui::Point p, const ui::Event* event) override;

private:
    bool m_shouldNotify = false;
    std::function<void()> m_action;
    // Shared with the scheduled task: cleared when it runs, so repeated hit tests before then fire once.
    std::shared_ptr<bool> m_pending = std::make_shared<bool>(false);
};
