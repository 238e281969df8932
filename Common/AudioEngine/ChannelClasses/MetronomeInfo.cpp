/*
 * Works out whether the metronome is on and may be heard, and posts the result after each change.
 * The user's switch (m_bOn) is stored in the defaults, while m_bEffectiveOn is the momentary state
 * that a recording or an output change may override. startRecord and stopRecord bracket that
 * override, and stopRecord returns to the user's switch.
 */
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"

#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

MetronomeInfo::MetronomeInfo(foundation::UserDefaults* defaults) : m_pDefaults(defaults)
{
    foundation::UserDefaults& d = this->defaults();
    m_bOn = d.objectForKey(kOnKey).boolOr(false);
    m_bAutoEnable = d.objectForKey(kAutoEnableKey).boolOr(false);
    m_bEffectiveOn = m_bOn;
}

foundation::UserDefaults& MetronomeInfo::defaults() const
{
    return m_pDefaults != nullptr ? *m_pDefaults : foundation::UserDefaults::standard();
}

void MetronomeInfo::post() const
{
    // The values of this moment travel with the notification; observers get it one run-loop turn later.
    foundation::Notification n;
    n.name = std::string(kChangedNotification);
    // The on key carries the effective state here, whereas in the defaults the same key holds the
    // user's switch.
    n.userInfo.set(std::string(kOnKey), m_bEffectiveOn);
    n.userInfo.set(std::string(kEnabledKey), m_bEnabled);
    n.userInfo.set(std::string(kAutoEnableKey), m_bAutoEnable);
    foundation::NotificationCenter::defaultCenter().postOnMainThread(std::move(n));
}

bool MetronomeInfo::isMetronomeSoundAccessible(int, bool recording) const
{
    if (!recording || livesession::groupMode(-1) != eGroupDataModeRecorder) return true;
    // A bound route state wins over the one given to changeSpeaker, so its owner must update it
    // before calling changeSpeaker.
    const Audio::eSpeakerState state = m_pRouteState != nullptr ? *m_pRouteState : m_eSpeakerState;
    return state == Audio::kSpeakerExternal;
}

void MetronomeInfo::setMetronome(bool on)
{
    m_bOn = on;
    m_bEffectiveOn = on;
    post();
    foundation::UserDefaults& d = defaults();
    d.setBool(kOnKey, on);
    d.synchronize();
}

void MetronomeInfo::setAutoEnable(bool on)
{
    m_bAutoEnable = on;
    foundation::UserDefaults& d = defaults();
    d.setBool(kAutoEnableKey, on);
    d.synchronize();
    const bool recording = livesession::isRecording();
    // Switching the option on during a recording acts at once; switching it off leaves a click
    // that is already on.
    if (on && recording && isMetronomeSoundAccessible(0, recording)) m_bEffectiveOn = true;
    post();
}

void MetronomeInfo::changeGroup(int)
{
    m_bEnabled = isMetronomeSoundAccessible(0, livesession::isRecording());
    post();
}

void MetronomeInfo::changeSpeaker(Audio::eSpeakerState state)
{
    if (state == m_eSpeakerState) return;
    m_eSpeakerState = state;
    const bool recording = livesession::isRecording();
    m_bEnabled = isMetronomeSoundAccessible(0, recording);
    if (m_bEnabled && recording && m_bAutoEnable)
        m_bEffectiveOn = true;
    else
        m_bEffectiveOn = m_bEnabled ? m_bOn : false;
    post();
}

void MetronomeInfo::startRecord()
{
    m_bEnabled = isMetronomeSoundAccessible(0, true);
    // With the built-in speaker and a recorder group this clears the effective state, and the
    // automatic switch-on below is skipped too.
    if (!m_bEnabled) m_bEffectiveOn = false;
    if (m_bAutoEnable && m_bEnabled) m_bEffectiveOn = true;
    post();
}

void MetronomeInfo::stopRecord()
{
    m_bEnabled = true;
    m_bEffectiveOn = m_bOn;
    post();
}
