#include "app/WindowApp.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Main/DebugView.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Main/QuickActions.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "app/UrlHandling.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/SdlHost.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace app {

namespace {

// The pause before each --open tap: the window is up and the last tap's slide has come to rest.
constexpr double kOpenStepSeconds = 1.0;

// The shown view carrying the label, front-most first (a hidden subtree is not looked in).
ui::View* findShown(ui::View& view, const std::string& label)
{
    if (view.isHidden() || view.alpha() < 0.01) return nullptr;
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (ui::View* found = findShown(**it, label)) return found;
    return view.accessibilityLabel == label ? &view : nullptr;
}

// Taps the controls a person asked to see (--open) in turn, as a touch that ends inside each.
void tapInTurn(ui::Window& window, const std::vector<std::string>& labels)
{
    for (std::size_t i = 0; i < labels.size(); ++i)
        foundation::RunLoop::main().performAfterDelay(
            kOpenStepSeconds * static_cast<double>(i + 1), [&window, label = labels[i]] {
                auto* control = dynamic_cast<ui::Control*>(findShown(window, label));
                if (control == nullptr) {
                    foundation::logMessage("--open: no control labelled \"%s\" is shown", label.c_str());
                    return;
                }
                control->sendActions(ui::kTouchUpInside);
            });
}

// The picture a script takes (--ready-file) is ready when no frame has been presented for kRestSeconds
// after the last tap, or kLongestWaitSeconds after it for a screen that never rests (a meter, a splash
// bar); in either case a frame must have been presented, else the window is still black.
constexpr double kReadyPollSeconds = 0.1;
constexpr double kRestSeconds = 0.5;
constexpr double kLongestWaitSeconds = 15.0;

// Writes `path` once the window shows, at rest, the screen the taps opened.
void signalReadyAtRest(const ui::SdlHost& host, const std::string& path, std::size_t taps)
{
    if (path.empty()) return;
    auto& loop = foundation::RunLoop::main();
    struct State
    {
        double lastTap;
        int frames = -1;
        double changed = 0;
        foundation::TimerId timer = foundation::kInvalidTimerId;
    };
    auto state = std::make_shared<State>();
    state->lastTap = loop.now() + kOpenStepSeconds * static_cast<double>(taps);
    state->timer = loop.scheduleTimer(
        kReadyPollSeconds, true,
        [&host, path, state] {
            auto& runLoop = foundation::RunLoop::main();
            const double now = runLoop.now();
            if (now < state->lastTap + kReadyPollSeconds) return;
            if (host.presentedFrames() != state->frames) {
                state->frames = host.presentedFrames();
                state->changed = now;
            }
            const bool rests = now - state->changed >= kRestSeconds;
            if (state->frames <= 0 || (!rests && now - state->lastTap < kLongestWaitSeconds)) return;
            if (!(std::ofstream(path) << "ready\n"))
                foundation::logMessage("--ready-file: cannot write %s", path.c_str());
            runLoop.invalidateTimer(state->timer);
        },
        foundation::TimerMode::Common);
}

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
    // The device rules (buffer sizes, layouts) follow the current profile unless --device named a machine,
    // so a phone's window never runs with a tablet's rules; the dispatcher, dialogs and tips follow the
    // delegate made for the window's device.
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
    setStartHandedOverHandler([&host] { host.raise(); });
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
    tapInTurn(host.window(), options.open);
    signalReadyAtRest(host, options.readyFile, options.open.size());
    host.run();
    // Quitting: a later start waits for the data folder instead of being handed to this window.
    urlListener->stopTaking();
    if (DebugView::shownOverlay() != nullptr) DebugView::toggleOverlay(host.window());
    app.terminate(kQuitWaitSeconds);
    setOpenedUrlHandler(nullptr);
    setStartHandedOverHandler(nullptr);
    app.setDelegate(nullptr);
    return 0;
}

} // namespace app
