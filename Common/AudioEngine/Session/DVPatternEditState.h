#pragma once
// The application's pattern-edit modes: erase (a pad press erases the pad's notes while held), mute (a pad
// press toggles the pad's mute) and step (the step grid edits the current pad). The application delegate
// owns the switches the user sees; the input pages read and set the modes here, below the shell. A change
// posts its notification; setting the present value does nothing. Main thread only.
namespace patterneditnote {
inline constexpr const char* kPatternEditDidActivate = "DVPatternEditDidActivate";
inline constexpr const char* kPatternEditDidDeactivate = "DVPatternEditDidDeactivate";
} // namespace patterneditnote

class SessionMgr;

class DVPatternEditState
{
public:
    // The process's modes.
    static DVPatternEditState& shared();

    // The session the step mode is switched in; none: the application's session (g_sessionMgr). The
    // application delegate attaches its own and detaches it when it goes.
    void attachSession(SessionMgr* session) { m_session = session; }
    SessionMgr* attachedSession() const { return m_session; }

    bool eraseMode() const { return m_erase; }
    bool muteMode() const { return m_mute; }
    bool stepMode() const { return m_step; }
    // Posts DVPatternEditDidActivate or DVPatternEditDidDeactivate.
    void setEraseMode(bool on);
    void setMuteMode(bool on);
    // Switches the engine's step mode, then posts DVPatternStepModeDidActivate or
    // DVPatternStepModeDidDeactivate; nothing more when switching it, which ends a recording, set the mode
    // back meanwhile.
    void setStepMode(bool on);

    // Every mode off without a notification (tests, a new session of the program).
    void reset();

private:
    SessionMgr* m_session = nullptr;
    bool m_erase = false;
    bool m_mute = false;
    bool m_step = false;
};
