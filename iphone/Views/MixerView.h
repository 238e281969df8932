#pragma once
// The phone's mixer, below the performance view in the root's scroll view. Three tabs along its bottom:
// Mixer shows the four group strips; FX1 and FX2 show the XY panel of one effect unit above the strips,
// which keep only their send buttons. Tapping a unit's effect name slides the effect list over the whole
// root. Main thread only.
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "Common/Views/Mixer/DVMixerEffectUnits.h"
#include "Common/Views/Root/DVRootBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MixerViewHooks
{
    // The view the effect list slides over (the root's view); the mixer's own view when empty.
    std::function<ui::View*()> rootView;
    // The screen the root shows; the meters start with playback only on the mixer.
    std::function<DVScreen()> currentScreen;
};

class MixerView : public ui::ViewController, public DVFXFaderDelegate, public DVFXControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "MixerView";

    explicit MixerView(MixerViewHooks hooks = {});
    ~MixerView() override;

    // The group buttons redraw, the strips show the project, and the meters start while playing.
    void refresh();
    // Shows each unit's selected effect (the engine is left as it is).
    void activateView();
    void startPlaying();
    void stopPlaying();
    // Rebuilds both units' effect names (on load and when the feature toggles were read again).
    void initFXList();
    void clickMixer();
    void clickFX1();
    void clickFX2();
    void adjustFadersToMixer();
    void adjustFadersToFXEdit();
    void updateColors();
    void processSequencerWillStartPlaying();
    // The shown tab: 0 Mixer, 1 FX1, 2 FX2.
    int mode() const { return m_mode; }

    // DVFXFaderDelegate
    void muteDidChange(bool changed) override;
    // DVFXControllerDelegate
    void showEffectsForController(DVFXViewController& panel) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    DVFXFaderViewController& fxFaderView(int group) const { return *m_strips[index4(group)]; }
    ui::View* fader(int group) const { return m_faders[index4(group)].get(); }
    DVFXViewController* fxView1() const { return m_fxView1.get(); }
    DVFXViewController* fxView2() const { return m_fxView2.get(); }
    ui::View* fx1() const { return m_fx1.get(); }
    ui::View* fx2() const { return m_fx2.get(); }
    ui::Button* btnMixer() const { return m_btnMixer.get(); }
    ui::Button* btnFX1() const { return m_btnFX1.get(); }
    ui::Button* btnFX2() const { return m_btnFX2.get(); }
    ui::ImageView* topLine() const { return m_topLine.get(); }
    DVMixerEffectUnits& units() { return m_units; }
    DVFXSelection* fxSelection() const { return m_units.fxSelection(); }

    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, MixerView& owner);
    static std::size_t index4(int group)
    {
        return static_cast<std::size_t>(group < 0 ? 0 : group > 3 ? 3 : group);
    }
    void updateBottomBarForMode(int mode);
    void placePanel(DVFXViewController& panel, const ui::View& placeholder);

    MixerViewHooks m_hooks;
    std::array<ui::Ref<ui::View>, 4> m_faders;
    std::array<ui::Ref<DVFXFaderViewController>, 4> m_strips;
    ui::Ref<ui::View> m_fx1;
    ui::Ref<ui::View> m_fx2;
    ui::Ref<DVFXViewController> m_fxView1;
    ui::Ref<DVFXViewController> m_fxView2;
    ui::Ref<ui::Button> m_btnMixer;
    ui::Ref<ui::Button> m_btnFX1;
    ui::Ref<ui::Button> m_btnFX2;
    ui::Ref<ui::ImageView> m_topLine;
    DVMixerEffectUnits m_units;
    double m_panelHeight = 0; // the panels' own height, kept when a short screen scales them down
    int m_mode = 0;
    bool m_metersRunning = false; // between startPlaying and stopPlaying
};
