/*
 * Lets a drag take the touch from every content view.
 */
#include "Common/Views/Performance/DVPatternEditScrollView.h"

bool DVPatternEditScrollView::touchesShouldCancelInContentView(ui::View&) const
{
    return true;
}
