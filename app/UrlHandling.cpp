#include "app/UrlHandling.h"

#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace app {

namespace {

// How long a second start keeps trying to take the data folder or hand over to the start holding it (a start
// close behind the first waits for it to listen; a start beside one quitting waits for it to be done).
constexpr double kHandOffSeconds = 5.0;
// Between two tries.
constexpr auto kHandOffPause = std::chrono::milliseconds(100);

std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return (std::filesystem::path(home != nullptr ? home : "/") / fallbackUnderHome).string();
}

} // namespace

std::string urlHandoffSocket()
{
    // Named after the folder itself, as its lock is: a root reached through a link meets the same program.
    const std::string root = foundation::sandboxRootPath();
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(root, ec);
    return net::urlHandoffSocketPath(ec ? root : real.string(), foundation::tmpPath());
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

// Listens for later starts: a URL is taken only when the main loop runs the task, so a program that is
// stopped or busy does not answer.
std::unique_ptr<net::UrlHandoffListener> makeUrlListener(const std::string& socket)
{
    return std::make_unique<net::UrlHandoffListener>(
        socket, [](std::string url, net::UrlHandoffListener::Take take) {
            foundation::RunLoop::main().post([url = std::move(url), take = std::move(take)] {
                if (take()) handleOpenedUrl(url);
            });
        });
}

// The listener a start made as it took a data folder whose lock tells nothing; startUrlListener hands it
// on.
std::unique_ptr<net::UrlHandoffListener>& listenerMadeAtStart()
{
    static std::unique_ptr<net::UrlHandoffListener> listener;
    return listener;
}

// Listens at socket now, for a start that takes a data folder whose lock tells nothing: binding the socket
// is the one step only one start can take, so a start close behind is kept apart too. False when it cannot
// (one that was quicker listens there, or the socket cannot be made at all).
bool listenAtStart(const std::string& socket)
{
    std::unique_ptr<net::UrlHandoffListener> listener = makeUrlListener(socket);
    if (!listener->listening()) return false;
    listenerMadeAtStart() = std::move(listener);
    return true;
}

// A lock file this user cannot open (another user's, or a link) tells nothing of who uses the folder; with
// no program of this user listening, this start ends and says why rather than guess. Nothing for a lock
// file a clearing took between its opening and its locking: that is tried again.
std::optional<int> refuseUnopenableLock(const foundation::FileLock& lock, const std::string& lockPath)
{
    if (lock.outcome() != foundation::LockOutcome::Missing || lock.refusal() == ENOENT) return std::nullopt;
    const std::string why =
        lock.refusal() == ELOOP ? "it is a symbolic link" : std::string(std::strerror(lock.refusal()));
    std::fprintf(stderr,
                 "drumvale: the data folder's lock file %s cannot be opened (%s), so whether another program "
                 "uses the folder cannot be told; this one ends (remove the file if none does, or --root DIR "
                 "chooses another folder)\n",
                 lockPath.c_str(), why.c_str());
    return 1;
}

} // namespace

void setStartHandedOverHandler(std::function<void()> handler)
{
    startHandedOverHandler() = std::move(handler);
}

std::optional<int> takeDataFolderOrHandOver(const std::string& url, foundation::FileLock& lock)
{
    const std::string root = foundation::sandboxRootPath();
    const std::string lockPath = root + "/" + kDataFolderLockName;
    lock = foundation::FileLock::tryTake(lockPath, true);
    if (lock.held()) return std::nullopt;
    if (lock.outcome() == foundation::LockOutcome::Missing && !foundation::fileExists(lockPath)) {
        // A data folder the lock file cannot be made in (read-only): nothing to keep apart there.
        foundation::logMessage("Cannot make the lock file in %s", root.c_str());
        return std::nullopt;
    }
    // The hand-over counts only once the other program's main loop has taken it. Meanwhile the lock is tried
    // again: the other may quit (it refuses hand-overs from then on) and leave the folder to this one.
    const std::string socket = urlHandoffSocket();
    const std::string handed = url.empty() ? std::string(kStartHandoff) : url;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(kHandOffSeconds * 1000));
    int holder = 0;
    bool triedListening = false;
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left > 0.0) {
            // At least as long as the other waits for its main loop, so that a late yes is never missed.
            int pid = 0;
            const net::Handoff handoff =
                net::handOff(socket, handed, std::max(left, net::kHandoffTakeSeconds + 1.0), &pid);
            if (handoff == net::Handoff::Taken) {
                std::fprintf(
                    stderr,
                    "drumvale: another Drumvale is running with the data folder %s: handed over to it\n",
                    root.c_str());
                return 0;
            }
            if (pid > 0) holder = pid;
            // Where the lock says nothing, a program on this machine is found by its socket alone (which
            // lives on this machine whatever disk the folder is on): with none listening, nothing is known
            // to run. A start that was quicker to listen is handed over to in the next round; a socket that
            // cannot be made at all (its path too long) keeps nothing apart, and this one goes on.
            const bool noLocksHere = lock.outcome() == foundation::LockOutcome::NotSupported;
            if (handoff == net::Handoff::NoListener && noLocksHere) {
                if (triedListening || listenAtStart(socket)) return std::nullopt;
                triedListening = true;
            } else if (handoff == net::Handoff::NoListener) {
                if (const std::optional<int> refused = refuseUnopenableLock(lock, lockPath)) return refused;
            }
        }
        // Once more after the deadline too: the other may have quit during the last hand-over.
        lock = foundation::FileLock::tryTake(lockPath, true);
        if (lock.held()) return std::nullopt;
        if (left <= 0.0) break;
        std::this_thread::sleep_for(kHandOffPause);
    }
    const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
    std::fprintf(stderr,
                 "drumvale: another Drumvale%s holds the data folder %s and does not answer; this one ends "
                 "(--root DIR chooses another folder)\n",
                 who.c_str(), root.c_str());
    return 1;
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
    if (std::unique_ptr<net::UrlHandoffListener> listener = std::move(listenerMadeAtStart())) return listener;
    std::unique_ptr<net::UrlHandoffListener> listener = makeUrlListener(urlHandoffSocket());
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
