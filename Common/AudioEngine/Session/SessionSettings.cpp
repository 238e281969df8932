#include "Common/AudioEngine/Session/SessionMgr.h"

void SessionMgr::SetGroupMode(int group, eGroupDataMode mode)
{
    m_pProjectData->SetGroupMode(group, mode);
}

bool SessionMgr::GetGroupMute(int group) const
{
    return m_pRunTimeData->GetGroupMuteState(group) == eGroupMuteStateUser;
}

void SessionMgr::SetGroupMute(int group, bool mute)
{
    m_pRunTimeData->SetGroupMuteState(group, mute ? eGroupMuteStateUser : eGroupMuteStateNone);
}
