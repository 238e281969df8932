/*
 * Keeps mix, X and Y for each effect of one slot and hands the current effect's entry to the
 * engine. setCurrentFX numbers the switch, publishes the entry as a snapshot and asks the engine
 * to stop the running effect. Until the engine reports that number as applied, changes to the
 * current effect republish the snapshot; afterwards setCurrentMix, setCurrentX and setCurrentY
 * reach the engine directly. getValuesOfCurrentFX skips the wait and applies the entry at once.
 */
#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/Utils/DVFeatureToggleManager.h"

namespace {
EffectInfo::ProjectEditedHandler s_projectEdited = nullptr;

// Each slot's switches are numbered across all EffectInfo objects so a slot never sees an old number.
std::uint32_t s_generation[2] = {0, 0};
} // namespace

void EffectInfo::setProjectEditedHandler(ProjectEditedHandler handler)
{
    s_projectEdited = handler;
}

EffectInfo::EffectInfo(AudioEngine* engine) : m_pEngine(engine)
{
    struct Row
    {
        const char* name;
        const char* x;
        const char* y;
    };
    // The row order must follow Audio::eFX, because the effect number is the index both here and
    // in m_aTable.
    static const Row rows[Audio::kFXCount] = {
        {"No Effect", "", ""},
        {"Delay", "Delay Time", "Feedback"},
        {"Chorus", "Mod. Rate", "Mod. Amt."},
        {"Flanger", "Modulation", "Center Freq"},
        {"Lofi", "Resample", "Bitcrush"},
        {"Filter LP", "Cutoff", "Resonance"},
        {"Filter BP", "Cutoff", "Resonance"},
        {"Filter HP", "Cutoff", "Resonance"},
        {"Reverb", "Room Size", "Damping"},
    };
    for (int i = 0; i < Audio::kFXCount; ++i) {
        Entry& e = m_aTable[static_cast<std::size_t>(i)];
        e.name = rows[i].name;
        e.xLabel = rows[i].x;
        e.yLabel = rows[i].y;
        e.mix = defaultMix(static_cast<Audio::eFX>(i));
        e.x = kDefaultX;
        e.y = kDefaultY;
        e.offered = i != Audio::kFXReverb;
    }
}

AudioEngine& EffectInfo::engine() const
{
    return m_pEngine != nullptr ? *m_pEngine : AudioEngine::get();
}

void EffectInfo::markEdited() const
{
    if (s_projectEdited != nullptr) s_projectEdited();
}

void EffectInfo::refreshReverbOffered()
{
    // The toggle is read anew before each count and each switch, so a change to it shows without
    // rebuilding the table.
    m_aTable[Audio::kFXReverb].offered = DVFeatureToggleManager::instance().getFeatureState("Reverb");
}

int EffectInfo::getFXCount()
{
    refreshReverbOffered();
    // "No Effect" counts too: the nine rows give 9 with the reverb offered and 8 without it.
    int count = 0;
    for (const Entry& e : m_aTable)
        if (e.offered) ++count;
    return count;
}

bool EffectInfo::isLive() const
{
    if (m_bLive) return true;
    // If this object's switch took number 4 and another object on the same slot then took 5, an
    // applied 5 does not make this one live.
    return m_uSlot < 2 && engine().getFXAppliedGeneration(m_uSlot) == m_uGeneration;
}

void EffectInfo::setCurrentFX(Audio::eFX fx)
{
    m_bLive = false;
    refreshReverbOffered();
    // An invalid or unoffered effect becomes kFXNone, so m_eCurrentFX stays a valid table index;
    // setCurrentMix, setCurrentX and setCurrentY use it unchecked.
    m_eCurrentFX =
        (Audio::isValidFX(fx) && m_aTable[static_cast<std::size_t>(fx)].offered) ? fx : Audio::kFXNone;
    if (m_uSlot < 2) {
        m_uGeneration = ++s_generation[m_uSlot];
        const Entry& e = entry(m_eCurrentFX);
        // Published before the stop request, so the new effect's snapshot is in place by the time
        // the old effect ends.
        engine().publishFXSettings(m_uSlot, m_uGeneration, m_eCurrentFX, e.mix, e.x, e.y);
        engine().stopCurrentFXOfChannel(m_uSlot);
    }
    markEdited();
}

void EffectInfo::getValuesOfCurrentFX()
{
    if (!Audio::isValidFX(m_eCurrentFX)) return;
    const Entry& e = entry(m_eCurrentFX);
    AudioEngine& eng = engine();
    eng.setFX(m_eCurrentFX, m_uSlot);
    eng.setFXValueX(e.x, m_uSlot);
    eng.setFXValueY(e.y, m_uSlot, false);
    eng.setFXValueS(e.mix, m_uSlot);
    m_bLive = true;
}

void EffectInfo::publishIfPending(Audio::eFX changed)
{
    // While a switch is pending the engine applies the snapshot later: keep it current.
    if (changed != m_eCurrentFX || m_uSlot >= 2 || isLive()) return;
    // The generation is reused: this refreshes the waiting switch and does not start a new one.
    const Entry& e = entry(m_eCurrentFX);
    engine().publishFXSettings(m_uSlot, m_uGeneration, m_eCurrentFX, e.mix, e.x, e.y);
}

// For an effect that is already live this changes the table alone; the engine gets the values with
// the next getValuesOfCurrentFX.
void EffectInfo::setFXValues(Audio::eFX fx, float mix, float x, float y)
{
    if (!Audio::isValidFX(fx)) return;
    Entry& e = m_aTable[static_cast<std::size_t>(fx)];
    e.mix = mix;
    e.x = x;
    e.y = y;
    publishIfPending(fx);
    markEdited();
}

void EffectInfo::setMix(float mix, Audio::eFX fx)
{
    if (!Audio::isValidFX(fx)) return;
    m_aTable[static_cast<std::size_t>(fx)].mix = mix;
    publishIfPending(fx);
    markEdited();
}

void EffectInfo::setX(float x, Audio::eFX fx)
{
    if (!Audio::isValidFX(fx)) return;
    m_aTable[static_cast<std::size_t>(fx)].x = x;
    publishIfPending(fx);
    markEdited();
}

void EffectInfo::setY(float y, Audio::eFX fx)
{
    if (!Audio::isValidFX(fx)) return;
    m_aTable[static_cast<std::size_t>(fx)].y = y;
    publishIfPending(fx);
    markEdited();
}

void EffectInfo::getFXValues(Audio::eFX fx, float* mix, float* x, float* y) const
{
    const Entry& e = entry(fx);
    if (mix != nullptr) *mix = e.mix;
    if (x != nullptr) *x = e.x;
    if (y != nullptr) *y = e.y;
}

void EffectInfo::setCurrentMix(float mix)
{
    m_aTable[static_cast<std::size_t>(m_eCurrentFX)].mix = mix;
    markEdited();
    // A live effect takes the value directly; a pending one gets it through the republished
    // snapshot.
    if (isLive())
        engine().setFXValueS(mix, m_uSlot);
    else
        publishIfPending(m_eCurrentFX);
}

void EffectInfo::setCurrentX(float x)
{
    m_aTable[static_cast<std::size_t>(m_eCurrentFX)].x = x;
    markEdited();
    if (isLive())
        engine().setFXValueX(x, m_uSlot);
    else
        publishIfPending(m_eCurrentFX);
}

void EffectInfo::setCurrentY(float y)
{
    m_aTable[static_cast<std::size_t>(m_eCurrentFX)].y = y;
    markEdited();
    if (isLive())
        engine().setFXValueY(y, m_uSlot, true);
    else
        publishIfPending(m_eCurrentFX);
}
