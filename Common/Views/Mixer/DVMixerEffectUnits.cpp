/*
 * Keeps the effect names and the selected effect of two units, and carries a choice between the
 * project's units, their panels and one shared sliding list. initFXList and activateView copy the
 * project's state into the panels. showEffectsForController records the active unit, after which
 * the list asks this object, its delegate, for that unit's names and reports the choice to
 * didSelectFxAtIndex. The panels must be set first, since a list opens only for a panel known
 * here.
 */
#include "Common/Views/Mixer/DVMixerEffectUnits.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/Animation.h"

#include <utility>

DVMixerEffectUnits::DVMixerEffectUnits(Config config) : m_config(std::move(config)) {}

// A closing slide's completion may still hold the list after this object is gone, so the list must
// lose its delegate here. The weak pointers in the completions expire once m_alive is destroyed
// with the other members.
DVMixerEffectUnits::~DVMixerEffectUnits()
{
    *m_alive = false;
    if (m_fxSelection) {
        m_fxSelection->setDelegate(nullptr);
        m_fxSelection->view().removeFromSuperview();
    }
}

// Without a session manager the transport counts as stopped, so a choice closes the list.
bool DVMixerEffectUnits::isPlaying()
{
    return g_sessionMgr != nullptr && g_sessionMgr->IsPlaying();
}

void DVMixerEffectUnits::setPanels(DVFXViewController* fx1, DVFXViewController* fx2)
{
    m_panels = {fx1, fx2};
}

void DVMixerEffectUnits::initFXList()
{
    for (int u = 0; u < 2; ++u) {
        EffectInfo* unit = ProjectInfo::get().getEffect(u);
        DVFXViewController* panel = m_panels[index(u)];
        // A missing unit keeps the names and selection it had before.
        if (unit == nullptr) continue;
        const int count = unit->getFXCount();
        std::int64_t fx = unit->getCurrentFX();
        std::vector<std::string>& names = m_lists[index(u)];
        names.clear();
        // Row i holds the name of effect i, so a row number in the list can serve directly as the
        // effect number.
        for (int i = 0; i < count; ++i) names.push_back(unit->entry(static_cast<Audio::eFX>(i)).name);
        // With 5 effects the valid numbers are 0 to 4; a stored 7 is replaced by kFXNone and goes
        // through setFxIndex below, while a stored 3 is merely shown.
        const bool offered = fx >= 0 && fx < count;
        if (!offered) fx = Audio::kFXNone;
        m_selected[index(u)] = fx;
        if (panel == nullptr) continue;
        panel->setChannelIndex(u);
        panel->setEnabled(fx != Audio::kFXNone);
        // Only an effect that left the list is switched (off); the others keep running as they are.
        if (offered)
            panel->selectFxIndex(fx);
        else
            panel->setFxIndex(fx);
    }
}

// Refreshes only the selection; the names stay as initFXList last built them.
void DVMixerEffectUnits::activateView()
{
    for (int u = 0; u < 2; ++u) {
        EffectInfo* unit = ProjectInfo::get().getEffect(u);
        if (unit == nullptr) continue;
        const std::int64_t fx = unit->getCurrentFX();
        m_selected[index(u)] = fx;
        if (DVFXViewController* panel = m_panels[index(u)]) {
            panel->setEnabled(fx != Audio::kFXNone);
            panel->selectFxIndex(fx);
        }
    }
}

void DVMixerEffectUnits::showEffectsForController(DVFXViewController& panel)
{
    if (m_isSelectionShowing) return;
    ui::View* host = m_config.listHost ? m_config.listHost() : nullptr;
    // A panel that belongs to neither unit gives -1 and opens nothing.
    const int unit = &panel == m_panels[1] ? 1 : &panel == m_panels[0] ? 0 : -1;
    if (host == nullptr || unit < 0) return;
    m_isSelectionShowing = true;
    m_activeFxChannel = unit;
    // The active unit and index must be set before the delegate is, because fxListForSelection and
    // selectedFxIndex answer from them.
    m_activeSelectedIndex = m_selected[index(unit)];
    if (!m_fxSelection) m_fxSelection = ui::make<DVFXSelection>();
    // Setting the delegate reads the names and the checked row.
    m_fxSelection->setDelegate(nullptr);
    m_fxSelection->setDelegate(this);
    m_fxSelection->setFxTitle(m_config.titles[index(unit)]);
    const double w = host->bounds().width();
    const double h = host->bounds().height();
    ui::View& list = m_fxSelection->view();
    // Starts one full width to the right of the host, so the animation to x = 0 brings the list in
    // from that side.
    list.setFrame({w, 0, w, h});
    host->addSubview(m_fxSelection->viewRef());
    ui::AnimationOptions slide;
    slide.duration = kSlideDuration;
    ui::animate(
        slide,
        [&] {
            list.setFrame({0, 0, w, h});
        },
        [this, alive = std::weak_ptr<bool>(m_alive)](bool) {
            if (alive.expired()) return;
            m_isSelectionShowing = false;
        });
}

void DVMixerEffectUnits::shouldCloseFXSelection(DVFXSelection&)
{
    if (!m_fxSelection) return;
    ui::View& list = m_fxSelection->view();
    ui::Rect f = list.frame();
    f.origin.x = f.width();
    ui::AnimationOptions slide;
    slide.duration = kSlideDuration;
    // The completion holds its own reference, so the list lives until the slide ends even if the
    // member is reset or this object is destroyed meanwhile.
    ui::animate(
        slide, [&] { list.setFrame(f); },
        [this, alive = std::weak_ptr<bool>(m_alive), closing = m_fxSelection](bool finished) {
            // A list opened again during the slide stays.
            if (alive.expired() || !finished || m_fxSelection != closing) return;
            closing->view().removeFromSuperview();
            closing->setDelegate(nullptr);
            m_fxSelection.reset();
        });
}

void DVMixerEffectUnits::didSelectFxAtIndex(std::int64_t fx)
{
    // Choosing the effect that is already selected leaves the panel alone but still closes the
    // list when the transport is stopped.
    if (fx != m_activeSelectedIndex) {
        m_activeSelectedIndex = fx;
        if (DVFXViewController* panel = m_panels[index(m_activeFxChannel)]) {
            panel->setFxIndex(fx);
            panel->setEnabled(fx != Audio::kFXNone);
        }
        m_selected[index(m_activeFxChannel)] = fx;
    }
    // While playing the list stays open so that effects can be tried one after another.
    if (!isPlaying() && m_fxSelection) shouldCloseFXSelection(*m_fxSelection);
}

std::vector<std::string> DVMixerEffectUnits::fxListForSelection(DVFXSelection&)
{
    return m_lists[index(m_activeFxChannel)];
}
