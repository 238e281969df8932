/*
 * Checks how sibling applications are found and opened by URL scheme, and how a web page is
 * searched for a text, without touching the real desktop or an outside server. FakeDesktop points
 * the environment at its own folders and at a script that logs each URL; LoopbackServer serves the
 * pages from a thread of its own. Page checks go through answerOnMainLoop, which waits for the
 * workers and then turns the main loop once to receive the answer. Tests that change the store
 * page setting remove it again, because the standard defaults are shared.
 */
#include "Common/Additional/UIApplication+DVAdditional.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/EnvGuard.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace UIApplicationDVAdditional;

namespace {

// A loopback HTTP server for the duration of one test.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            // The mixed case lets a search for "Drumvale" succeed only if letter case is ignored.
            res.set_content("<html><title>Get dRuMvAlE 1 now</title></html>", "text/html");
        });
        m_server.Get("/other", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>nothing to see</html>", "text/html");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            // Contains the text on purpose, so that only the status can make the check answer
            // false.
            res.status = 404;
            res.set_content("Drumvale page not found", "text/plain");
        });
        m_server.Get("/moved",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
        // Binding happens here and not on the thread, so the port is known, and url() usable, once
        // the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The socket already listens, so requests queue until the accept loop runs.
    }
    ~LoopbackServer()
    {
        // stop() only ends a loop that runs; wait for it to have started.
        if (m_port > 0 && !dvtest::spinUntil([this] { return m_server.is_running(); }))
            ADD_FAILURE() << "the loopback server on port " << m_port << " never started listening";
        m_server.stop();
        // The thread uses m_server, and destroying a std::thread that is still joinable ends the
        // program, so it must be joined before the members go.
        m_thread.join();
    }
    bool ok() const { return m_port > 0; }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A port on which nothing listens: bound once, then closed.
int closedPort()
{
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then reads back which it chose.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    // The port is held in network byte order; ntohs turns it into the number a URL needs.
    return ntohs(addr.sin_port);
}

// Starts a check and steps the main loop to deliver its answer.
std::optional<bool> answerOnMainLoop(const std::function<void(Completion)>& start)
{
    auto& loop = foundation::RunLoop::main();
    std::optional<bool> answer;
    bool onMainThread = false;
    start([&](bool exists) {
        answer = exists;
        onMainThread = foundation::isMainThread();
    });
    // The check blocks a worker, never this thread: once the workers are idle the answer waits in the
    // main queue, and only a turn of the main loop delivers it.
    foundation::dispatch::globalQueue().waitUntilIdle();
    // A completion called straight from the worker would already have set the answer, so this
    // proves that it was handed to the main queue.
    EXPECT_FALSE(answer.has_value());
    loop.runOnce();
    EXPECT_TRUE(onMainThread);
    // Stays empty if that one turn delivered nothing, so callers assert has_value() before reading
    // it.
    return answer;
}

// A desktop with its own application folders and an opener that notes every URL it is given.
class FakeDesktop
{
public:
    FakeDesktop()
        : m_base(foundation::appendingPathComponent(foundation::tmpPath(), "desktop")),
          m_home("XDG_DATA_HOME", m_base + "/home"), m_dirs("XDG_DATA_DIRS", m_base + "/system"),
          m_opener("DRUMVALE_URL_OPENER", m_base + "/opener.sh")
    {
        // The folder has the same path in each test, so applications and the log left by an
        // earlier one must go first.
        foundation::removeItem(m_base);
        foundation::createDirectories(m_base + "/home/applications");
        // Appends its first argument as one line, so the log keeps the opened URLs in order.
        const std::string script = "#!/bin/sh\necho \"$1\" >> \"" + log() + "\"\n";
        foundation::writeFileAtomically(m_base + "/opener.sh", script);
        ::chmod((m_base + "/opener.sh").c_str(), 0755);
    }
    void install(const std::string& name, const std::string& scheme)
    {
        // A desktop entry claims a URL scheme by listing x-scheme-handler/ and the scheme as a
        // MIME type.
        foundation::writeFileAtomically(m_base + "/home/applications/" + name + ".desktop",
                                        "[Desktop Entry]\nName=" + name + "\nMimeType=x-scheme-handler/" +
                                            scheme + ";\n");
    }
    std::string log() const { return m_base + "/opened.txt"; }
    std::string opened() const
    {
        // Lets openings queued on the workers finish before the log is read.
        foundation::dispatch::globalQueue().waitUntilIdle();
        // Stays empty when no log exists, which is how the tests see that nothing was opened.
        std::string text;
        foundation::readFileText(log(), text);
        return text;
    }

private:
    // Declared before the guards because their initializers build paths from it.
    std::string m_base;
    dvtest::EnvGuard m_home, m_dirs, m_opener;
};

} // namespace

TEST(UIApplicationDVAdditional, InstalledApplicationsAreFoundAndOpenedByScheme)
{
    FakeDesktop desktop;
    EXPECT_FALSE(isDrumvale122Installed());
    EXPECT_FALSE(isDrumvaleMigrateInstalled());
    EXPECT_FALSE(isDrumvale2Installed());
    openDrumvale1ForMigration(); // nothing installed: nothing opened
    openDrumvale2();
    EXPECT_EQ(desktop.opened(), "");

    desktop.install("drumvale1", "drumvale");
    EXPECT_TRUE(isDrumvale122Installed());
    EXPECT_FALSE(isDrumvaleMigrateInstalled());
    openDrumvale1ForMigration(); // the plain first generation offers no migration
    EXPECT_EQ(desktop.opened(), "");

    // The schemes are claimed in lower case while the URLs opened below carry capitals, so the
    // lookup must ignore case.
    desktop.install("drumvale1-migrate", "drumvalemigrate");
    desktop.install("drumvale2", "drumvale2");
    EXPECT_TRUE(isDrumvaleMigrateInstalled());
    EXPECT_TRUE(isDrumvale2Installed());
    openDrumvale1ForMigration();
    EXPECT_EQ(desktop.opened(), "DrumvaleMigrate://\n");
    openDrumvale2();
    // The log is never cleared within a test, so it holds the earlier URL as well.
    EXPECT_EQ(desktop.opened(), "DrumvaleMigrate://\nDrumvale2://migrate\n");
}

TEST(UIApplicationDVAdditional, StorePageOpensOnlyAWebAddress)
{
    FakeDesktop desktop;
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(kDrumvale1StorePageDefaultsKey);
    launchAppStoreForDrumvale1();
    // Covers an empty setting, schemes other than http and https, a value that a command could
    // take for an option, and an address without a host.
    for (const char* refused : {"", "file:///etc/passwd", "Drumvale2://migrate", "-x", "https://"}) {
        defaults.setString(kDrumvale1StorePageDefaultsKey, refused);
        launchAppStoreForDrumvale1();
    }
    // One look after the loop is enough: the log accumulates, so any opening above would show.
    EXPECT_EQ(desktop.opened(), "");
    // The upper-case scheme must be accepted and the address passed on exactly as written.
    defaults.setString(kDrumvale1StorePageDefaultsKey, "HTTPS://store.example/app/drumvale-1");
    launchAppStoreForDrumvale1();
    EXPECT_EQ(desktop.opened(), "HTTPS://store.example/app/drumvale-1\n");
    defaults.removeObjectForKey(kDrumvale1StorePageDefaultsKey);
}

TEST(UIApplicationDVAdditional, WebPageExistsAgainstLoopback)
{
    foundation::RunLoop::main(); // this thread is the main thread
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    struct Case
    {
        std::string url;
        const char* text;
        bool want;
    };
    const Case cases[] = {
        {server.url("/page"), "Drumvale", true}, // any letter case
        {server.url("/page"), "drumvale 1", true},
        {server.url("/other"), "Drumvale", false},   // 200 without the text
        {server.url("/missing"), "Drumvale", false}, // text present, but 404
        {server.url("/moved"), "Drumvale", true},    // redirects are followed
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/page", "Drumvale", false},
        {"not a url", "Drumvale", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto answer =
            answerOnMainLoop([&](Completion done) { webPageExists(c.url, c.text, std::move(done)); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.want);
    }
}

TEST(UIApplicationDVAdditional, StorePageCheckUsesTheSetting)
{
    foundation::RunLoop::main();
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(kDrumvale1StorePageDefaultsKey);
    // With no page set the answer is false, yet it must still arrive through the main loop and not
    // directly from the call.
    auto answer = answerOnMainLoop([](Completion done) { isDrumvale1InTheAppStore(std::move(done)); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);

    LoopbackServer server;
    defaults.setString(kDrumvale1StorePageDefaultsKey, server.url("/page"));
    answer = answerOnMainLoop([](Completion done) { isDrumvale1InTheAppStore(std::move(done)); });
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    defaults.removeObjectForKey(kDrumvale1StorePageDefaultsKey);
}

TEST(UIApplicationDVAdditional, PageMatches)
{
    // Needs both status 200 and the text in any letter case; "Drumval" is one letter short, and a
    // redirect or error status fails although the text is there.
    EXPECT_TRUE(pageMatches(200, "xx DRUMVALE yy", "Drumvale"));
    EXPECT_FALSE(pageMatches(200, "xx Drumval yy", "Drumvale"));
    EXPECT_FALSE(pageMatches(404, "Drumvale", "Drumvale"));
    EXPECT_FALSE(pageMatches(301, "Drumvale", "Drumvale"));
}
