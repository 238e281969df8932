#pragma once
// The scroll view under the sample edit page's controls: a drag that moves a slider's thumb never scrolls.
// Main thread only.
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"

class DVSampleEditScrollView : public ui::ScrollView, private ui::GestureRecognizerDelegate
{
public:
    explicit DVSampleEditScrollView(ui::Rect frame = {});
    // Whether a drag that starts on `view` takes its touch: not from a slider whose thumb is held.
    bool touchesShouldCancelInContentView(ui::View& view) const;

private:
    bool shouldBegin(ui::GestureRecognizer&) override;
};
