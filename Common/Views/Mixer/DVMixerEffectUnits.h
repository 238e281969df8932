#pragma once
// The two effect units as both mixers present them: per unit the names of the offered effects (index 0 is
// "No Effect") and the selected one, the effect list that slides in over a host view when the user taps a
// panel's title, and what a choice in that list does. Rebuilding the names never re-selects an effect that
// is still offered: re-selecting stops the running tails in the engine and marks the project edited, and
// the names are rebuilt on every return to the program. Main thread only.
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "platform/ui/View.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DVMixerEffectUnits : public DVFXSelectionDelegate
{
public:
    static constexpr double kSlideDuration = 0.25;

    struct Config
    {
        // The list's title per unit.
        std::array<std::string, 2> titles;
        // The view the list slides over, as wide and high as the list.
        std::function<ui::View*()> listHost;
    };

    explicit DVMixerEffectUnits(Config config);
    ~DVMixerEffectUnits() override;
    DVMixerEffectUnits(const DVMixerEffectUnits&) = delete;
    DVMixerEffectUnits& operator=(const DVMixerEffectUnits&) = delete;

    // The panels of unit 0 and unit 1 (not owned); binds them to their units.
    void setPanels(DVFXViewController* fx1, DVFXViewController* fx2);
    // Rebuilds both name lists from the units. An effect no longer offered is switched off in its unit;
    // any other selection is only shown.
    void initFXList();
    // Shows each unit's selected effect without changing the engine.
    void activateView();
    // Opens the effect list for the panel's unit; ignored while a list slides in.
    void showEffectsForController(DVFXViewController& panel);

    // DVFXSelectionDelegate
    void shouldCloseFXSelection(DVFXSelection& list) override;
    void didSelectFxAtIndex(std::int64_t index) override;
    std::vector<std::string> fxListForSelection(DVFXSelection& list) override;
    std::int64_t selectedFxIndex() override { return m_activeSelectedIndex; }

    const std::vector<std::string>& fxList(int unit) const { return m_lists[index(unit)]; }
    std::int64_t selectedFxIndex(int unit) const { return m_selected[index(unit)]; }
    DVFXSelection* fxSelection() const { return m_fxSelection.get(); }
    bool isSelectionShowing() const { return m_isSelectionShowing; }
    int activeFxChannel() const { return m_activeFxChannel; }
    DVFXViewController* panel(int unit) const { return m_panels[index(unit)]; }

private:
    static std::size_t index(int unit) { return unit == 1 ? 1u : 0u; }
    static bool isPlaying();

    Config m_config;
    std::array<DVFXViewController*, 2> m_panels{};
    std::array<std::vector<std::string>, 2> m_lists;
    std::array<std::int64_t, 2> m_selected{};
    ui::Ref<DVFXSelection> m_fxSelection;
    bool m_isSelectionShowing = false;
    std::int64_t m_activeSelectedIndex = 0;
    int m_activeFxChannel = 0;
    // The slides' completions check it: the mixer may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
