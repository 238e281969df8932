/*
 * Turns a hit test into a delayed callback and lets the touch fall through.
 */
#include "Common/Views/Input/DVTouchForwardView.h"

#include "platform/foundation/RunLoop.h"

DVTouchForwardView::DVTouchForwardView(ui::Rect frame) : ui::View(frame) {}

ui::View* DVTouchForwardView::hitTest(ui::Point p, const ui::Event* event)
{
    if (isUserInteractionEnabled() && pointInside(p, event) && m_shouldNotify && m_action && !*m_pending) {
        *m_pending = true;
        // The task holds its own copies, so it does not depend on the view still existing.
        foundation::RunLoop::main().performAfterDelay(0, [action = m_action, pending = m_pending] {
            *pending = false;
            action();
        });
    }
    return nullptr;
}
