#pragma once
// The device root as the program's start-up builds it, on the headless host: the application delegate of
// the profile's device launches over a fresh session and installs its root screen (the tablet's or the
// phone's) in the window. The engine's start, the audio session, the working copy and the microphone
// question are left out: nothing else differs from the program. Main thread.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"

#include <memory>
#include <string>
#include <vector>

namespace dvtest {

template <class Device> class QuietDelegate : public Device
{
public:
    using Device::Device;
    bool startSystem() override { return true; }
    void requestRecordPermission(std::function<void(bool)> done) override
    {
        if (done) done(true);
    }

protected:
    bool isContentDatabaseReady() const override { return true; }
    void loadWorkingCopy() override {}
    bool saveWorkingCopy() override { return true; }
    void startAudioSession(bool) override {}
    void stopAudioSession(bool) override {}
    void updateAudioRoute() override {}
    void closeApplication() override {}
};

class DeviceRoot
{
public:
    explicit DeviceRoot(const std::string& profile) : host(ui::DeviceProfile::named(profile))
    {
        foundation::markMainThread();
        // The store screens ask for the catalogue: keep that request on this machine.
        foundation::UserDefaults::standard().setString(kContentServerURLKey, "http://127.0.0.1:9");
        ui::Application::shared().reset();
        if (!ui::DeviceProfile::named(profile).isPad())
            delegate = std::make_unique<QuietDelegate<AppDelegatePhone>>(session, host.window(), nullptr);
        else
            delegate = std::make_unique<QuietDelegate<AppDelegatePad>>(session, host.window(), nullptr);
        ui::Application::shared().setDelegate(delegate.get());
        ui::Application::shared().launch();
        host.runUntilIdle();
    }
    ~DeviceRoot()
    {
        host.advance(1);
        ui::Application::shared().reset();
        delegate.reset();
        destroySessionMgr();
    }
    DeviceRoot(const DeviceRoot&) = delete;
    DeviceRoot& operator=(const DeviceRoot&) = delete;

    // The shown view in the window with the accessibility label, front-most first (a label may also name a
    // control on a page out of sight); null when none is shown.
    ui::View* shownView(const std::string& label) { return shownIn(host.window(), label); }

    // Taps the shown controls with these labels in turn, as a user opens a panel, letting each tap's
    // animations end. Empty when every one was shown, else the first label that was not.
    std::string tapInTurn(const std::vector<const char*>& labels)
    {
        for (const char* label : labels) {
            ui::View* control = shownView(label);
            if (control == nullptr) return label;
            host.tap(*control);
            host.advance(0.6);
            host.flushAnimations();
            host.runUntilIdle();
        }
        return {};
    }

    ui::test::HeadlessHost host;
    SessionMgr& session = createSessionMgr();
    std::unique_ptr<BaseAppDelegate> delegate;

private:
    static ui::View* shownIn(ui::View& view, const std::string& label)
    {
        if (view.isHidden() || view.alpha() < 0.01) return nullptr;
        const auto& subviews = view.subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            if (ui::View* found = shownIn(**it, label)) return found;
        return view.accessibilityLabel == label ? &view : nullptr;
    }
};

} // namespace dvtest
