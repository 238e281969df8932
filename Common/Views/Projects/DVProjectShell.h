#pragma once
// What the project screens and dialogs ask of the application around them: the transport through the
// device's toolbar, the interface lock during a project load, the shown project title, and the dispatcher
// that loads, saves and unloads projects. The application delegate registers itself; without one the
// transport goes straight to the session and the rest does nothing. Main thread only.

class DVDispatcher;

class DVProjectShell
{
public:
    virtual ~DVProjectShell() = default;
    virtual void startPlaying() = 0;
    virtual void stopPlaying() = 0;
    virtual void lockUI(bool locked) = 0;
    virtual void refreshProjectTitle() = 0;
    virtual DVDispatcher& dispatcher() = 0;

    // The registered shell, else the fallback described above.
    static DVProjectShell& shared();
    // Not owned; null removes it.
    static void setShared(DVProjectShell* shell);
};
