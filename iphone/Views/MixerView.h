#pragma once
// The phone's mixer, below the performance view in the root's scroll view. Three tabs along its bottom:
// Mixer shows the four group strips; FX1 and FX2 show the XY panel of one effect unit above the strips,
// which keep only their send buttons. Tapping a unit's effect name slides the effect list over the whole
// root. What the strips and the effect units do is the mixers' (DVMixerStripsPanel, DVMixerEffectUnits);
// this view lays them out and switches the tabs. Main thread only.
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "Common/Views/Mixer/DVMixerEffectUnits.h"
#include "Common/Views/Mixer/DVMixerStripsPanel.h"
#include "Common/Views/Root/DVRootBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MixerView : public DVMixerStripsPanel, public DVFXControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "MixerView";
    // How much taller a short phone's root makes the mixer while it shows: the strip the bottom toolbar
    // leaves as it slides away. The layout's height leaves that room below the mixer.
    static constexpr double kShortGrowth = 17;

    // `shell` (not owned): the effect list slides over its root view, and playback starts the meters only
    // while the mixer is the screen shown.
    explicit MixerView(DVAppShell& shell);
    ~MixerView() override;

    // Shows each unit's selected effect (the engine is left as it is).
    void activateView();
    // Rebuilds both units' effect names (on load and when the feature toggles were read again).
    void initFXList();
    void clickMixer();
    void clickFX1();
    void clickFX2();
    void adjustFadersToMixer();
    void adjustFadersToFXEdit();
    // The shown tab: 0 Mixer, 1 FX1, 2 FX2.
    int mode() const { return m_mode; }

    // DVFXControllerDelegate
    void showEffectsForController(DVFXViewController& panel) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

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

protected:
    bool isMixerShown() const override;

private:
    explicit MixerView(LayoutOnly);
    static void build(ui::LayoutContext& ctx, MixerView& owner);
    void updateBottomBarForMode(int mode);
    void placePanel(DVFXViewController& panel, const ui::View& placeholder);

    DVAppShell& shell() const;

    DVAppShell* m_shell = nullptr;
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
    bool m_tallPhone = false; // from the build: the phones taller than the 480-point one show the top line
    int m_mode = 0;
};
