#include "Common/Core/Dispatcher/DVDispatcherIPhone.h"

DVDispatcherIPhone::DVDispatcherIPhone(DispatcherServices services) : DVDispatcher(std::move(services))
{
    loadApp();
}

bool DVDispatcherIPhone::loadRecentProject()
{
    return loadRecentProjectAndRefresh();
}

bool DVDispatcherIPhone::loadProject(const std::string& path)
{
    return loadProjectAndRefresh(path);
}

void DVDispatcherIPhone::unloadProjectWithoutUnloadingChannels()
{
    DVDispatcher::unloadProjectWithoutUnloadingChannels();
    // The phone's root screen has one refresh for a new and for an emptied project.
    if (screens() != nullptr) screens()->processLoadingNewProject();
}
