#pragma once
// The frame every dialog is built in: a grey box of the dialog's own size on the tablet, the whole screen on
// a phone, following the screen's size. The size comes from the dialog's variant table, chosen by the profile
// the layout is built for, so the layout check and the window see the same frame. Main thread only.
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/View.h"

#include <string>
#include <utility>
#include <vector>

struct DVDialogSheet
{
    // The size of a sheet that fills the screen.
    static constexpr ui::Size kFillsScreen{0, 0};

    template <class M> using Variants = std::vector<std::pair<std::string, M>>;

    // Builds the frame of the profile's entry of `table`, whose metrics hold `ui::Size size` (kFillsScreen on
    // a phone), and returns it with those metrics for the rest of the builder:
    //   const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics,
    //   kPhoneMetrics));
    template <class M>
    static std::pair<DVDialogSheet, M> build(ui::LayoutContext& ctx, const Variants<M>& table,
                                             bool followsContainer = false)
    {
        const M metrics = ui::variantMetrics<M>(ctx.profile(), table);
        return {frame(ctx.profile(), metrics.size, followsContainer), metrics};
    }
    // The frame for a size taken from a variant table. `followsContainer`: a sheet pushed into another
    // screen's container follows that container's size on the tablet as well.
    static DVDialogSheet frame(const ui::DeviceProfile& profile, ui::Size size,
                               bool followsContainer = false);

    // Places a full-screen sheet's header title beside the button at the header's left edge: centred on the
    // screen where the title clears the button on both sides, else centred in the room right of the button
    // (a narrow phone), so that the two never share a point. Call once the title's text and font are set.
    static void placeHeaderTitle(ui::Label& title, const ui::View& leftButton, double width);

    ui::Ref<ui::View> root;
    ui::Size size;
    bool fillsScreen = false;
};
