/*
 * Supplies the interface's palette as functions that build a colour on each call. Most colours are
 * fixed; those that differ between tablets and phones take a device profile and read one field of
 * the set deviceColours selects. Components run from 0 to 255 with from255 and from 0 to 1 with
 * fromWhite, while alpha runs from 0 to 1 in both. Translucent entries depend on what lies beneath
 * them, so the result on screen changes with the background.
 */
#include "Common/Additional/UIColor+DVAdditional.h"

#include "platform/ui/Layouts.h"

namespace UIColorDVAdditional {

namespace {

// The colours that differ between the tablets and the phones.
struct DeviceColours
{
    // The two sets below are initialised by position, so a new or moved field needs the same
    // change in both lists.
    ui::Color textSectionHeader;
    ui::Color cellBackgroundHighlighted;
    ui::Color cellProjectBrowserHighlighted;
};

DeviceColours deviceColours(const ui::DeviceProfile& profile)
{
    // Both sets are built once, on the first call, and then shared; C++ makes the initialisation
    // of such local statics thread-safe.
    static const DeviceColours tablet{ui::Color::from255(200, 200, 200), ui::Color::black().withAlpha(0.08),
                                      ui::Color::from255(41, 41, 41)};
    static const DeviceColours phone{ui::Color::fromWhite(1, 0.7), ui::Color::from255(59, 59, 59),
                                     ui::Color::from255(59, 59, 59)};
    // The device choice is made here alone, so the functions taking a profile cannot disagree
    // about which set applies.
    return ui::variantMetrics<DeviceColours>(profile, ui::tabletAndPhones(tablet, phone));
}

} // namespace

// Lets 30% of the content beneath show through.
ui::Color overlayColor()
{
    return ui::Color::black().withAlpha(0.7);
}

ui::Color greyBackgroundColor()
{
    // About 76 on the 0 to 255 scale (0.298 * 255 = 75.99).
    return ui::Color::fromWhite(0.298);
}

ui::Color greyMainMenuHeaderColor()
{
    return ui::Color::from255(110, 110, 110);
}

ui::Color textViewHeaderColor()
{
    return ui::Color::fromWhite(1, 0.6);
}

ui::Color textSectionLightHeaderColor()
{
    return ui::Color::from255(157, 157, 157);
}

ui::Color textSectionHeaderColor(const ui::DeviceProfile& profile)
{
    return deviceColours(profile).textSectionHeader;
}

ui::Color textSectionDarkHeaderColor()
{
    // Over the 46 grey of cellBackgroundNormal() this blends to about 130: 0.4 * 255 + 0.6 * 46 =
    // 129.6.
    return ui::Color::fromWhite(1, 0.4);
}

ui::Color textEnabledColor()
{
    return ui::Color::from255(192, 192, 192);
}

ui::Color textDisabledColor()
{
    return ui::Color::from255(107, 107, 107);
}

ui::Color textFXEnabledColor()
{
    // The same grey as textEnabledColor(), held separately, so a change to one does not reach the
    // other.
    return ui::Color::from255(192, 192, 192);
}

ui::Color textFXDisabledColor()
{
    return ui::Color::fromWhite(1, 0.7);
}

ui::Color textFXDisabledDarkColor()
{
    return ui::Color::fromWhite(1, 0.1);
}

ui::Color textFXLabelColor()
{
    return ui::Color::from255(150, 150, 150);
}

ui::Color textFXLabelBkgColor()
{
    return ui::Color::from255(43, 43, 43);
}

// The tablet variant is a function of its own here, so the caller picks it rather than passing a
// profile.
ui::Color textFXLabelColorIpad()
{
    return ui::Color::from255(128, 128, 128);
}

ui::Color textFXLabelBkgColorIpad()
{
    return ui::Color::from255(35, 35, 35);
}

ui::Color textFieldPlaceholderColor()
{
    return ui::Color::from255(85, 85, 85);
}

ui::Color textFieldTextColor()
{
    // Blue is 190, not 192, so this is very slightly warmer than the grey of textEnabledColor().
    return ui::Color::from255(192, 192, 190);
}

ui::Color buttonGreyTextColor()
{
    return ui::Color::from255(177, 177, 177);
}

ui::Color buttonGreyTextColorTouch()
{
    return ui::Color::from255(146, 146, 146);
}

ui::Color buttonGreyTextColorDisabled()
{
    // At 5% white the text almost disappears; setDialogStyle uses it for a disabled title.
    return ui::Color::fromWhite(1, 0.05);
}

ui::Color buttonRedTextColor()
{
    return ui::Color::from255(252, 67, 41);
}

ui::Color buttonRedTextColorTouch()
{
    return ui::Color::from255(192, 62, 45);
}

ui::Color buttonRedTextColorDisabled()
{
    // The pressed red at 15% alpha, so the two should be changed together.
    return ui::Color::from255(192, 62, 45, 0.15);
}

ui::Color buttonGreenTextColor()
{
    return ui::Color::from255(155, 209, 63);
}

ui::Color buttonGreenTextColorTouch()
{
    return ui::Color::from255(117, 150, 62);
}

ui::Color buttonGreenTextColorDisabled()
{
    // Follows the same pattern as the red: the pressed green at 15% alpha.
    return ui::Color::from255(117, 150, 62, 0.15);
}

ui::Color cellBackgroundNormal()
{
    return ui::Color::from255(46, 46, 46);
}

ui::Color cellBackgroundSelected()
{
    // Ten levels darker than the normal cell (46 to 36); the light pair keeps the same step, 61 to
    // 51.
    return ui::Color::from255(36, 36, 36);
}

// On tablets this is black at 8%, which darkens whatever the cell shows; on phones it is an opaque
// grey of 59 that covers it.
ui::Color cellBackgroundHighlighted(const ui::DeviceProfile& profile)
{
    return deviceColours(profile).cellBackgroundHighlighted;
}

ui::Color cellBackgroundLightNormal()
{
    return ui::Color::from255(61, 61, 61);
}

ui::Color cellBackgroundLightSelected()
{
    return ui::Color::from255(51, 51, 51);
}

ui::Color cellProjectBrowserHighlighted(const ui::DeviceProfile& profile)
{
    // Opaque on both kinds of device: 41 on tablets, 59 on phones.
    return deviceColours(profile).cellProjectBrowserHighlighted;
}

ui::Color waveFormLineEnabledColor()
{
    return ui::Color::from255(255, 136, 51);
}

ui::Color waveFormLineDisabledColor()
{
    return ui::Color::from255(153, 153, 153);
}

ui::Color waveFormLineBraceColor()
{
    return ui::Color::from255(52, 52, 52);
}

ui::Color waveFormBraceColor()
{
    return ui::Color::from255(26, 26, 26);
}

ui::Color groupButtonTextColor()
{
    // The only one of the three group button text colours with transparency, so a little of the
    // button's own colour comes through.
    return ui::Color::from255(7, 49, 68, 0.91);
}

ui::Color groupButtonTextColorMuted()
{
    return ui::Color::from255(42, 42, 42);
}

ui::Color groupButtonTextColorSelected()
{
    return ui::Color::from255(14, 41, 53);
}

ui::Color routingTriggerColor()
{
    return ui::Color::from255(32, 186, 42);
}

} // namespace UIColorDVAdditional
