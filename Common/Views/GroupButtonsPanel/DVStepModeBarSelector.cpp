/*
 * Keeps a bar number and a total and shows them between two arrow buttons. Arrow presses and a
 * total that falls below the shown bar both go through the two-argument setCurrentBar, which
 * stores the bar, redraws and then tells the delegate. The text and the enabled look are set in
 * one place, updateControls, which needs the subviews made by setup.
 */
#include "Common/Views/GroupButtonsPanel/DVStepModeBarSelector.h"

#include "Common/Additional/UIButton+DVAdditional.h"

#include <cstdio>

DVStepModeBarSelector::DVStepModeBarSelector(ui::Rect frame) : ui::View(frame)
{
    setup();
}

void DVStepModeBarSelector::setup()
{
    const double w = bounds().width(), h = bounds().height();
    // The arrows are subviews of the selector and die with it, so their actions may hold it plainly.
    decreseBarButton_ = ui::make<ui::Button>(ui::Rect{0, 0, h, h});
    decreseBarButton_->setBackgroundColor(ui::Color::clear());
    decreseBarButton_->accessibilityLabel = "Previous Bar";
    UIButtonDVAdditional::setResizeableImagesForAllStatesForeground(*decreseBarButton_,
                                                                    "step_mode_left_arrow");
    decreseBarButton_->addTarget([this](ui::Control&, const ui::Event*) { decreasePressed(); },
                                 ui::kTouchUpInside);
    addSubview(decreseBarButton_);

    increaseBarButton_ = ui::make<ui::Button>(ui::Rect{w - h, 0, h, h});
    increaseBarButton_->setBackgroundColor(ui::Color::clear());
    increaseBarButton_->accessibilityLabel = "Next Bar";
    UIButtonDVAdditional::setResizeableImagesForAllStatesForeground(*increaseBarButton_,
                                                                    "step_mode_right_arrow");
    increaseBarButton_->addTarget([this](ui::Control&, const ui::Event*) { increasePressed(); },
                                  ui::kTouchUpInside);
    addSubview(increaseBarButton_);

    barLabel_ = ui::make<ui::Label>(ui::Rect{0, 0, w, h - 2});
    barLabel_->setFont(ui::Font::named("HelveticaNeue", 14));
    barLabel_->setTextColor(ui::Color::white().withAlpha(0.6));
    barLabel_->setTextAlignment(ui::TextAlignment::Center);
    barLabel_->setBackgroundColor(ui::Color::clear());
    // The label is added last and spans both arrows, so it must not take the touches meant for
    // them.
    barLabel_->setUserInteractionEnabled(false);
    addSubview(barLabel_);

    setBackgroundColor(ui::Color::clear());
    // A new selector is disabled until told otherwise, so the first call must take effect.
    enabled_ = false;
    setEnabled(true);
}

void DVStepModeBarSelector::refresh()
{
    const double w = bounds().width(), h = bounds().height();
    decreseBarButton_->setFrame({0, 0, h, h});
    increaseBarButton_->setFrame({w - h, 0, h, h});
    barLabel_->setFrame({0, 0, w, h});
}

// Wraps at the low end: with 4 bars, a press on bar 1 goes to bar 4.
void DVStepModeBarSelector::decreasePressed()
{
    setCurrentBar(currentBar_ <= 1 ? totalBars_ : currentBar_ - 1, true);
}

void DVStepModeBarSelector::increasePressed()
{
    setCurrentBar(currentBar_ < totalBars_ ? currentBar_ + 1 : 1, true);
}

// The bar is stored as given, with no range check. Store and redraw come before the callback, so a
// delegate that reads currentBar() sees the new bar; it is called even when the bar is unchanged
// or shouldNotify is false.
void DVStepModeBarSelector::setCurrentBar(int bar, bool shouldNotify)
{
    currentBar_ = bar;
    updateControls();
    if (delegate_ != nullptr) delegate_->barChanged(currentBar_, shouldNotify);
}

void DVStepModeBarSelector::setTotalBars(int total)
{
    totalBars_ = total;
    if (totalBars_ >= currentBar_) {
        updateControls();
        return;
    }
    // Reached only when the total is below the shown bar: from bar 4, a total of 2 gives "Bar 2 of
    // 2", and a total of 0 gives "Bar 1 of 1".
    if (totalBars_ == 0) totalBars_ = 1;
    setCurrentBar(totalBars_, false);
}

void DVStepModeBarSelector::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    updateControls();
}

void DVStepModeBarSelector::updateControls()
{
    // Each int takes at most 11 characters, so the text needs at most 31 bytes with its
    // terminator.
    char text[48];
    std::snprintf(text, sizeof text, "Bar %d of %d", currentBar_, totalBars_);
    barLabel_->setText(text);
    const double alpha = enabled_ ? 1.0 : kDisabledAlpha;
    decreseBarButton_->setAlpha(alpha);
    increaseBarButton_->setAlpha(alpha);
    setAlpha(alpha);
    decreseBarButton_->setEnabled(enabled_);
    increaseBarButton_->setEnabled(enabled_);
    setUserInteractionEnabled(enabled_);
}
