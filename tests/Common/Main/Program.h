#pragma once
// The program as `drumvale-app --window` starts it, on the headless host instead of SDL's window: the device
// setting's own application delegate (makeDeviceAppDelegate, tablet or phone by the profile) over the
// process's session, the whole system start-up on the null audio device, the content database built in the
// test's sandbox, the working copy (else the demo) loaded by the root, and the window's keys handed to the
// delegate as the window hands them. Nothing of ours is replaced; the pack catalogue's address points at a
// closed port on this machine so no request leaves it. As in the program, the session and the content
// database live as long as the process: a second start in one process meets them as the first left them,
// and quitting ends each start as closing the window does (the audio session is set up again on the next
// start). Each start begins as the first start in a fresh sandbox does, with no working copy: the one a
// quit saved would otherwise carry one test's edits into the next when a program runs its tests whole.
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/BoundedWait.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace dvtest {

// The first visible view in `root`'s tree that carries the label (depth first, front to back).
inline ui::View* findLabel(ui::View& root, const std::string& label)
{
    if (root.isHidden()) return nullptr;
    if (root.accessibilityLabel == label) return &root;
    const auto& subs = root.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (ui::View* hit = findLabel(**it, label)) return hit;
    return nullptr;
}

inline ui::View& requireLabel(ui::View& root, const std::string& label)
{
    ui::View* v = findLabel(root, label);
    if (v == nullptr) throw std::runtime_error("no view labelled " + label);
    return *v;
}

inline bool isSelected(ui::View& v)
{
    auto* control = dynamic_cast<ui::Control*>(&v);
    return control != nullptr && control->isSelected();
}

class Program
{
public:
    // `beforeLaunch` runs after the session exists and before the delegate launches (settings a test needs
    // the program to find at start-up).
    explicit Program(const char* profile, const std::function<void()>& beforeLaunch = {})
        : host(startHost(profile)), session(createSessionMgr())
    {
        DVPatternEditState::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(ConstStrings::sharedString().tmpProjectPath(), ec);
        ui::Application& app = ui::Application::shared();
        app.reset();
        if (beforeLaunch) beforeLaunch();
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
    // Quits as closing the window does, then leaves the process's session stopped for the next start.
    ~Program()
    {
        host.flushAnimations();
        ui::Application& app = ui::Application::shared();
        app.terminate(10.0);
        app.setDelegate(nullptr);
        app.reset();
        delegate.reset();
        if (session.IsRecording()) session.StopRecording(false);
        if (session.IsPlaying()) session.StopPlaying();
        DVPatternEditState::shared().reset();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    AppDelegatePad* pad() const { return dynamic_cast<AppDelegatePad*>(delegate.get()); }
    AppDelegatePhone* phone() const { return dynamic_cast<AppDelegatePhone*>(delegate.get()); }
    DVRootViewController& padRoot() const { return *pad()->rootViewController(); }
    RootViewController& phoneRoot() const { return *phone()->rootViewController(); }
    ui::View& window() { return host.window(); }

    // The window's key, as the window hands it to the program.
    bool key(const char* name) { return delegate->keyCommand(name); }
    // Lets the main loop run what a change posted.
    void settle()
    {
        host.runUntilIdle();
        host.advance(0.05);
        host.runUntilIdle();
    }
    // Taps the first visible view carrying the label, then lets animations end.
    void tap(const std::string& label)
    {
        host.tap(requireLabel(host.window(), label));
        host.flushAnimations();
    }
    void tap(ui::View& within, const std::string& label)
    {
        host.tap(requireLabel(within, label));
        host.flushAnimations();
    }

    ui::test::HeadlessHost host;
    SessionMgr& session;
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
