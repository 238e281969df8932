#pragma once
// The right half of the tablet mixer: the four group strips side by side under the group buttons, which
// the root lends to this half while the mixer is shown. What the strips do is the mixers' (their meters run
// while the transport plays and the mixer is active); this half spaces them. Main thread only.
#include "Common/Views/Mixer/DVMixerStripsPanel.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>

class DVMixerRightViewController : public DVMixerStripsPanel
{
public:
    static constexpr const char* kLayoutName = "DVMixerRightViewController";
    // The gap between neighbouring strips.
    static constexpr double kFaderSpacing = 16;
    static constexpr double kFaderSpacingPro = 17;
    // The group buttons' strip at the top, kept free.
    static constexpr double kGroupButtonsHeight = 64;

    DVMixerRightViewController();
    ~DVMixerRightViewController() override;

    // Whether the mixer is shown: playback started on another screen starts no meter.
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::array<ui::LayoutConstant, 3>& faderSpacing() const { return m_faderSpacing; }

    static void registerLayout();
    // The mixer's area on a screen (below the toolbar, right of the left control panel) and this half's
    // width in it; the left half takes the rest.
    static ui::Size mixerArea(const ui::DeviceProfile& profile);
    static double widthOnScreen(const ui::DeviceProfile& profile);

protected:
    bool isMixerShown() const override { return m_active; }
    bool metersStartOnRefresh() const override { return m_active; }

private:
    static void build(ui::LayoutContext& ctx, DVMixerRightViewController& owner);

    std::array<ui::LayoutConstant, 3> m_faderSpacing;
    double m_stripSpacing = kFaderSpacing; // from the build: the spacing's constant on its device
    bool m_active = false;
};
