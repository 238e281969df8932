#include "platform/net/UrlHandoff.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace net {

namespace {

constexpr char kAccepted = '1';
constexpr char kRefused = '0';

bool makeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineIn(double seconds)
{
    return std::chrono::steady_clock::now() +
           std::chrono::milliseconds(static_cast<long>(std::ceil(std::max(seconds, 0.0) * 1000.0)));
}

// The time left until deadline, at least 1 ms so that no wait turns into an endless one.
timeval timeLeft(Deadline deadline)
{
    const auto left = std::max<std::chrono::microseconds::rep>(
        1000,
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now())
            .count());
    return timeval{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
}

// A connected socket, or -1 with errno set. Connecting and every later send give up at deadline (a listener
// that is stopped and whose queue is full would otherwise keep connect waiting for ever).
int connectTo(const std::string& path, Deadline deadline)
{
    sockaddr_un addr;
    if (!makeAddress(path, addr)) {
        errno = ENAMETOOLONG; // no listener can have bound it either
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const timeval bound = timeLeft(deadline);
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error; // EAGAIN when the listener did not take the connection in time
        return -1;
    }
    return fd;
}

// Waits until fd is readable or the deadline passes.
bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
}

// The other end of fd has closed the connection (not only its sending side): no one waits for an answer.
bool hungUp(int fd)
{
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// Sends everything unless the deadline passes first.
bool writeAll(int fd, const char* data, std::size_t size, Deadline deadline)
{
    while (size > 0) {
        const timeval bound = timeLeft(deadline);
        if (std::chrono::steady_clock::now() >= deadline ||
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0)
            return false;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Desktop-entry escaping of one Exec argument: inside double quotes, backslash, quote, backtick and dollar
// are escaped; then the string level doubles every backslash; "%" becomes "%%" (field codes).
std::string quoteExecArgument(std::string_view arg)
{
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::string& content)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

// mimeapps.list with "key=value" set in [Default Applications]; every other line stays.
std::string withDefaultApplication(const std::string& original, const std::string& key,
                                   const std::string& value)
{
    std::istringstream in(original);
    std::string line;
    std::string out;
    bool inSection = false;
    bool sectionSeen = false;
    bool written = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            if (inSection && !written) {
                out += key + "=" + value + "\n";
                written = true;
            }
            inSection = line == "[Default Applications]";
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && line.rfind(key + "=", 0) == 0) {
            if (!written) out += key + "=" + value + "\n";
            written = true;
            continue;
        }
        out += line + "\n";
    }
    if (!written) {
        if (!sectionSeen)
            out += "[Default Applications]\n";
        else if (!inSection)
            return out + "[Default Applications]\n" + key + "=" + value + "\n";
        out += key + "=" + value + "\n";
    }
    return out;
}

} // namespace

std::string urlHandoffSocketPath(std::string_view sandboxRoot, std::string_view fallbackFolder)
{
    char name[48];
    std::snprintf(name, sizeof name, "drumvale-%016llx.sock",
                  static_cast<unsigned long long>(fnv1a(sandboxRoot)));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime != nullptr && runtime[0] == '/' ? runtime : std::string(fallbackFolder);
    return (std::filesystem::path(folder) / name).string();
}

Handoff handOff(const std::string& socketPath, std::string_view url, double timeoutSeconds, int* listenerPid)
{
    if (listenerPid != nullptr) *listenerPid = 0;
    if (url.empty() || url.size() > kMaxHandoffUrlBytes) return Handoff::NotTaken;
    const Deadline deadline = deadlineIn(timeoutSeconds);
    const int fd = connectTo(socketPath, deadline);
    if (fd < 0) {
        // No socket, one nobody listens on, or one this user may not reach (so not a program of this
        // user's: its socket is made for this user only). Any other failure, a listener too slow to take
        // the connection above all, leaves one that is there.
        const int e = errno;
        const bool none = e == ENOENT || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG ||
                          e == ECONNREFUSED || e == EACCES || e == EPERM;
        return none ? Handoff::NoListener : Handoff::NotTaken;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    if (listenerPid != nullptr && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0)
        *listenerPid = peer.pid; // 0 when the listener runs in a process-id namespace this one cannot see
    bool taken = false;
    if (writeAll(fd, url.data(), url.size(), deadline) && ::shutdown(fd, SHUT_WR) == 0 &&
        waitReadable(fd, deadline)) {
        char answer = kRefused;
        taken = ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1 && answer == kAccepted;
    }
    ::close(fd);
    return taken ? Handoff::Taken : Handoff::NotTaken;
}

struct UrlHandoffListener::Pending
{
    enum class State { Waiting, Taken, Refused };

    // Moves a waiting hand-over to `to`; true when it was waiting.
    bool settle(State to)
    {
        std::lock_guard lock(mutex);
        if (state != State::Waiting) return false;
        state = to;
        settled.notify_all();
        return true;
    }

    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Waiting;
};

UrlHandoffListener::UrlHandoffListener(std::string socketPath, Handler handler)
    : m_path(std::move(socketPath)), m_handler(std::move(handler))
{
    sockaddr_un addr;
    if (!makeAddress(m_path, addr)) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const mode_t oldMask = ::umask(0077); // the socket file is for this user only
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno == EADDRINUSE) {
        // Only a refused connection tells a file nobody listens on: one that is not accepted in time (its
        // program stopped, its queue full) still belongs to a live instance.
        const int live = connectTo(m_path, deadlineIn(kHandoffTakeSeconds));
        const bool leftOver = live < 0 && (errno == ECONNREFUSED || errno == ENOENT);
        if (live >= 0) ::close(live); // another instance listens there: leave it be
        if (leftOver) {
            ::unlink(m_path.c_str()); // left over from a run that ended without cleaning up
            rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
    }
    ::umask(oldMask);
    if (rc != 0 || ::listen(fd, 8) != 0 || ::pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        if (rc == 0) ::unlink(m_path.c_str());
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_thread = std::thread([this] { serve(); });
}

UrlHandoffListener::~UrlHandoffListener()
{
    if (m_listenFd < 0) return;
    stopTaking();
    const char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFds[1], &stop, 1);
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFds[0]);
    ::close(m_wakeFds[1]);
    ::unlink(m_path.c_str());
}

void UrlHandoffListener::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serveOne(client);
        ::close(client);
    }
}

void UrlHandoffListener::stopTaking()
{
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(m_mutex);
        m_taking = false;
        pending = std::move(m_pending);
    }
    if (pending) pending->settle(Pending::State::Refused);
}

bool UrlHandoffListener::waitUntilTaken(const std::shared_ptr<Pending>& pending, int fd)
{
    bool taking;
    {
        std::lock_guard lock(m_mutex);
        taking = m_taking;
        if (taking) m_pending = pending;
    }
    // Until taken, refused, the bound, or the other start giving up (it then reports no answer, so its URL
    // must not be handled here after all).
    const Deadline deadline = deadlineIn(kHandoffTakeSeconds);
    while (taking && std::chrono::steady_clock::now() < deadline && !hungUp(fd)) {
        std::unique_lock lock(pending->mutex);
        if (pending->settled.wait_for(lock, std::chrono::milliseconds(50),
                                      [&] { return pending->state != Pending::State::Waiting; }))
            break;
    }
    // Too late is refused: a take() coming after this answers false and drops the URL.
    pending->settle(Pending::State::Refused);
    std::lock_guard lock(m_mutex);
    if (m_pending == pending) m_pending.reset();
    std::lock_guard stateLock(pending->mutex);
    return pending->state == Pending::State::Taken;
}

void UrlHandoffListener::serveOne(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) return;
    const Deadline deadline = deadlineIn(2.0);
    std::string url;
    char buffer[4096];
    for (;;) {
        if (!waitReadable(fd, deadline)) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) break;
        url.append(buffer, static_cast<std::size_t>(n));
        if (url.size() > kMaxHandoffUrlBytes) {
            writeAll(fd, &kRefused, 1, deadlineIn(1.0));
            return;
        }
    }
    bool taken = false;
    bool taking;
    {
        std::lock_guard lock(m_mutex);
        taking = m_taking;
    }
    // A start that gave up waiting before this one was accepted (while this program was stopped) is gone:
    // its URL is not handed on.
    if (taking && !url.empty() && url.find('\0') == std::string::npos && m_handler && !hungUp(fd)) {
        const auto pending = std::make_shared<Pending>();
        m_handler(std::move(url), [pending] { return pending->settle(Pending::State::Taken); });
        taken = waitUntilTaken(pending, fd);
    }
    // Bounded as well: the other start may have stopped waiting.
    writeAll(fd, taken ? &kAccepted : &kRefused, 1, deadlineIn(1.0));
}

std::string urlSchemeDesktopEntry(std::string_view name, std::string_view executablePath,
                                  const std::vector<std::string>& schemes)
{
    std::string entry = "[Desktop Entry]\nType=Application\nName=";
    entry += name;
    entry += "\nExec=" + quoteExecArgument(executablePath) + " %u\nTerminal=false\nNoDisplay=true\nMimeType=";
    for (const std::string& scheme : schemes) entry += "x-scheme-handler/" + scheme + ";";
    entry += "\n";
    return entry;
}

bool installUrlSchemeHandler(const std::string& applicationsFolder, const std::string& configFolder,
                             const std::string& fileName, std::string_view executablePath,
                             const std::vector<std::string>& schemes)
{
    namespace fs = std::filesystem;
    if (!writeFileAtomically(fs::path(applicationsFolder) / fileName,
                             urlSchemeDesktopEntry("Drumvale", executablePath, schemes)))
        return false;
    const fs::path listPath = fs::path(configFolder) / "mimeapps.list";
    std::string list;
    {
        std::ifstream in(listPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        list = text.str();
    }
    for (const std::string& scheme : schemes)
        list = withDefaultApplication(list, "x-scheme-handler/" + scheme, fileName + ";");
    return writeFileAtomically(listPath, list);
}

} // namespace net
