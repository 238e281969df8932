#include "app/WindowApp.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Main/DebugView.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Main/QuickActions.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "app/UrlHandling.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlHost.h"

#include <cstdio>

namespace app {

namespace {

constexpr const char* kBundleIdentifier = "org.drumvale.Drumvale";
constexpr const char* kMigrationScheme = "Drumvale2";
// The phone a quick action opens when no profile was chosen: quick actions are the phone's.
constexpr const char* kQuickActionProfile = "iphone6";
// How long quitting waits for the background save and other background tasks.
constexpr double kQuitWaitSeconds = 10.0;

} // namespace

int runWindow(const WindowOptions& options)
{
    const ui::DeviceProfile* profile = nullptr;
    try {
        // A profile named outright, else the device setting's: the tablet by default, a phone's layout
        // when --device (or the defaults) names a phone.
        profile =
            options.profileChosen ? &ui::DeviceProfile::named(options.profile) : &deviceSettingProfile();
        if (!options.quickAction.empty() && profile->isPad()) {
            if (options.profileChosen) {
                std::fprintf(stderr, "drumvale: quick actions are a phone's: choose a phone --profile\n");
                return 2;
            }
            profile = &ui::DeviceProfile::named(kQuickActionProfile);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drumvale: %s\n", e.what());
        return 2;
    }
    // The device rules (the dispatcher, buffer sizes, layouts) follow the current profile unless --device
    // named a machine, so a phone's window never runs with a tablet's rules.
    // --pressure gives the device force touch, so the engine's pressure features follow it (Has3DTouch).
    ui::DeviceProfile device = *profile;
    device.forceTouch = device.forceTouch || options.pressure;
    ui::DeviceProfile::setCurrent(device);
    ui::SdlHost host(device, {.title = "Drumvale", .zoom = options.zoom, .pressure = options.pressure});
    std::string error;
    if (!host.open(&error)) {
        std::fprintf(stderr, "drumvale: no window: %s\n", error.c_str());
        return 1;
    }
    const std::unique_ptr<net::UrlHandoffListener> urlListener = startUrlListener();
    SessionMgr& session = createSessionMgr();
    // The device's root screen fills the window.
    const std::unique_ptr<BaseAppDelegate> delegatePtr =
        makeDeviceAppDelegate(session, host.window(), nullptr);
    BaseAppDelegate& delegate = *delegatePtr;
    ui::Application& app = ui::Application::shared();
    app.setDelegate(&delegate);
    app.setOwnSchemes({kMigrationScheme, SoundCloudWebManager::kCallbackScheme});
    setOpenedUrlHandler([&app](const std::string& url) { app.handleIncomingURL(url); });
    host.setKeyCommandHandler([&delegate, &host](const ui::KeyCommand& k) {
        // F12 shows or hides the developer overlay over everything.
        if (k.name == "F12") {
            DebugView::toggleOverlay(host.window());
            return true;
        }
        return delegate.keyCommand(k.name);
    });

    app.launch();
    app.becomeActive();
    if (!options.url.empty()) app.handleIncomingURL(options.url);
    if (!options.quickAction.empty()) {
        if (const auto item = QuickActions::fromOption(options.quickAction, kBundleIdentifier))
            app.performShortcut(*item, [](bool done) {
                foundation::logMessage("Quick action %s", done ? "carried out" : "not carried out");
            });
    }
    host.run();
    if (DebugView::shownOverlay() != nullptr) DebugView::toggleOverlay(host.window());
    app.terminate(kQuitWaitSeconds);
    setOpenedUrlHandler(nullptr);
    app.setDelegate(nullptr);
    return 0;
}

} // namespace app
