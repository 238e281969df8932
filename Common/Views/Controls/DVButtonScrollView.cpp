#include "Common/Views/Controls/DVButtonScrollView.h"

#include "platform/ui/Button.h"

bool DVButtonScrollView::touchesShouldCancelInContentView(ui::View& view) const
{
    if (dynamic_cast<ui::Button*>(&view)) return true;
    // The scroll view's standard answer: a control keeps its touch.
    return dynamic_cast<ui::Control*>(&view) == nullptr;
}
