/*
 * Holds the installed session in one file-local pointer, which starts null, and backs the default
 * Engine() and Project() with AudioEngine::get() and ProjectInfo::get().
 */
#include "Common/Core/SoundBrowser/DVBrowserSession.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

namespace {
IBrowserSession* g_session = nullptr;
}

AudioEngine& IBrowserSession::Engine()
{
    return AudioEngine::get();
}

ProjectInfo& IBrowserSession::Project()
{
    return ProjectInfo::get();
}

IBrowserSession* browserSession()
{
    return g_session;
}

void setBrowserSession(IBrowserSession* session)
{
    g_session = session;
}
