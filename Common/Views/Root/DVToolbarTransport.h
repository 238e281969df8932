#pragma once
// The transport as both top toolbars show it: Play and Rec mirror the session whoever starts or stops it
// (the toolbar, the end of the song, a project load, another screen), the toolbar's own starts and stops
// set the buttons themselves while the session's notices are held off, and every change ends by telling
// the routing hosts. The toolbar that holds it hears of each start and stop through its listener, so it
// can tell its own delegate. Main thread only.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"

#include <vector>

class DVAppShell;
class SessionMgr;

// The toolbar that holds the transport: told when playback started or stopped, by the toolbar itself or
// by anyone else.
class DVToolbarTransportListener
{
public:
    virtual ~DVToolbarTransportListener() = default;
    virtual void transportDidStartPlaying() = 0;
    virtual void transportDidStopPlaying() = 0;
};

class DVToolbarTransport
{
public:
    // Marks one of the toolbar's own transport operations while it runs: the buttons are its to set.
    class Driving
    {
    public:
        explicit Driving(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
        ~Driving() { m_flag = m_was; }
        Driving(const Driving&) = delete;
        Driving& operator=(const Driving&) = delete;

    private:
        bool& m_flag;
        bool m_was;
    };

    // All three outlive the transport.
    DVToolbarTransport(SessionMgr& session, DVAppShell& shell, DVToolbarTransportListener& listener);
    ~DVToolbarTransport();
    DVToolbarTransport(const DVToolbarTransport&) = delete;
    DVToolbarTransport& operator=(const DVToolbarTransport&) = delete;

    // The toolbar's buttons, once its view is built: from now on they follow the session's start, stop and
    // recording notices, and show what the session does at once.
    void attach(ui::Button& play, ui::Button& record);
    [[nodiscard]] Driving drive() { return Driving(m_driving); }

    void startPlaying();
    // A recording ends with the playback, and Rec goes off with it.
    void stopPlaying();
    // Playback goes on; Play shows whether it does.
    void stopRecording();
    // Tells the routing hosts the play state.
    void routingPlayToggle();

    // Play and Rec show the session; a change the toolbar did not make reaches the listener.
    void follow();

private:
    SessionMgr& m_session;
    DVAppShell& m_shell;
    DVToolbarTransportListener& m_listener;
    ui::Button* m_play = nullptr;
    ui::Button* m_record = nullptr;
    bool m_driving = false;
    std::vector<foundation::ObserverToken> m_observers;
};
