/*
 * Runs a table of palette functions, one row a colour, against the device profiles and compares
 * the result with the row's phone or pad value. Fixed colours and device-dependent ones share one
 * call signature, so a single loop covers both.
 */
#include "Common/Additional/UIColor+DVAdditional.h"

#include "platform/ui/DeviceProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace UIColorDVAdditional;

TEST(UIColorDVAdditional, PaletteAndDeviceVariants)
{
    struct Case
    {
        const char* name;
        std::function<ui::Color(const ui::DeviceProfile&)> get;
        ui::Color phone, pad;
    };
    // The fixed colours ignore the device.
    const auto fixed = [](ui::Color (*colour)()) {
        // The wrapper takes the profile and drops it, which gives a function without parameters
        // the signature of Case::get. The pointer is captured by value, so the closure stays valid
        // after fixed returns.
        return [colour](const ui::DeviceProfile&) { return colour(); };
    };
    const auto grey = [](double v) { return ui::Color::from255(v, v, v); };
    for (const Case& c : std::to_array<Case>({
             {"overlay", fixed(&overlayColor), {0, 0, 0, 0.7}, {0, 0, 0, 0.7}},
             {"greyBackground",
              fixed(&greyBackgroundColor),
              {0.298, 0.298, 0.298, 1},
              {0.298, 0.298, 0.298, 1}},
             {"textSectionHeader", &textSectionHeaderColor, {1, 1, 1, 0.7}, grey(200)},
             {"cellBackgroundHighlighted", &cellBackgroundHighlighted, grey(59), {0, 0, 0, 0.08}},
             {"cellProjectBrowserHighlighted", &cellProjectBrowserHighlighted, grey(59), grey(41)},
             {"buttonRedTextColorDisabled", fixed(&buttonRedTextColorDisabled),
              ui::Color::from255(192, 62, 45, 0.15), ui::Color::from255(192, 62, 45, 0.15)},
             {"groupButtonTextColor", fixed(&groupButtonTextColor), ui::Color::from255(7, 49, 68, 0.91),
              ui::Color::from255(7, 49, 68, 0.91)},
             {"textFieldTextColor", fixed(&textFieldTextColor), ui::Color::from255(192, 192, 190),
              ui::Color::from255(192, 192, 190)},
             {"routingTrigger", fixed(&routingTriggerColor), ui::Color::from255(32, 186, 42),
              ui::Color::from255(32, 186, 42)},
         })) {
        SCOPED_TRACE(c.name);
        for (const ui::DeviceProfile& profile : ui::DeviceProfile::all()) {
            SCOPED_TRACE(profile.name);
            // A fixed colour has the same value in both columns, so a device dependence creeping
            // into it fails here on one kind of profile.
            EXPECT_EQ(c.get(profile), profile.isPad() ? c.pad : c.phone);
        }
    }
}
