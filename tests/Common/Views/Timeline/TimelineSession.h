#pragma once
// The session the time-line tests share: a fresh live setup on its own defaults file, one scene selected and
// group A chosen, as the screens find it after a project is opened. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/OneSceneSession.h"

#include <memory>
#include <string>

namespace timelinetest {

// defaults receives the settings file the live setup keeps; name tells the tests' files apart.
inline SessionMgr& startSession(std::unique_ptr<foundation::UserDefaults>& defaults, const std::string& name,
                                bool metronome)
{
    dvtest::resetLiveSetup(defaults, name);
    if (!metronome) ProjectInfo::get().getMetronome().setMetronome(false);
    SessionMgr& session = dvtest::createSessionWithOneScene();
    session.RefreshChannelSetup();
    session.SetSelectedGroup(0);
    return session;
}

} // namespace timelinetest
