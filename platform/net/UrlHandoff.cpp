#include "platform/net/UrlHandoff.h"

#include <cerrno>
#include <chrono>
#include <cmath>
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

int connectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!makeAddress(path, addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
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

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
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

bool handOffUrl(const std::string& socketPath, std::string_view url, double timeoutSeconds)
{
    if (url.empty() || url.size() > kMaxHandoffUrlBytes) return false;
    const int fd = connectTo(socketPath);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(std::ceil(timeoutSeconds * 1000.0)));
    bool taken = false;
    if (writeAll(fd, url.data(), url.size()) && ::shutdown(fd, SHUT_WR) == 0 && waitReadable(fd, deadline)) {
        char answer = kRefused;
        taken = ::recv(fd, &answer, 1, 0) == 1 && answer == kAccepted;
    }
    ::close(fd);
    return taken;
}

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
        const int live = connectTo(m_path);
        if (live >= 0) {
            ::close(live); // another instance answers there: leave it be
        } else {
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

void UrlHandoffListener::serveOne(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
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
            writeAll(fd, &kRefused, 1);
            return;
        }
    }
    const bool ok = !url.empty() && url.find('\0') == std::string::npos;
    writeAll(fd, ok ? &kAccepted : &kRefused, 1);
    if (ok && m_handler) m_handler(std::move(url));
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
