#include "Common/Additional/UIColor+DVAdditional.h"

#include "Common/Additional/UIDevice+Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace UIColorDVAdditional;

TEST(UIColorDVAdditional, PaletteAndDeviceVariants)
{
    struct Case
    {
        const char* name;
        std::function<ui::Color()> get;
        ui::Color phone, pad;
    };
    const auto grey = [](double v) { return ui::Color::from255(v, v, v); };
    for (const Case& c : std::to_array<Case>({
             {"overlay", &overlayColor, {0, 0, 0, 0.7}, {0, 0, 0, 0.7}},
             {"greyBackground", &greyBackgroundColor, {0.298, 0.298, 0.298, 1}, {0.298, 0.298, 0.298, 1}},
             {"textSectionHeader", &textSectionHeaderColor, {1, 1, 1, 0.7}, grey(200)},
             {"cellBackgroundHighlighted", &cellBackgroundHighlighted, grey(59), {0, 0, 0, 0.08}},
             {"cellProjectBrowserHighlighted", &cellProjectBrowserHighlighted, grey(59), grey(41)},
             {"buttonRedTextColorDisabled", &buttonRedTextColorDisabled,
              ui::Color::from255(192, 62, 45, 0.15), ui::Color::from255(192, 62, 45, 0.15)},
             {"groupButtonTextColor", &groupButtonTextColor, ui::Color::from255(7, 49, 68, 0.91),
              ui::Color::from255(7, 49, 68, 0.91)},
             {"textFieldTextColor", &textFieldTextColor, ui::Color::from255(192, 192, 190),
              ui::Color::from255(192, 192, 190)},
             {"routingTrigger", &routingTriggerColor, ui::Color::from255(32, 186, 42),
              ui::Color::from255(32, 186, 42)},
         })) {
        SCOPED_TRACE(c.name);
        UIDevicePlatform::setMachineName("iPhone7,2");
        EXPECT_EQ(c.get(), c.phone);
        UIDevicePlatform::setMachineName("iPad5,3");
        EXPECT_EQ(c.get(), c.pad);
    }
    UIDevicePlatform::setMachineName("");
}
