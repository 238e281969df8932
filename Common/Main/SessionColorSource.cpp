/*
 * Answers the artwork's colour queries straight from the session on each call, with no copy kept;
 * the connection's lifetime decides when DVDrawing holds a pointer to that source.
 */
#include "Common/Main/SessionColorSource.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"

int SessionColorSource::selectedGroup() const
{
    return engine::isValidGroup(m_session.m_iSelectedGroup) ? m_session.m_iSelectedGroup : 0;
}

int SessionColorSource::groupColor(int group) const
{
    return m_session.GetGroupColor(group);
}

int SessionColorSource::colorForSelectedPad() const
{
    // A pad without a colour of its own (-1, as first-generation kits leave them) follows its group.
    const int color = m_session.GetColorForSelectedPad();
    return color < 0 ? groupColor(selectedGroup()) : color;
}

SessionColorConnection::SessionColorConnection(const SessionMgr& session) : m_source(session)
{
    DVDrawing::setColorSource(&m_source);
}

SessionColorConnection::~SessionColorConnection()
{
    // Clears the pointer before m_source is destroyed, so DVDrawing is not left with a dangling
    // one.
    DVDrawing::setColorSource(nullptr);
}
