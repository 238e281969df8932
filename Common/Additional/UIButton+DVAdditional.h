#pragma once
// Button additions: state images from one base name, resizable on/off images, the user attributes layouts
// set (icon and background image names) and the dialog-button style.
#include "platform/ui/Button.h"

#include <string>
#include <string_view>

namespace UIButtonDVAdditional {

// What iconImageName and backgroundImageName read back: the names set are not stored.
inline constexpr std::string_view kUnstoredName = "DONTUSETHIS!";

// Foreground images "<name>", "<name>Touch", "<name>Down", "<name>DownTouch", "<name>Disabled" for normal,
// highlighted, selected, selected + highlighted and disabled.
void setImagesForAllStates(ui::Button& button, std::string_view name);
// Foreground images "<name>_off" (normal), "_on" (selected), "_off_pressed" (highlighted, else "_off"),
// "_on_pressed" (selected + highlighted, else "_on"), "_disabled" (disabled), as they are.
void setResizeableImagesForAllStatesForeground(ui::Button& button, std::string_view name);
// The same names and fallbacks as background images, each resizable with 10-point caps (stretch).
void setResizeableImagesForAllStatesBackground(ui::Button& button, std::string_view name);
void setResizeableImagesForAllStates(ui::Button& button, std::string_view foreground,
                                     std::string_view background);
// The user attributes of layouts.
void setIconImageName(ui::Button& button, std::string_view name);
void setBackgroundImageName(ui::Button& button, std::string_view name);
std::string iconImageName(const ui::Button& button);
std::string backgroundImageName(const ui::Button& button);

// The dialog button: background "<style>" (normal) and "<style>Touch" (highlighted, disabled) with caps top
// 5, left `inset`, bottom 10, right (width of the first) - inset - 1; the title for normal and highlighted;
// the font "HelveticaNeue-<textStyle>" at 16 points; grey title colours; title edge insets top -1.
void setDialogStyle(ui::Button& button, std::string_view style, const std::string& title, double inset,
                    std::string_view textStyle);

} // namespace UIButtonDVAdditional
