#include "app/UrlHandling.h"

#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace app {

namespace {

// How often a second start tries to hand over, 0.1 s apart.
constexpr int kHandOffAttempts = 100;

std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home != nullptr ? home : "/") / fallbackUnderHome).string();
}

} // namespace

std::string urlHandoffSocket()
{
    return net::urlHandoffSocketPath(foundation::sandboxRootPath(), foundation::tmpPath());
}

namespace {

std::function<void(const std::string&)>& openedUrlHandler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

std::function<void()>& startHandedOverHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void setStartHandedOverHandler(std::function<void()> handler)
{
    startHandedOverHandler() = std::move(handler);
}

std::optional<int> takeDataFolderOrHandOver(const std::string& url, foundation::FileLock& lock)
{
    const std::string root = foundation::sandboxRootPath();
    lock = foundation::FileLock::tryTake(root + "/" + kDataFolderLockName, true);
    if (lock.held()) return std::nullopt;
    // A file system that does not lock here (logged with its reason) keeps no two programs apart: this one
    // goes on without the lock rather than taking that refusal for another program.
    if (lock.outcome() == foundation::LockOutcome::NotSupported) return std::nullopt;
    if (!foundation::fileExists(root + "/" + kDataFolderLockName)) {
        // A data folder the lock file cannot be made in (read-only): nothing to keep apart there.
        foundation::logMessage("Cannot make the lock file in %s", root.c_str());
        return std::nullopt;
    }
    // The first start listens once its window is open: a start close behind it waits for that a while.
    bool taken = false;
    for (int attempt = 0; attempt < kHandOffAttempts && !taken; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        taken = net::handOffUrl(urlHandoffSocket(), url.empty() ? std::string(kStartHandoff) : url);
    }
    std::fprintf(stderr, "drumvale: another Drumvale is running with the data folder %s: %s\n", root.c_str(),
                 taken ? "handed over to it" : "it did not answer; this one ends");
    return taken ? 0 : 1;
}

void setOpenedUrlHandler(std::function<void(const std::string&)> handler)
{
    openedUrlHandler() = std::move(handler);
}

void handleOpenedUrl(const std::string& url)
{
    if (url == kStartHandoff) {
        foundation::logMessage("Another start with this data folder was handed over to this one");
        if (startHandedOverHandler()) startHandedOverHandler()();
        return;
    }
    if (openedUrlHandler()) {
        openedUrlHandler()(url);
        return;
    }
    if (SoundCloudWebManager::isCallbackUrl(url)) {
        SoundCloudWebManager::sharedSC().handleAuthorizationCallback(url);
        return;
    }
    foundation::logMessage("Opened URL not handled (scheme %s)", url.substr(0, url.find(':')).c_str());
}

int openUrlFromCommandLine(const std::string& url)
{
    if (net::handOffUrl(urlHandoffSocket(), url)) return 0;
    // Nobody runs for this sandbox: a login redirect then answers no login of ours and is refused.
    handleOpenedUrl(url);
    return 0;
}

std::unique_ptr<net::UrlHandoffListener> startUrlListener()
{
    auto listener = std::make_unique<net::UrlHandoffListener>(urlHandoffSocket(), [](std::string url) {
        foundation::RunLoop::main().post([url = std::move(url)] { handleOpenedUrl(url); });
    });
    if (!listener->listening()) foundation::logMessage("Another Drumvale runs with this data folder");
    return listener;
}

int registerUrlHandler(const char* argv0)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    const std::string program = ec ? std::string(argv0) : self.string();
    const std::string applications =
        (std::filesystem::path(xdgFolder("XDG_DATA_HOME", ".local/share")) / "applications").string();
    const std::string config = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (!net::installUrlSchemeHandler(applications, config, "drumvale.desktop", program,
                                      {SoundCloudWebManager::kCallbackScheme})) {
        std::fprintf(stderr, "drumvale: cannot write the desktop entry in %s\n", applications.c_str());
        return 1;
    }
    std::printf("Drumvale now opens %s:// addresses (%s/drumvale.desktop)\n",
                SoundCloudWebManager::kCallbackScheme, applications.c_str());
    return 0;
}

} // namespace app
