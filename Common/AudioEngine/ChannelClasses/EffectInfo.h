#pragma once

#include "Common/AudioEngine/GeneralClasses/AudioFX.h"

#include <array>
#include <cstdint>
#include <string>

class AudioEngine;

// One of the two send-effect units: which effect it runs and, for every effect it could run, the mix, X
// and Y the user set, so switching back to an effect restores its settings. Also the display texts of
// the effect list and which effects are offered (the reverb only while its feature toggle is on).
//
// Main thread. The engine never calls back into this object: whenever the values the slot should apply
// change while a switch is pending, they are published to the engine as a snapshot, and the slot counts
// as live again once the engine reports that it applied the latest snapshot.
class EffectInfo
{
public:
    struct Entry
    {
        float mix = 1.0f;
        float x = 0.5f;
        float y = 0.5f;
        bool offered = true;
        std::string xLabel;
        std::string yLabel;
        std::string name;
    };

    // Called whenever a stored value changes; the session marks the project edited. Main thread.
    using ProjectEditedHandler = void (*)();
    static void setProjectEditedHandler(ProjectEditedHandler handler);

    // The mix an effect starts with and returns to when a project is unloaded: the whole mix, but half of it
    // for the reverb; X and Y start at the middle.
    static float defaultMix(Audio::eFX fx) { return fx == Audio::kFXReverb ? 0.5f : 1.0f; }
    static constexpr float kDefaultX = 0.5f;
    static constexpr float kDefaultY = 0.5f;

    // The engine defaults to AudioEngine::get().
    explicit EffectInfo(AudioEngine* engine = nullptr);

    void setSlotNumber(std::uint32_t slot) { m_uSlot = slot; }
    std::uint32_t getSlotNumber() const { return m_uSlot; }

    int getFXCount();
    Audio::eFX getCurrentFX() const { return m_eCurrentFX; }
    void setCurrentFX(Audio::eFX fx);
    // Applies the current effect and its stored values to the engine at once.
    void getValuesOfCurrentFX();

    void setFXValues(Audio::eFX fx, float mix, float x, float y);
    void setMix(float mix, Audio::eFX fx);
    void setX(float x, Audio::eFX fx);
    void setY(float y, Audio::eFX fx);
    void getFXValues(Audio::eFX fx, float* mix, float* x, float* y) const;
    float getCurrentMix() const { return entry(m_eCurrentFX).mix; }
    float getCurrentX() const { return entry(m_eCurrentFX).x; }
    float getCurrentY() const { return entry(m_eCurrentFX).y; }
    void setCurrentMix(float mix);
    void setCurrentX(float x);
    void setCurrentY(float y);

    // True once the engine runs the current effect with the stored values.
    bool isLive() const;
    const Entry& entry(Audio::eFX fx) const
    {
        return m_aTable[static_cast<std::size_t>(Audio::isValidFX(fx) ? fx : 0)];
    }

private:
    AudioEngine& engine() const;
    void refreshReverbOffered();
    void markEdited() const;
    void publishIfPending(Audio::eFX changed);

    AudioEngine* m_pEngine;
    Audio::eFX m_eCurrentFX = Audio::kFXNone;
    std::array<Entry, Audio::kFXCount> m_aTable;
    std::uint32_t m_uSlot = 0;
    std::uint32_t m_uGeneration = 0; // of the last published switch; 0: none pending since start
    bool m_bLive = true;             // set by getValuesOfCurrentFX; a switch waits for the engine
};
