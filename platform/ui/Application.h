#pragma once
// The application object: its delegate (which owns the window and, on phones, the root controller that
// hosts dialogs), the life cycle (launch, active, inactive, background, foreground, termination, memory
// warnings) with its notifications, URLs in and out, the home-screen quick actions (the desktop gives them
// as command-line options), the idle-timer switch and background tasks. Hosts drive the transitions: the
// window host from window focus, minimising and closing; tests directly. Main thread only, except where a
// method says otherwise.
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class View;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// A home-screen quick action: its type (the bundle identifier and a suffix) and its title.
struct ShortcutItem
{
    std::string type;
    std::string localizedTitle;
};

// Interface orientations as the platform's bit mask (InterfaceOrientationMask values).
using OrientationMask = unsigned;

// Posted on the default centre, with the application's address as sender, after the delegate's handler.
inline constexpr std::string_view kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr std::string_view kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr std::string_view kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view kApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr std::string_view kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

class Application;

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual Window* window() const = 0;
    // On phones: the controller standing at the root of the screens, and the view of it that hosts dialogs
    // and overlays. Tablets use the window's root controller and its view.
    virtual ViewController* phoneRootController() const { return nullptr; }
    virtual View* phoneRootView() const { return nullptr; }

    // Life cycle, in the order the application goes through it. The launch answers whether the launch
    // options (a URL, a quick action) were handled.
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}

    // A URL that opens this application; true when it was handled.
    virtual bool openURL(Application&, const std::string& url)
    {
        (void)url;
        return false;
    }
    // A quick action. `completion` is called with whether the action was carried out.
    virtual void performActionForShortcutItem(Application&, const ShortcutItem& item,
                                              std::function<void(bool succeeded)> completion)
    {
        (void)item;
        if (completion) completion(false);
    }
    virtual OrientationMask supportedInterfaceOrientations(Application&, Window*) { return kOrientationAll; }
};

using BackgroundTaskId = std::uint64_t;
inline constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

class Application
{
public:
    static Application& shared();

    // Non-owning: the delegate outlives its registration (it clears it in its destructor).
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    ApplicationDelegate* delegate() const { return m_delegate; }
    Idiom idiom() const { return DeviceProfile::current().idiom; }

    ApplicationState state() const { return m_state; }
    bool isLaunched() const { return m_launched; }

    // Transitions, driven by the host. Each goes through the states in between, so a call from any state is
    // safe: becomeActive() from the background enters the foreground first, enterBackground() from active
    // resigns first. A call for the state already held does nothing.
    bool launch();
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Resigns, enters the background, tells the delegate, then runs the main loop until every background
    // task has ended or `waitSeconds` passed; the expiration handlers of tasks still running are called.
    void terminate(double waitSeconds);
    bool isTerminated() const { return m_terminated; }
    void receiveMemoryWarning();

    // A URL opening this application (from the command line or a second copy): handed to the delegate.
    bool handleIncomingURL(const std::string& url);
    // A quick action for the delegate; the completion gets the delegate's answer.
    void performShortcut(const ShortcutItem& item, std::function<void(bool)> completion = {});

    // Schemes this application answers itself (compared case-insensitively): opening such a URL hands it
    // to the delegate on the next loop turn, as opening it from outside would.
    void setOwnSchemes(std::vector<std::string> schemes) { m_ownSchemes = std::move(schemes); }
    bool isOwnScheme(std::string_view url) const;
    // Own schemes and schemes another installed application claims.
    bool canOpenURL(std::string_view url) const;
    // Own schemes go to the delegate; others to the desktop's opener on a background queue (it waits for the
    // opener). False when nothing can open the URL.
    bool openURL(std::string_view url);
    // What opens other URLs: by default the desktop's opener. Tests replace it.
    void setExternalOpener(std::function<bool(const std::string&)> opener) { m_opener = std::move(opener); }

    // The idle timer (the screen saver and sleep): disabled while something long runs.
    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerHook(std::function<void(bool disabled)> hook) { m_idleHook = std::move(hook); }

    // Background tasks: work that must finish before the process ends (nothing is suspended on the
    // desktop, but quitting waits for them). `expired` runs on the main thread when the wait gives up.
    BackgroundTaskId beginBackgroundTask(std::function<void()> expired = {});
    void endBackgroundTask(BackgroundTaskId id); // unknown or ended ids are ignored
    std::size_t backgroundTaskCount() const { return m_tasks.size(); }

    OrientationMask supportedInterfaceOrientations(Window* window);

    // Back to a fresh, unlaunched application (tests).
    void reset();

private:
    void post(std::string_view name);

    ApplicationDelegate* m_delegate = nullptr;
    ApplicationState m_state = ApplicationState::Inactive;
    bool m_launched = false;
    bool m_terminated = false;
    bool m_idleTimerDisabled = false;
    std::function<void(bool)> m_idleHook;
    std::vector<std::string> m_ownSchemes;
    std::function<bool(const std::string&)> m_opener;
    std::map<BackgroundTaskId, std::function<void()>> m_tasks;
    BackgroundTaskId m_nextTask = 1;
};

} // namespace ui
