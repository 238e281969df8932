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
    EXPECT_FALSE(net::handOffUrl(path, "drumvale2-soundcloud://callback?code=1")) << "nobody listens yet";

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> received;
    {
        net::UrlHandoffListener listener(path, [&](std::string url) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(url));
            cv.notify_all();
        });
        ASSERT_TRUE(listener.listening());
        net::UrlHandoffListener second(path, [](std::string) {});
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

    // A socket file left behind by a run that crashed is taken over.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    net::UrlHandoffListener again(path, [](std::string) {});
    EXPECT_TRUE(again.listening());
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
