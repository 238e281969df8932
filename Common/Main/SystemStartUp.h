#pragma once
// The system's start-up below its screens, in the one order every way of running the program shares: the
// session, the content database, the inter-app routing, the dispatcher (its creation prepares the project
// folders and the metronome; then the audio route) and the audio session with its output unit. The
// application delegate runs it inside its launch and the window-less command-line play mode runs it alone,
// so the two cannot drift apart. Main thread.
class SessionMgr;

class SystemStartUp
{
public:
    virtual ~SystemStartUp() = default;

    void startEngineSystem(SessionMgr& session);

protected:
    // Right after the session's own start (the application delegate gives it the window's width).
    virtual void sessionInitialized(SessionMgr&) {}
    // Nothing without the screens: the application delegate owns the routing objects.
    virtual void setupRoutingController() {}
    // The shared dispatcher's route update; the first call creates the dispatcher.
    virtual void updateAudioRoute();
    virtual void startAudioSession(bool startUnit);
};
