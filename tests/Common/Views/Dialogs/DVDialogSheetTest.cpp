// The frame every dialog is built in, on each device profile: the table's box on the tablets (the large one
// too), the whole screen on every phone; the phone's sheet follows its container when the container
// changes size, the tablet's box keeps its size unless it is made to follow a container it is pushed into.
#include "Common/Views/Dialogs/DVDialogSheet.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct BoxMetrics
{
    Size size;
    int tag; // which entry the builder got
};
constexpr BoxMetrics kTabletBox{{420, 236}, 1};
constexpr BoxMetrics kPhoneSheet{DVDialogSheet::kFillsScreen, 2};

} // namespace

TEST(DVDialogSheet, IsTheTabletsBoxAndEveryPhonesScreenAndFollowsWhatItFills)
{
    struct Case
    {
        const char* profile;
        bool followsContainer;
        Size size;
        int tag;
        Size afterContainerGrows; // the container grows by 40 x 30 points
    };
    const Case cases[] = {
        {"ipad", false, {420, 236}, 1, {420, 236}},       {"ipadpro", false, {420, 236}, 1, {420, 236}},
        {"ipad", true, {420, 236}, 1, {460, 266}},        {"iphone4s", false, {320, 480}, 2, {360, 510}},
        {"iphone5", false, {320, 568}, 2, {360, 598}},    {"iphone6", false, {375, 667}, 2, {415, 697}},
        {"iphone6plus", true, {414, 736}, 2, {454, 766}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.followsContainer ? " following its container" : ""));
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        View scratch;
        LayoutContext ctx("ToySheet", scratch, host.profile());
        const auto [sheet, m] =
            DVDialogSheet::build(ctx, tabletAndPhones(kTabletBox, kPhoneSheet), c.followsContainer);
        EXPECT_EQ(m.tag, c.tag);
        EXPECT_EQ(sheet.fillsScreen, c.tag == 2);
        EXPECT_EQ(sheet.size, c.size);
        EXPECT_EQ(sheet.root->frame(), Rect({0, 0}, c.size));
        EXPECT_EQ(sheet.root->backgroundColor(), UIColorDVAdditional::greyBackgroundColor());

        auto container = make<View>(Rect({0, 0}, c.size));
        container->addSubview(sheet.root);
        container->setFrame(Rect(0, 0, c.size.width + 40, c.size.height + 30));
        container->layoutIfNeeded();
        EXPECT_EQ(sheet.root->frame().size, c.afterContainerGrows);
    }
}
