/*
 * Holds one of two pictures, a lit pad or a set of steps, and hands the current one to the grid
 * drawing. A set steps_ wins in draw, so updateForPadIndex has to reset it.
 */
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIcon.h"

#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {

// The grey of the unlit pads, of 255.
constexpr double kTabletOffWhite = 139, kPhoneOffWhite = 125;

} // namespace

DVStepModeSwitchIcon::DVStepModeSwitchIcon(const ui::DeviceProfile& profile, ui::Rect frame)
    : ui::View(frame),
      offWhite_(ui::variantMetrics<double>(profile, ui::tabletAndPhones(kTabletOffWhite, kPhoneOffWhite)))
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void DVStepModeSwitchIcon::setColor(const ui::Color& color, bool update)
{
    if (color == onColor_) return;
    onColor_ = color;
    offColor_ = ui::Color::fromWhite(offWhite_ / 255.0);
    offColorSteps_ = ui::Color::fromWhite(117.0 / 255.0);
    if (update) setNeedsDisplay();
}

void DVStepModeSwitchIcon::updateForPadIndex(int index)
{
    padIndex_ = index;
    steps_.reset();
    setNeedsDisplay();
}

void DVStepModeSwitchIcon::updateForSteps(std::vector<bool> steps)
{
    // Clearing first turns missing steps off: 8 given steps leave flags 8 to 15 false. The copy
    // must come before the move, which gives the vector's contents away.
    stepFlags_.fill(false);
    std::copy_n(steps.begin(), std::min<std::size_t>(steps.size(), stepFlags_.size()), stepFlags_.begin());
    steps_ = std::move(steps);
    padIndex_ = -1;
    setNeedsDisplay();
}

void DVStepModeSwitchIcon::draw(ui::GraphicsContext& ctx, const ui::Rect&)
{
    ctx.clearRect(bounds());
    // Without steps, a negative pad index leaves the icon blank, while an index above 15 draws the
    // grid with no pad lit.
    if (steps_)
        DVStepModeSwitchIconDrawing::drawActiveSteps(ctx, bounds(), onColor_, offColorSteps_, stepFlags_);
    else if (padIndex_ >= 0)
        DVStepModeSwitchIconDrawing::drawSelectedPad(ctx, bounds(), onColor_, offColor_, padIndex_);
}
