/*
 * Drives the application's life cycle and routes URLs, quick actions and background tasks to their
 * handlers. A transition calls the delegate, if there is one, and then posts the matching
 * notification. Larger steps are built from smaller ones: becoming active passes through the
 * foreground step, and terminating passes through resigning and the background. Termination then
 * runs the main loop so that open background tasks can end. The state, the terminated flag and the
 * task map are shared by these methods without locking.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UrlOpener.h"

#include <strings.h>

namespace ui {

namespace {

// Empty both when the URL can't be parsed and when it parses without a scheme, so callers need a
// single check.
std::optional<std::string> schemeOf(std::string_view url)
{
    const auto parts = foundation::parseUrl(url);
    if (!parts || !parts->scheme) return std::nullopt;
    return parts->scheme;
}

} // namespace

Application& Application::shared()
{
    static Application app;
    return app;
}

void Application::post(std::string_view name)
{
    foundation::NotificationCenter::defaultCenter().post(std::string(name), this);
}

bool Application::launch()
{
    // A repeated launch reports true without calling the delegate or posting again, until reset()
    // clears the flag.
    if (m_launched) return true;
    m_launched = true;
    m_terminated = false;
    m_state = ApplicationState::Inactive;
    const bool handled = m_delegate ? m_delegate->didFinishLaunching(*this) : true;
    post(kApplicationDidFinishLaunchingNotification);
    return handled;
}

void Application::becomeActive()
{
    if (m_terminated || m_state == ApplicationState::Active) return;
    // Leaves the state Inactive, so from the background the delegate hears willEnterForeground and
    // then didBecomeActive.
    if (m_state == ApplicationState::Background) enterForeground();
    m_state = ApplicationState::Active;
    if (m_delegate) m_delegate->didBecomeActive(*this);
    post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active) return;
    // Runs before the state changes: a delegate that asks for state() here still reads Active.
    if (m_delegate) m_delegate->willResignActive(*this);
    m_state = ApplicationState::Inactive;
    post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground()
{
    if (m_terminated || m_state == ApplicationState::Background) return;
    resignActive();
    m_state = ApplicationState::Background;
    if (m_delegate) m_delegate->didEnterBackground(*this);
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background) return;
    if (m_delegate) m_delegate->willEnterForeground(*this);
    m_state = ApplicationState::Inactive;
    post(kApplicationWillEnterForegroundNotification);
}

void Application::terminate(double waitSeconds)
{
    if (m_terminated) return;
    // Must come before m_terminated is set, because enterBackground() returns at once on a
    // terminated application.
    enterBackground();
    // The background handlers queue their saves on the main loop: they run before the delegate's last word.
    auto& loop = foundation::RunLoop::main();
    loop.runOnce();
    if (m_delegate) m_delegate->willTerminate(*this);
    post(kApplicationWillTerminateNotification);
    // From here becomeActive() and enterBackground() do nothing, even if called from work that
    // runs during the wait below.
    m_terminated = true;
    loop.runUntil([this] { return m_tasks.empty(); }, waitSeconds);
    // Tasks still running have had their time: their owners clean up now.
    while (!m_tasks.empty()) {
        // Takes the lowest id, the oldest task, afresh each round, since a handler may end or
        // begin other tasks. The entry is erased before its handler runs, so a handler that ends
        // its own task finds nothing to remove.
        auto it = m_tasks.begin();
        std::function<void()> expired = std::move(it->second);
        m_tasks.erase(it);
        if (expired) expired();
    }
}

void Application::receiveMemoryWarning()
{
    if (m_delegate) m_delegate->didReceiveMemoryWarning(*this);
    post(kApplicationDidReceiveMemoryWarningNotification);
}

bool Application::handleIncomingURL(const std::string& url)
{
    return m_delegate && m_delegate->openURL(*this, url);
}

void Application::performShortcut(const ShortcutItem& item, std::function<void(bool)> completion)
{
    if (!m_delegate) {
        if (completion) completion(false);
        return;
    }
    m_delegate->performActionForShortcutItem(*this, item, std::move(completion));
}

bool Application::isOwnScheme(std::string_view url) const
{
    const auto scheme = schemeOf(url);
    if (!scheme) return false;
    for (const std::string& own : m_ownSchemes)
        if (strcasecmp(own.c_str(), scheme->c_str()) == 0) return true;
    return false;
}

bool Application::canOpenURL(std::string_view url) const
{
    if (isOwnScheme(url)) return true;
    const auto scheme = schemeOf(url);
    if (!scheme) return false;
    if (strcasecmp(scheme->c_str(), "http") == 0 || strcasecmp(scheme->c_str(), "https") == 0 ||
        strcasecmp(scheme->c_str(), "file") == 0)
        return true;
    return foundation::canOpenUrl(url);
}

bool Application::openURL(std::string_view url)
{
    if (!canOpenURL(url)) return false;
    std::string text(url);
    if (isOwnScheme(text)) {
        // True means queued: the delegate's own answer is not reported. The copied text keeps the
        // URL alive after the caller's view is gone.
        foundation::RunLoop::main().post([this, text] { handleIncomingURL(text); });
        return true;
    }
    // A replaced opener runs synchronously and its answer is returned; on the default path below,
    // a failure is just logged.
    if (m_opener) return m_opener(text);
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::Default).async([text] {
        if (!foundation::openUrl(text)) foundation::logMessage("Could not open %s", text.c_str());
    });
    return true;
}

void Application::setIdleTimerDisabled(bool disabled)
{
    // A switch, not a counter: after two calls with true, one call with false enables the timer
    // again.
    if (m_idleTimerDisabled == disabled) return;
    m_idleTimerDisabled = disabled;
    if (m_idleHook) m_idleHook(disabled);
}

BackgroundTaskId Application::beginBackgroundTask(std::function<void()> expired)
{
    // Ids start at 1, so kInvalidBackgroundTask (0) is not handed out.
    const BackgroundTaskId id = m_nextTask++;
    m_tasks.emplace(id, std::move(expired));
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId id)
{
    m_tasks.erase(id);
}

OrientationMask Application::supportedInterfaceOrientations(Window* window)
{
    if (m_delegate) return m_delegate->supportedInterfaceOrientations(*this, window);
    return kOrientationAll;
}

// Open tasks are dropped without running their expiration handlers. The delegate stays registered,
// and task ids keep counting, so an id from before the reset can't end a newer task.
void Application::reset()
{
    m_state = ApplicationState::Inactive;
    m_launched = false;
    m_terminated = false;
    m_idleTimerDisabled = false;
    m_idleHook = nullptr;
    m_opener = nullptr;
    m_ownSchemes.clear();
    m_tasks.clear();
}

} // namespace ui
