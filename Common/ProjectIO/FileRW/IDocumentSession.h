#pragma once

// What the project, kit and sound reader and writer need of the session facade: the song's transport-side
// state that lives outside the song model. The session implements it and installs itself with
// setDocumentSession; without one, the answers are neutral (no group muted, the project unchanged) and the
// calls that report back do nothing. Main thread.
class IDocumentSession
{
public:
    virtual ~IDocumentSession() = default;

    virtual bool HasCurrentProjectChanged() const = 0;
    virtual void SetCurrentProjectEdited(bool edited) = 0;
    virtual bool GetGroupMute(int group) const = 0;
    virtual void SetGroupMute(int group, bool mute) = 0;
    virtual void SetSelectedGroup(int group) = 0;
};

// The installed session, or a neutral stand-in; never null. Not owned. Main thread.
IDocumentSession& documentSession();
void setDocumentSession(IDocumentSession* session);
