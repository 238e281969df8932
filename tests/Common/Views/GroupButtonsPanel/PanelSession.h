#pragma once
// The session the panel tests share: a fresh live setup on its own defaults file, one scene selected, group A
// chosen and a pattern of four bars, as the screens find it after a project is opened. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/OneSceneSession.h"

#include <memory>
#include <string>

namespace paneltest {

inline SessionMgr& startSession(std::unique_ptr<foundation::UserDefaults>& defaults, const std::string& name)
{
    dvtest::resetLiveSetup(defaults, name);
    ProjectInfo::get().getMetronome().setMetronome(false);
    SessionMgr& session = dvtest::createSessionWithOneScene(true);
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
