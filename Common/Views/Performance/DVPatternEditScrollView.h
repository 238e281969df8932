#pragma once
// The scroll view that holds the phone pattern edit menu's buttons: a drag that starts on a button cancels
// the button's touch and scrolls, also with delayed content touches off (so a button reacts at once). The
// platform's scroll view already cancels content touches when its pan takes over; this view says so for
// every view, buttons included. Main thread only.
#include "platform/ui/ScrollView.h"

class DVPatternEditScrollView : public ui::ScrollView
{
public:
    using ui::ScrollView::ScrollView;
    // Whether a drag that starts on `view` takes its touch: always.
    bool touchesShouldCancelInContentView(ui::View& view) const;
};
