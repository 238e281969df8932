/*
 * Keeps the Play and Rec buttons in step with the session. The toolbar's own operations raise a
 * driving flag, change the session, set the buttons and finish with the routing hosts. Changes
 * from elsewhere arrive as session notices and go through follow(), which does nothing while the
 * flag is up, so a start made here is not reported to the listener twice.
 */
#include "Common/Views/Root/DVToolbarTransport.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/DVAppShell.h"

DVToolbarTransport::DVToolbarTransport(SessionMgr& session, DVAppShell& shell,
                                       DVToolbarTransportListener& listener)
    : m_session(session), m_shell(shell), m_listener(listener)
{}

DVToolbarTransport::~DVToolbarTransport()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const foundation::ObserverToken t : m_observers) center.removeObserver(t);
}

void DVToolbarTransport::attach(ui::Button& play, ui::Button& record)
{
    m_play = &play;
    m_record = &record;
    // Attaching again swaps the buttons but keeps the existing observers; registering twice would
    // run follow() twice for each notice.
    if (m_observers.empty()) {
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name :
             {sessionnote::kSequencerDidStartPlaying, sessionnote::kSequencerDidStopPlaying,
              sessionnote::kSequencerDidStartRecording})
            m_observers.push_back(
                center.addObserver(name, [this](const foundation::Notification&) { follow(); }));
    }
    follow();
}

void DVToolbarTransport::startPlaying()
{
    const Driving driving(m_driving);
    m_session.StartPlaying();
    if (m_play) m_play->setSelected(true);
    m_listener.transportDidStartPlaying();
    routingPlayToggle();
}

void DVToolbarTransport::stopPlaying()
{
    const Driving driving(m_driving);
    // Read before the stop, because stopping playback also ends the recording and the answer would
    // be lost.
    const bool wasRecording = m_session.IsRecording();
    m_session.StopPlaying();
    if (wasRecording && m_record) m_record->setSelected(false);
    if (m_play) m_play->setSelected(false);
    m_listener.transportDidStopPlaying();
    routingPlayToggle();
}

void DVToolbarTransport::stopRecording()
{
    const Driving driving(m_driving);
    m_session.StopRecording(false);
    // Asks the session instead of assuming, as playback may or may not go on after the recording.
    if (m_play) m_play->setSelected(m_session.IsPlaying());
    if (m_record) m_record->setSelected(false);
    routingPlayToggle();
}

void DVToolbarTransport::routingPlayToggle()
{
    m_shell.routingPlayToggle();
}

void DVToolbarTransport::follow()
{
    if (m_driving || !m_play) return;
    const bool playing = m_session.IsPlaying();
    // The Play button doubles as the memory of the last state reported. If the session plays while
    // the button is off, the listener hears a start; if the button was already on, as when only
    // recording began, Rec is updated and the listener hears nothing.
    const bool shown = m_play->isSelected();
    m_play->setSelected(playing);
    if (m_record) m_record->setSelected(m_session.IsRecording());
    if (playing == shown) return;
    if (playing)
        m_listener.transportDidStartPlaying();
    else
        m_listener.transportDidStopPlaying();
}
