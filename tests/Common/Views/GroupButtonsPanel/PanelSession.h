#pragma once
// The session the panel tests share: a fresh live setup on its own defaults file, one scene selected, group A
// chosen and a pattern of four bars, as the screens find it after a project is opened. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <memory>
#include <string>

namespace paneltest {

inline SessionMgr& startSession(std::unique_ptr<foundation::UserDefaults>& defaults, const std::string& name)
{
    foundation::markMainThread();
    static int n = 0;
    defaults = std::make_unique<foundation::UserDefaults>(
        dvtest::sandboxFile(name + "-" + std::to_string(++n) + ".plist"));
    ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
    ProjectInfo::get().getMetronome().setMetronome(false);
    SessionMgr& session = createSessionMgr();
    session.Initialize();
    ProjectInfo::get().bindEngineChannels();
    session.GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
    session.SetSelectedScene(SelectedScene(session.GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                             false);
    session.RefreshChannelSetup();
    session.SetSelectedGroup(0);
    session.SetSelectedPattern(SelectedPattern(0, 0), false);
    session.SetPatternLength(SelectedPattern(0, 0), 4);
    return session;
}

inline void stopSession()
{
    DVPatternEditState::shared().reset();
    destroySessionMgr();
}

} // namespace paneltest
