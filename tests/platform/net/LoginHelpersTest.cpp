#include "platform/net/OAuthPkce.h"
#include "platform/net/UrlHandoff.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::filesystem::path sandbox()
{
    return std::getenv("DRUMVALE_ROOT");
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A socket path of its own for each test (the runtime folder is shared by parallel tests).
std::string socketPath(const char* name)
{
    return (sandbox() / (std::string(name) + ".sock")).string();
}

} // namespace

TEST(OAuthPkce, ChallengeMatchesTheStandardExampleAndTokensAreFresh)
{
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(net::pkceChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const auto token = net::randomUrlSafeToken();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->size(), 43u); // 32 bytes, unpadded base64url: a valid PKCE verifier length
        EXPECT_EQ(
            token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
        EXPECT_TRUE(seen.insert(*token).second);
    }
    EXPECT_TRUE(net::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(net::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(net::constantTimeEquals("abc", "abcd"));
}

TEST(UrlHandoff, TheRunningInstanceReceivesTheUrlAndASecondCannotListen)
{
    const std::string path = socketPath("handoff");
    EXPECT_EQ(net::handOff(path, "drumvale2-soundcloud://callback?code=1"), net::Handoff::NoListener)
        << "nobody listens yet";

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> received;
    {
        net::UrlHandoffListener listener(path,
                                         [&](std::string url, const net::UrlHandoffListener::Take& take) {
                                             std::lock_guard lock(mutex);
                                             if (take()) received.push_back(std::move(url));
                                             cv.notify_all();
                                         });
        ASSERT_TRUE(listener.listening());
        net::UrlHandoffListener second(path, [](std::string, const net::UrlHandoffListener::Take&) {});
        EXPECT_FALSE(second.listening());

        EXPECT_TRUE(net::handOffUrl(path, "drumvale2-soundcloud://callback?code=1&state=s"));
        EXPECT_FALSE(net::handOffUrl(path, std::string(net::kMaxHandoffUrlBytes + 1, 'x')));
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<std::string>{"drumvale2-soundcloud://callback?code=1&state=s"});
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
                  std::filesystem::perms::none);
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket goes with its listener";
    EXPECT_EQ(net::handOff(path, "drumvale-start:"), net::Handoff::NoListener);

    // A socket file left behind by a run that crashed is taken over.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    EXPECT_EQ(net::handOff(path, "drumvale-start:"), net::Handoff::NoListener) << "nobody listens on it";
    net::UrlHandoffListener again(path, [](std::string, const net::UrlHandoffListener::Take&) {});
    EXPECT_TRUE(again.listening());
}

// A hand-over counts only when the program took it (on its main loop, which may be stopped, busy or
// quitting): the listener answers no when nothing took the URL in time or it stopped taking, and a take
// coming after that answer is refused, so the URL is never both refused and handled.
TEST(UrlHandoff, OnlyAUrlTakenInTimeIsHandedOver)
{
    const std::string path = socketPath("handoff-take");
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<net::UrlHandoffListener::Take> takes; // the "main loop": runs nothing until told
    net::UrlHandoffListener listener(path, [&](std::string, net::UrlHandoffListener::Take take) {
        std::lock_guard lock(mutex);
        takes.push_back(std::move(take));
        cv.notify_all();
    });
    ASSERT_TRUE(listener.listening());

    // Nothing takes it: no, once the listener's bound has passed; taking it then is too late.
    EXPECT_EQ(net::handOff(path, "drumvale-start:", net::kHandoffTakeSeconds + 5.0), net::Handoff::NotTaken);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_FALSE(takes[0]());

    // Taken while the other start waits: yes, once.
    std::thread loop([&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return takes.size() == 2; });
        EXPECT_TRUE(takes[1]());
        EXPECT_FALSE(takes[1]()) << "one hand-over is taken once";
    });
    int pid = 0;
    EXPECT_TRUE(net::handOffUrl(path, "drumvale-start:", net::kHandoffTakeSeconds + 5.0, &pid));
    loop.join();
    EXPECT_EQ(pid, ::getpid()) << "the listening process is named";

    // A start that gave up waiting (and reported no answer) before the main loop ran: too late as well.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::send(fd, "drumvale-start:", 15, MSG_NOSIGNAL), 15);
        ::shutdown(fd, SHUT_WR);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return takes.size() == 3; }));
        ::close(fd);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(takes[2]()) << "taken after its sender gave up";
    }

    // Quitting: the waiting hand-over is refused at once, and every later one.
    std::thread quit([&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return takes.size() == 4; });
        listener.stopTaking();
    });
    EXPECT_FALSE(net::handOffUrl(path, "drumvale-start:", 60.0));
    quit.join();
    EXPECT_FALSE(takes[3]());
    EXPECT_EQ(net::handOff(path, "drumvale-start:", 60.0), net::Handoff::NotTaken)
        << "one listens all the same";
    EXPECT_EQ(takes.size(), 4u) << "a listener that stopped taking hands nothing on";
}

// A listener that does not accept (its process stopped) and whose queue is full: handing over gives up at
// its bound instead of waiting in connect for ever, and a new listener leaves that socket to it.
TEST(UrlHandoff, HandingOverToAListenerThatDoesNotAcceptEnds)
{
    const std::string path = socketPath("handoff-stopped");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listening, 0), 0);
    std::vector<int> queued; // fill the queue
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_FALSE(queued.empty());
    int pid = -1;
    EXPECT_EQ(net::handOff(path, "drumvale-start:", 0.5, &pid), net::Handoff::NotTaken) << "one is there";
    EXPECT_EQ(pid, 0) << "no listener was reached";
    // Nor is its socket taken for one left over by a crash.
    net::UrlHandoffListener another(path, [](std::string, const net::UrlHandoffListener::Take&) {});
    EXPECT_FALSE(another.listening());
    for (int fd : queued) ::close(fd);
    ::close(listening);
    ::unlink(path.c_str());
}

TEST(UrlHandoff, SocketPathDependsOnTheSandboxRoot)
{
    const std::string a = net::urlHandoffSocketPath("/data/one", "/fallback");
    EXPECT_EQ(a, net::urlHandoffSocketPath("/data/one", "/fallback"));
    EXPECT_NE(a, net::urlHandoffSocketPath("/data/two", "/fallback"));
    EXPECT_EQ(std::filesystem::path(a).extension(), ".sock");
}

TEST(UrlSchemeHandler, DesktopEntryQuotesTheProgramAndClaimsTheSchemes)
{
    EXPECT_EQ(net::urlSchemeDesktopEntry("Drumvale", "/opt/my apps/$drum\"vale\\bin%",
                                         {"drumvale2-soundcloud", "Drumvale2"}),
              "[Desktop Entry]\nType=Application\nName=Drumvale\n"
              "Exec=\"/opt/my apps/\\\\$drum\\\\\"vale\\\\\\\\bin%%\" %u\nTerminal=false\nNoDisplay=true\n"
              "MimeType=x-scheme-handler/drumvale2-soundcloud;x-scheme-handler/Drumvale2;\n");

    const auto apps = sandbox() / "share" / "applications";
    const auto config = sandbox() / "config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "mimeapps.list")
        << "[Added Associations]\ntext/plain=editor.desktop;\n"
           "[Default Applications]\nx-scheme-handler/drumvale2-soundcloud=old.desktop;\n"
           "x-scheme-handler/http=browser.desktop;\n";
    ASSERT_TRUE(net::installUrlSchemeHandler(apps.string(), config.string(), "drumvale.desktop",
                                             "/usr/bin/drumvale", {"drumvale2-soundcloud", "Drumvale2"}));
    EXPECT_NE(readFile(apps / "drumvale.desktop").find("MimeType=x-scheme-handler/drumvale2-soundcloud;"),
              std::string::npos);
    EXPECT_EQ(readFile(config / "mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n"
              "[Default Applications]\nx-scheme-handler/drumvale2-soundcloud=drumvale.desktop;\n"
              "x-scheme-handler/http=browser.desktop;\nx-scheme-handler/Drumvale2=drumvale.desktop;\n");
}
