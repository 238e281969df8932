#pragma once
// The step-mode switch: toggles the pads page between pad selection and the step grid; its icon previews
// the other view (the steps of the pad while the pads show, the pad while the steps show). Main thread.
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchIcon.h"
#include "platform/ui/Button.h"

#include <vector>

class DVStepModeSwitchButton : public ui::Button
{
public:
    static constexpr double kDisabledAlpha = 0.5;

    // The switch as the group panel's layout makes it for the device of `profile`.
    DVStepModeSwitchButton(const ui::DeviceProfile& profile, ui::Rect frame);

    // Centres the icon at its own size.
    void refreshLayout();
    // The icon takes the palette colour of the pad colour index.
    void setColorIndex(int colorIndex, bool update);
    void setEnabled(bool enabled) override;
    // The icon shows the steps; the pads page shows the pad selection.
    void setActiveNotes(std::vector<bool> notes);
    // The icon shows the pad; the pads page shows the step grid.
    void setActivePad(int pad);

    bool padSelectionMode() const { return padSelectionMode_; }
    DVStepModeSwitchIcon& icon() const { return *icon_; }
    static ui::Color orangeColor();

private:
    void setupLayout(const ui::DeviceProfile& profile);

    bool padSelectionMode_ = false;
    ui::Ref<DVStepModeSwitchIcon> icon_;
};
