#pragma once
// A scroll view whose buttons can still be dragged to scroll: a drag that starts on a button takes the
// touch from it. Main thread only.
#include "platform/ui/ScrollView.h"

class DVButtonScrollView : public ui::ScrollView
{
public:
    using ui::ScrollView::ScrollView;

    // Whether a drag that starts on `view` cancels its touch and scrolls.
    virtual bool touchesShouldCancelInContentView(ui::View& view) const;
};
