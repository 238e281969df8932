#pragma once

#include "Common/AudioEngine/ChannelClasses/SpeakerState.h"

#include <string_view>

namespace foundation {
class UserDefaults;
}

// The metronome switches and whether the click may be heard right now. While an audio recording runs
// into a recorder group, the click is allowed only on an external output, so the built-in speaker never
// plays it into the microphone. Every change is announced with "DVMetronomeChanged" on the main queue.
// Main thread.
class MetronomeInfo
{
public:
    static constexpr std::string_view kChangedNotification = "DVMetronomeChanged";
    static constexpr std::string_view kOnKey = "MetronomeOn";
    static constexpr std::string_view kEnabledKey = "DVMetronomeEnabled";
    static constexpr std::string_view kAutoEnableKey = "DVAutoEnableMetronomeOn";

    // Reads the user's switches from the defaults (the standard defaults when null).
    explicit MetronomeInfo(foundation::UserDefaults* defaults = nullptr);

    // The button state: the user's switch or the automatic switch-on of a recording.
    bool isMetronomeOn() const { return m_bOn || m_bEffectiveOn; }
    // Whether the button can be used (the click may be heard in the present output and recording state).
    bool isMetronomeEnabled() const { return m_bEnabled; }
    bool isAutoenableOn() const { return m_bAutoEnable; }
    // Whether the sequencer may plan clicks: on and enabled, so a switched-on metronome stays silent while
    // a recording runs through the built-in speaker.
    bool shouldPlanClicks() const { return isMetronomeOn() && m_bEnabled; }

    void setMetronome(bool on);
    void setAutoEnable(bool on);
    void changeGroup(int unused);
    void changeSpeaker(Audio::eSpeakerState state);
    // Called by the sequencer when a recording starts and stops.
    void startRecord();
    void stopRecord();
    bool isMetronomeSoundAccessible(int unused, bool recording) const;

    Audio::eSpeakerState getSpeakerState() const { return m_eSpeakerState; }
    // The route state the owning project stores (read by isMetronomeSoundAccessible); null: the last
    // state passed to changeSpeaker.
    void bindRouteSpeakerState(const Audio::eSpeakerState* state) { m_pRouteState = state; }

private:
    void post() const;
    foundation::UserDefaults& defaults() const;

    foundation::UserDefaults* m_pDefaults;
    const Audio::eSpeakerState* m_pRouteState = nullptr;
    bool m_bOn = false;
    bool m_bEnabled = true;
    bool m_bAutoEnable = false;
    bool m_bEffectiveOn = false;
    Audio::eSpeakerState m_eSpeakerState = Audio::kSpeakerBuiltIn;
};
