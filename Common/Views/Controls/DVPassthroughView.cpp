/*
 * Claims a point if a visible, interactive subview does or if it lies outside the transparent
 * rectangle, whatever the view's bounds.
 */
#include "Common/Views/Controls/DVPassthroughView.h"

bool DVPassthroughView::pointInside(ui::Point p, const ui::Event* event) const
{
    for (const auto& sub : subviews()) {
        if (sub->isHidden() || !sub->isUserInteractionEnabled()) continue;
        if (sub->pointInside(convert(p, sub.get()), event)) return true;
    }
    return !m_transparentRect.contains(p);
}
