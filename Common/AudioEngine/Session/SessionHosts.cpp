#include "Common/AudioEngine/Session/SessionHosts.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

void SessionDocumentHost::SetSwing(float swing)
{
    m_session.GetRunTimeData().m_fSwing = swing;
    m_session.GetSequencer()->setSwing(swing);
}

bool SessionBrowserHost::LoadKit(CDKit*, data::Context&, GroupInfo&)
{
    return false;
}
bool SessionBrowserHost::LoadInstrument(CDInstrument*, data::Context&, GroupInfo&)
{
    return false;
}
bool SessionBrowserHost::LoadSample(CDSample*, data::Context&, GroupInfo&)
{
    return false;
}
void SessionBrowserHost::SetCurrentGroupChanged(int level)
{
    m_session.SetCurrentGroupChanged(static_cast<GroupDirtyLevel>(level));
}

int SessionRemoteIOHost::getMicState()
{
    return ProjectInfo::get().getInputState();
}
void SessionRemoteIOHost::setMicState(int state)
{
    ProjectInfo::get().setInputState(state);
}
void SessionRemoteIOHost::setMicrophoneAvailable(bool available)
{
    ProjectInfo::get().setMicrophoneAvailable(available);
}
void SessionRemoteIOHost::setSessionRestartNeeded(bool needed)
{
    ProjectInfo::get().setSessionRestartNeeded(needed);
}
void SessionRemoteIOHost::reapplyEffectSlots() {}
bool SessionRemoteIOHost::isMonitorOn()
{
    return false;
}
