#pragma once
// The tablet's dispatcher: a clear refreshes the performance screen's left tool panel, an unload makes
// the root screen show an untitled project.
#include "Common/Core/Dispatcher/DVDispatcher.h"

class DVDispatcherIPad : public DVDispatcher
{
public:
    // Runs the base start-up, then loadApp.
    explicit DVDispatcherIPad(DispatcherServices services);

    bool loadRecentProject() override;
    bool loadProject(const std::string& path) override;
    void unloadProjectWithoutUnloadingChannels() override;

protected:
    void processSequencerPatternLengthDidClear(const foundation::Notification& note) override;
};
