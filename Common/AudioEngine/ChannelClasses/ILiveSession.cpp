/*
 * Holds the one installed session pointer and gives the sound setup calls that fall back to fixed
 * answers without it; the installer must clear it before the session dies.
 */
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"

namespace {
ILiveSession* g_session = nullptr;
}

ILiveSession* liveSession()
{
    return g_session;
}

void setLiveSession(ILiveSession* session)
{
    g_session = session;
}

namespace livesession {

void markProjectEdited()
{
    if (g_session != nullptr) g_session->SetCurrentProjectEdited(true);
}

bool isRecording()
{
    return g_session != nullptr && g_session->IsRecording();
}

eGroupDataMode groupMode(int group)
{
    return g_session != nullptr ? g_session->GetGroupMode(group) : eGroupDataModePads;
}

} // namespace livesession
