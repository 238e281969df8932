#pragma once
// The right half of the tablet mixer: the four group strips side by side under the group buttons, which
// the root lends to this half while the mixer is shown. The strips' meters run while the transport plays
// and the mixer is active. Main thread only.
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>

class DVMixerRightViewController : public ui::ViewController, public DVFXFaderDelegate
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

    // The group buttons redraw, the strips show the project, and the meters start while playing.
    void refresh();
    // Whether the mixer is shown: playback started on another screen starts no meter.
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    void startPlaying();
    void stopPlaying();
    void updateColors();

    // DVFXFaderDelegate
    void muteDidChange(bool changed) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    DVFXFaderViewController& fxFaderView(int group) const { return *m_strips[index(group)]; }
    ui::View* fader(int group) const { return m_faders[index(group)].get(); }
    const std::array<ui::LayoutConstant, 3>& faderSpacing() const { return m_faderSpacing; }

    static void registerLayout();
    // The mixer's area on a screen (below the toolbar, right of the left control panel) and this half's
    // width in it; the left half takes the rest.
    static ui::Size mixerArea(const ui::DeviceProfile& profile);
    static double widthOnScreen(const ui::DeviceProfile& profile);

private:
    static void build(ui::LayoutContext& ctx, DVMixerRightViewController& owner);
    static std::size_t index(int group)
    {
        return static_cast<std::size_t>(group < 0 ? 0 : group > 3 ? 3 : group);
    }

    std::array<ui::Ref<ui::View>, 4> m_faders;
    std::array<ui::Ref<DVFXFaderViewController>, 4> m_strips;
    std::array<ui::LayoutConstant, 3> m_faderSpacing;
    bool m_active = false;
};
