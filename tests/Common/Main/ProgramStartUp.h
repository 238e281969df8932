#pragma once
// The program as `drumvale-app --window` starts it, on the headless host instead of SDL's window: the device
// setting's own application delegate (makeDeviceAppDelegate), the whole system start-up on the null audio
// device, the content database built in the test's sandbox, the working copy (else the demo) loaded by the
// root, and the window's Space key handed to the delegate as the window hands it. Nothing of ours is
// replaced. One per test (the dispatcher and the content database live for the process).
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/BoundedWait.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace dvtest {

class ProgramStartUp
{
public:
    explicit ProgramStartUp(const char* profile) : host(startHost(profile))
    {
        ui::Application& app = ui::Application::shared();
        app.reset();
        delegate = makeDeviceAppDelegate(session, host.window(), nullptr);
        app.setDelegate(delegate.get());
        app.launch();
        app.becomeActive();
        host.runUntilIdle();
        // The content database is built on its own thread; the root loads the working copy when it is.
        ready = spinUntil([] { return CoreDataManager::sharedInstance().isReady(); },
                          [this] {
                              host.advance(0.05);
                              host.runUntilIdle();
                          });
        host.advance(4);
        host.flushAnimations();
        host.runUntilIdle();
    }
    ~ProgramStartUp()
    {
        host.flushAnimations();
        ui::Application& app = ui::Application::shared();
        app.terminate(10.0);
        app.setDelegate(nullptr);
        app.reset();
        delegate.reset();
        destroySessionMgr();
    }
    ProgramStartUp(const ProgramStartUp&) = delete;
    ProgramStartUp& operator=(const ProgramStartUp&) = delete;

    AppDelegatePad* pad() const { return dynamic_cast<AppDelegatePad*>(delegate.get()); }
    AppDelegatePhone* phone() const { return dynamic_cast<AppDelegatePhone*>(delegate.get()); }
    // The window's key, as the window hands it to the program.
    bool key(const char* name) { return delegate->keyCommand(name); }
    // Lets the main loop run what a change posted.
    void settle()
    {
        host.runUntilIdle();
        host.advance(0.05);
        host.runUntilIdle();
    }

    ui::test::HeadlessHost host;
    SessionMgr& session = createSessionMgr();
    std::unique_ptr<BaseAppDelegate> delegate;
    bool ready = false;

private:
    static const ui::DeviceProfile& startHost(const char* profile)
    {
        foundation::markMainThread();
        // No sound card in a test: the program's own fall-back device, clocked by its thread.
        setenv("DRUMVALE_AUDIO_DEVICE", "null", 1);
        // The store asks the sound-pack server for its catalogue: keep that on this machine, where nothing
        // listens, so it fails at once.
        foundation::UserDefaults::standard().setString(kContentServerURLKey, "http://127.0.0.1:9");
        return ui::DeviceProfile::named(profile);
    }
};

} // namespace dvtest
