#include "app/UrlHandling.h"

#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace app {

namespace {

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

} // namespace

void setOpenedUrlHandler(std::function<void(const std::string&)> handler)
{
    openedUrlHandler() = std::move(handler);
}

void handleOpenedUrl(const std::string& url)
{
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
