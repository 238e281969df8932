#pragma once
// The left half of the tablet mixer: the effect panels of FX1 above FX2, and the effect list that slides in
// over them when the user taps a panel's effect name. Main thread only.
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "Common/Views/Mixer/DVMixerEffectUnits.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

class DVMixerLeftViewController : public ui::ViewController, public DVFXControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "DVMixerLeftViewController";

    DVMixerLeftViewController();
    ~DVMixerLeftViewController() override;

    // Rebuilds both units' effect names (on load and when the feature toggles were read again).
    void initFXList();
    // Shows each unit's selected effect, greying a unit that runs none; the engine is left as it is.
    void activateView();
    void deactivateView() {}

    // DVFXControllerDelegate
    void showEffectsForController(DVFXViewController& panel) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    DVFXViewController* fxView1() const { return m_fxView1.get(); }
    DVFXViewController* fxView2() const { return m_fxView2.get(); }
    ui::View* fx1() const { return m_fx1.get(); }
    ui::View* fx2() const { return m_fx2.get(); }
    DVMixerEffectUnits& units() { return m_units; }
    DVFXSelection* fxSelection() const { return m_units.fxSelection(); }
    bool isSelectionShowing() const { return m_units.isSelectionShowing(); }
    const std::vector<std::string>& fx1List() const { return m_units.fxList(0); }
    const std::vector<std::string>& fx2List() const { return m_units.fxList(1); }
    std::int64_t selectedFx1Index() const { return m_units.selectedFxIndex(0); }
    std::int64_t selectedFx2Index() const { return m_units.selectedFxIndex(1); }

    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DVMixerLeftViewController& owner);

    ui::Ref<ui::View> m_fx1;
    ui::Ref<ui::View> m_fx2;
    ui::Ref<DVFXViewController> m_fxView1;
    ui::Ref<DVFXViewController> m_fxView2;
    DVMixerEffectUnits m_units;
};
