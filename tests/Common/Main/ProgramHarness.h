#pragma once
// The program as `drumvale-app --window` starts it, on the headless host: the device's own application
// delegate (made by the profile, as the window app makes it) over the process's session, launched and made
// active, its root screen in the host's window. Nothing of the program is replaced; the pack catalogue's
// address points at a closed port on this machine so no request leaves it. As in the program, the session,
// the dispatcher and the content database live as long as the process: a second start in one process
// meets them as the first left them.
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace programharness {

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
        : host(ui::DeviceProfile::named(profile))
    {
        foundation::markMainThread();
        // No sound card in a test: the program's own fall-back device, clocked by its thread.
        setenv("DRUMVALE_AUDIO_DEVICE", "null", 1);
        foundation::UserDefaults::standard().setString(kContentServerURLKey, "http://127.0.0.1:9");
        DVPatternEditState::shared().reset();
        ui::Application::shared().reset();
        static SessionMgr& processSession = createSessionMgr();
        session = &processSession;
        if (beforeLaunch) beforeLaunch();
        delegate = makeDeviceAppDelegate(*session, host.window(), nullptr);
        ui::Application& app = ui::Application::shared();
        app.setDelegate(delegate.get());
        app.launch();
        app.becomeActive();
        settle();
    }
    ~Program()
    {
        host.advance(1);
        ui::Application::shared().reset();
        delegate.reset();
        if (session->IsRecording()) session->StopRecording(false);
        if (session->IsPlaying()) session->StopPlaying();
        DVPatternEditState::shared().reset();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Until the content database is ready and the working copy loaded, then every animation ended.
    void settle()
    {
        for (int i = 0; i < 600 && !CoreDataManager::sharedInstance().isReady(); ++i) host.advance(0.05);
        host.advance(4);
        host.flushAnimations();
    }

    AppDelegatePad* pad() const { return dynamic_cast<AppDelegatePad*>(delegate.get()); }
    AppDelegatePhone* phone() const { return dynamic_cast<AppDelegatePhone*>(delegate.get()); }
    DVRootViewController& padRoot() const { return *pad()->rootViewController(); }
    RootViewController& phoneRoot() const { return *phone()->rootViewController(); }
    ui::View& window() { return host.window(); }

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
    SessionMgr* session = nullptr;
    std::unique_ptr<BaseAppDelegate> delegate;
};

} // namespace programharness
