#pragma once
// The bar selector of step mode: "Bar %d of %d" between a left and a right arrow that step through the bars
// of the selected pattern, wrapping at both ends. Each arrow press reports the new bar to the delegate with
// notify set; a clamp when the pattern gets shorter reports it with notify clear. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class DVStepModeBarSelectorDelegate
{
public:
    virtual ~DVStepModeBarSelectorDelegate() = default;
    // bar is 1-based.
    virtual void barChanged(int bar, bool shouldNotify) = 0;
};

class DVStepModeBarSelector : public ui::View
{
public:
    static constexpr double kDisabledAlpha = 0.5;

    explicit DVStepModeBarSelector(ui::Rect frame = {});

    // Places the arrows and the label again for the present size; the owner calls it after layout.
    void refresh();
    void decreasePressed();
    void increasePressed();
    void setCurrentBar(int bar, bool shouldNotify);
    // Stores the bar only; the label keeps its text until the next update.
    void setCurrentBar(int bar) { currentBar_ = bar; }
    // Redraws when the total is not below the shown bar, else moves the shown bar to the total (a total of
    // 0 then counts as 1) and tells the delegate without notify.
    void setTotalBars(int total);
    void setEnabled(bool enabled);
    void updateControls();

    int totalBars() const { return totalBars_; }
    int currentBar() const { return currentBar_; }
    bool enabled() const { return enabled_; }
    DVStepModeBarSelectorDelegate* delegate() const { return delegate_; }
    void setDelegate(DVStepModeBarSelectorDelegate* delegate) { delegate_ = delegate; }
    ui::Button& decreseBarButton() const { return *decreseBarButton_; }
    ui::Button& increaseBarButton() const { return *increaseBarButton_; }
    ui::Label& barLabel() const { return *barLabel_; }

private:
    void setup();

    bool enabled_ = false;
    int totalBars_ = 0;
    int currentBar_ = 0;
    ui::Ref<ui::Button> decreseBarButton_;
    ui::Ref<ui::Button> increaseBarButton_;
    ui::Ref<ui::Label> barLabel_;
    DVStepModeBarSelectorDelegate* delegate_ = nullptr;
};
