/*
 * Adds the tablet's screen updates to the shared project operations. Calls to the root screens are
 * skipped while none are attached, so the same paths work without an interface.
 */
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"

DVDispatcherIPad::DVDispatcherIPad(DispatcherServices services) : DVDispatcher(std::move(services))
{
    loadApp();
}

bool DVDispatcherIPad::loadRecentProject()
{
    return loadRecentProjectAndRefresh();
}

bool DVDispatcherIPad::loadProject(const std::string& path)
{
    return loadProjectAndRefresh(path);
}

void DVDispatcherIPad::unloadProjectWithoutUnloadingChannels()
{
    // The base unloads first, so the screens refresh against the emptied project.
    DVDispatcher::unloadProjectWithoutUnloadingChannels();
    if (screens() != nullptr) screens()->processUnloadingProject();
}

void DVDispatcherIPad::processSequencerPatternLengthDidClear(const foundation::Notification& note)
{
    if (screens() != nullptr) screens()->refreshPerformanceLeftPanel();
    DVDispatcher::processSequencerPatternLengthDidClear(note);
}
