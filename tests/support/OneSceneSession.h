#pragma once
// How the screen tests start the application's session: a fresh live setup on the process-wide engine with
// its settings in a file of its own, then a new session with one scene, selected, as a project opens with.
// Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <memory>
#include <string>

namespace dvtest {

// Makes `defaults` a new settings file named after `name` and resets the live setup over it.
inline void resetLiveSetup(std::unique_ptr<foundation::UserDefaults>& defaults, const std::string& name)
{
    foundation::markMainThread();
    static int n = 0;
    defaults =
        std::make_unique<foundation::UserDefaults>(sandboxFile(name + "-" + std::to_string(++n) + ".plist"));
    ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
}

// A new, initialised session holding one scene, which is selected; with bindChannels, the live setup's
// channels are bound to the engine first, as the program does at start.
inline SessionMgr& createSessionWithOneScene(bool bindChannels = false)
{
    SessionMgr& session = createSessionMgr();
    session.Initialize();
    if (bindChannels) ProjectInfo::get().bindEngineChannels();
    session.GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
    session.SetSelectedScene(SelectedScene(session.GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                             false);
    return session;
}

} // namespace dvtest
