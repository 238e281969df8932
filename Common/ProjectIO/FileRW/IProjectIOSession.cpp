/*
 * Holds the installed session pointer, which is null until one is set.
 */
#include "Common/ProjectIO/FileRW/IProjectIOSession.h"

namespace {

IProjectIOSession* g_projectSession = nullptr;

} // namespace

IProjectIOSession* projectIOSession()
{
    return g_projectSession;
}

void setProjectIOSession(IProjectIOSession* session)
{
    g_projectSession = session;
}
