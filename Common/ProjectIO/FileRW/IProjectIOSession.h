#pragma once

#include "Common/AudioEngine/PatternClasses/GroupData.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"

#include <string>

// What the project operations (ProjectIO, ExportProject, above the session) need of the session facade:
// its load and save entry points and the song-wide state they bring up to date. Declared here, below the
// session, which implements it and installs itself with setProjectIOSession; without one, loads and saves
// answer false and the rest does nothing. Main thread.
class IProjectIOSession
{
public:
    virtual ~IProjectIOSession() = default;

    virtual bool LoadProjectV1(const std::string& path) = 0;
    virtual bool LoadProjectV2(const std::string& path, bool reportPackLoad) = 0;
    virtual bool SaveProjectV2(const std::string& path, eExportOptionDV2 option) = 0;
    virtual void ClearCurrentProject() = 0;
    // Forgets where the factory browsers were for each group and channel: the next project starts afresh.
    virtual void ClearBrowserPaths() = 0;
    virtual void SetSwing(float swing) = 0;
    virtual void SetLoopMode(bool loop) = 0;
    virtual void SetGroupMode(int group, eGroupDataMode mode) = 0;
    virtual bool HasCurrentProjectChanged() const = 0;
    virtual void SetCurrentProjectEdited(bool edited) = 0;
};

IProjectIOSession* projectIOSession();
void setProjectIOSession(IProjectIOSession* session);
