#pragma once
// The 19-point icon of the step-mode switch: either one pad lit among 16 (while the step grid shows) or the
// 16 steps of that pad in the focused bar (while the pad selection shows). Takes no touches. Main thread.
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIconDrawing.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace ui {
struct DeviceProfile;
}

class DVStepModeSwitchIcon : public ui::View
{
public:
    static constexpr double kSide = 19;

    // The icon as it looks on the device of `profile` (the unlit pads are a shade darker on phones).
    DVStepModeSwitchIcon(const ui::DeviceProfile& profile, ui::Rect frame);

    // Nothing when the colour is the present one, even with update set.
    void setColor(const ui::Color& color, bool update);
    void updateForPadIndex(int index);
    // The first 16 elements; missing ones count as off, further ones are ignored.
    void updateForSteps(std::vector<bool> steps);

    int padIndex() const { return padIndex_; }
    const ui::Color& onColor() const { return onColor_; }
    const ui::Color& offColor() const { return offColor_; }
    const ui::Color& offColorSteps() const { return offColorSteps_; }
    const std::optional<std::vector<bool>>& steps() const { return steps_; }
    const DVStepModeSwitchIconDrawing::StepFlags& stepFlags() const { return stepFlags_; }

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    double offWhite_;
    int padIndex_ = 0;
    ui::Color onColor_ = ui::Color::clear();
    ui::Color offColor_ = ui::Color::clear();
    ui::Color offColorSteps_ = ui::Color::clear();
    std::optional<std::vector<bool>> steps_;
    DVStepModeSwitchIconDrawing::StepFlags stepFlags_{};
};
