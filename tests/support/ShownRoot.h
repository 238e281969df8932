#pragma once
// A device root screen shown in the headless window of a profile, over the application's session and the
// test shell: made with (session, shell, further arguments), given the window's bounds and installed as its
// root. Goes with the session when it ends. Main thread.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <functional>
#include <utility>

namespace dvtest {

template <class Root> class ShownRoot
{
public:
    // makeSession builds the application's session once the window exists.
    ShownRoot(const char* profile, const std::function<SessionMgr&()>& makeSession)
        : host(ui::DeviceProfile::named(profile)), session(makeSession()), shell(session)
    {
        foundation::markMainThread();
    }
    ~ShownRoot()
    {
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }
    ShownRoot(const ShownRoot&) = delete;
    ShownRoot& operator=(const ShownRoot&) = delete;

    template <class... Args> Root& show(Args&&... args)
    {
        root = ui::make<Root>(session, shell, std::forward<Args>(args)...);
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        host.runUntilIdle();
        return *root;
    }

    ui::test::HeadlessHost host;
    SessionMgr& session;
    TestAppShell shell;
    ui::Ref<Root> root;
};

} // namespace dvtest
