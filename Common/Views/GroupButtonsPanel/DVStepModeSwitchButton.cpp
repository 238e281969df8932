/*
 * Centres the icon on a button and changes the mode flag, the selected state and the icon's
 * picture together: setActiveNotes sets all three for pad selection, setActivePad for the step
 * grid.
 */
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchButton.h"

#include "Common/Consts/DVColorConsts.h"

#include <cmath>

DVStepModeSwitchButton::DVStepModeSwitchButton(const ui::DeviceProfile& profile, ui::Rect frame)
    : ui::Button(frame)
{
    setupLayout(profile);
}

ui::Color DVStepModeSwitchButton::orangeColor()
{
    return ui::Color::from255(255, 136, 51);
}

void DVStepModeSwitchButton::setupLayout(const ui::DeviceProfile& profile)
{
    setSelected(false);
    const double w = bounds().width(), h = bounds().height();
    // Rounded down to whole points: at a width of 44, 22 - 9.5 = 12.5 puts the icon at x 12.
    icon_ = ui::make<DVStepModeSwitchIcon>(
        profile, ui::Rect{std::floor(w / 2 - DVStepModeSwitchIcon::kSide / 2),
                          std::floor(h / 2 - DVStepModeSwitchIcon::kSide / 2), DVStepModeSwitchIcon::kSide,
                          DVStepModeSwitchIcon::kSide});
    // This first colour also gives the icon its greys, which start out clear; no redraw is asked
    // for here.
    icon_->setColor(orangeColor(), false);
    addSubview(icon_);
}

void DVStepModeSwitchButton::refreshLayout()
{
    const ui::Size s = icon_->frame().size;
    icon_->setFrame({std::floor(bounds().width() / 2 - s.width / 2),
                     std::floor(bounds().height() / 2 - s.height / 2), s.width, s.height});
}

void DVStepModeSwitchButton::setColorIndex(int colorIndex, bool update)
{
    icon_->setColor(DVColorConsts::getColor(colorIndex), update);
}

void DVStepModeSwitchButton::setEnabled(bool enabled)
{
    ui::Button::setEnabled(enabled);
    setAlpha(enabled ? 1.0 : kDisabledAlpha);
}

void DVStepModeSwitchButton::setActiveNotes(std::vector<bool> notes)
{
    padSelectionMode_ = true;
    setSelected(true);
    icon_->updateForSteps(std::move(notes));
}

void DVStepModeSwitchButton::setActivePad(int pad)
{
    padSelectionMode_ = false;
    setSelected(false);
    icon_->updateForPadIndex(pad);
}
