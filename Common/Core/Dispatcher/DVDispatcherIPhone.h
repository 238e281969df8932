#pragma once
// The phone's dispatcher: after a load or an unload the root screen reloads its main view.
#include "Common/Core/Dispatcher/DVDispatcher.h"

class DVDispatcherIPhone : public DVDispatcher
{
public:
    // Runs the base start-up, then loadApp.
    explicit DVDispatcherIPhone(DispatcherServices services);

    bool loadRecentProject() override;
    bool loadProject(const std::string& path) override;
    void unloadProjectWithoutUnloadingChannels() override;
};
