#pragma once
// The fixed palette of named interface colours (texts, buttons, table cells, waveform lines, group buttons).
// A few differ between phone and tablet; those take the profile of the device they are shown on. Any thread.
#include "platform/ui/Color.h"

namespace ui {
struct DeviceProfile;
}

namespace UIColorDVAdditional {

ui::Color overlayColor();
ui::Color greyBackgroundColor();
ui::Color greyMainMenuHeaderColor();
ui::Color textViewHeaderColor();
ui::Color textSectionLightHeaderColor();
ui::Color textSectionHeaderColor(const ui::DeviceProfile& profile);
ui::Color textSectionDarkHeaderColor();
ui::Color textEnabledColor();
ui::Color textDisabledColor();
ui::Color textFXEnabledColor();
ui::Color textFXDisabledColor();
ui::Color textFXDisabledDarkColor();
ui::Color textFXLabelColor();
ui::Color textFXLabelBkgColor();
ui::Color textFXLabelColorIpad();
ui::Color textFXLabelBkgColorIpad();
ui::Color textFieldPlaceholderColor();
ui::Color textFieldTextColor();
ui::Color buttonGreyTextColor();
ui::Color buttonGreyTextColorTouch();
ui::Color buttonGreyTextColorDisabled();
ui::Color buttonRedTextColor();
ui::Color buttonRedTextColorTouch();
ui::Color buttonRedTextColorDisabled();
ui::Color buttonGreenTextColor();
ui::Color buttonGreenTextColorTouch();
ui::Color buttonGreenTextColorDisabled();
ui::Color cellBackgroundNormal();
ui::Color cellBackgroundSelected();
ui::Color cellBackgroundHighlighted(const ui::DeviceProfile& profile);
ui::Color cellBackgroundLightNormal();
ui::Color cellBackgroundLightSelected();
ui::Color cellProjectBrowserHighlighted(const ui::DeviceProfile& profile);
ui::Color waveFormLineEnabledColor();
ui::Color waveFormLineDisabledColor();
ui::Color waveFormLineBraceColor();
ui::Color waveFormBraceColor();
ui::Color groupButtonTextColor();
ui::Color groupButtonTextColorMuted();
ui::Color groupButtonTextColorSelected();
ui::Color routingTriggerColor();

} // namespace UIColorDVAdditional
