#include "Common/AudioEngine/Session/DVPatternEditState.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"

DVPatternEditState& DVPatternEditState::shared()
{
    static DVPatternEditState state;
    return state;
}

void DVPatternEditState::setEraseMode(bool on)
{
    if (on == m_erase) return;
    m_erase = on;
    foundation::NotificationCenter::defaultCenter().post(on ? patterneditnote::kPatternEditDidActivate
                                                            : patterneditnote::kPatternEditDidDeactivate);
}

void DVPatternEditState::setMuteMode(bool on)
{
    if (on == m_mute) return;
    m_mute = on;
    foundation::NotificationCenter::defaultCenter().post(on ? patterneditnote::kPatternEditDidActivate
                                                            : patterneditnote::kPatternEditDidDeactivate);
}

void DVPatternEditState::setStepMode(bool on)
{
    if (on == m_step) return;
    m_step = on;
    SessionMgr* session = m_session != nullptr ? m_session : g_sessionMgr;
    if (session != nullptr) session->SetStepModeEnabled(on);
    // Step mode ends a running recording first, and that end may leave step mode again before anyone heard
    // it was entered: a recording that captured nothing takes back the pattern it began, and without a
    // pattern the pattern-edit menu ends step mode. That later change has been told and stands; the engine
    // follows it too.
    if (m_step != on) {
        if (session != nullptr) session->SetStepModeEnabled(m_step);
        return;
    }
    foundation::NotificationCenter::defaultCenter().post(on ? sessionnote::kPatternStepModeDidActivate
                                                            : sessionnote::kPatternStepModeDidDeactivate);
}

void DVPatternEditState::reset()
{
    m_erase = m_mute = m_step = false;
}
