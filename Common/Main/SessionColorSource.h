#pragma once
// Connects the generated artwork to the session's colours: DVDrawing reads the selected group and the
// group and pad colour indices from the song through this. Main thread.

#include "Common/Views/Artwork/DVDrawing.h"

class SessionMgr;

class SessionColorSource final : public DVDrawingColorSource
{
public:
    explicit SessionColorSource(const SessionMgr& session) : m_session(session) {}

    int selectedGroup() const override;
    int groupColor(int group) const override;
    int colorForSelectedPad() const override;

private:
    const SessionMgr& m_session;
};

// Installs a colour source over the session for DVDrawing; the result must outlive the drawing calls
// (uninstalled when destroyed).
class SessionColorConnection
{
public:
    explicit SessionColorConnection(const SessionMgr& session);
    ~SessionColorConnection();
    SessionColorConnection(const SessionColorConnection&) = delete;
    SessionColorConnection& operator=(const SessionColorConnection&) = delete;

private:
    SessionColorSource m_source;
};
