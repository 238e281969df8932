#include "Common/Views/Projects/DVProjectShell.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"

namespace {

class SessionShell final : public DVProjectShell
{
public:
    void startPlaying() override
    {
        // Before a session exists the request is dropped.
        if (g_sessionMgr != nullptr) g_sessionMgr->StartPlaying();
    }
    void stopPlaying() override
    {
        if (g_sessionMgr != nullptr) g_sessionMgr->StopPlaying();
    }
    void lockUI(bool) override {}
    void refreshProjectTitle() override {}
    DVDispatcher& dispatcher() override { return DVDispatcher::sharedInstance(); }
};

DVProjectShell* g_shell = nullptr;

} // namespace

DVProjectShell& DVProjectShell::shared()
{
    static SessionShell fallback;
    // The pointer is read on each call, so setShared(nullptr) brings the fallback back.
    return g_shell != nullptr ? *g_shell : fallback;
}

void DVProjectShell::setShared(DVProjectShell* shell)
{
    g_shell = shell;
}
