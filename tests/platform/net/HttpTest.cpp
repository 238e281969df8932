/*
 * Checks probe and httpGet against a server on the loopback interface, and the moves of the curl
 * handle wrapper. Each HTTP test that needs answers builds its own LoopbackServer, which registers
 * its routes, starts, and gives out URLs by path. Its /slow route holds the reply until release is
 * called, which lets a client timeout run out first. A result is judged in two layers: transportOk
 * says that a reply came, while answers() also depends on its status, so a 404 passes the first
 * and not the second.
 */
#include "platform/net/Http.h"
#include "platform/net/Curl.h"
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// A loopback HTTP server on an ephemeral port, for the lifetime of the test.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        auto& routes = m_server.server();
        routes.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Welcome to DRUMVALE", "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("Drumvale not here", "text/plain");
        });
        // Leads to /ok, so a probe that reports 200 here has followed the redirect.
        routes.Get("/moved",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        routes.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'z'), "text/plain");
        });
        // Holds the answer until the test releases it (or a safety bound passes), so a short client
        // timeout is certain to expire first without the test sleeping.
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            // The flag is tested before sleeping, so a release that came first still counts.
            m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_release; });
            res.set_content("late", "text/plain");
        });
        m_server.start();
    }
    ~LoopbackServer()
    {
        // Comes before the stop, so that a handler still waiting in /slow can finish and does not
        // hold up the shutdown.
        release();
        m_server.stop();
    }
    void release()
    {
        {
            // The lock ends before the notification, so the woken handler does not run straight
            // into a held mutex. The flag is not reset: after one release, /slow answers at once.
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_cv.notify_all();
    }
    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_release = false;
    // Declared last and so destroyed first, because the /slow handler uses the mutex, the
    // condition variable and the flag above.
    dvtest::LoopbackHttpServer m_server;
};

// A port on which nothing listens: bound once to get a free number, then closed.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free port; getsockname then reads back which one it was.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Passed by address, since the call reads the size of the buffer from it and writes back the
    // size it used.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is stored in network byte order and has to be turned into the host's order before
    // it goes into a URL.
    return ntohs(addr.sin_port);
}
} // namespace

TEST(Http, ProbeAnswersByStatus)
{
    LoopbackServer server;
    struct Case
    {
        std::string path;
        net::ProbeMethod method;
        long status;
        // Whether the status counts as an answer: true for 200, false for 404 although the server
        // did reply.
        bool answers;
    };
    for (const Case& c : std::vector<Case>{{"/ok", net::ProbeMethod::Head, 200, true},
                                           {"/ok", net::ProbeMethod::Get, 200, true},
                                           {"/missing", net::ProbeMethod::Head, 404, false},
                                           {"/missing", net::ProbeMethod::Get, 404, false},
                                           {"/moved", net::ProbeMethod::Get, 200, true}}) {
        SCOPED_TRACE(c.path);
        net::HttpResult r = net::probe(server.url(c.path), 5.0, c.method);
        EXPECT_TRUE(r.transportOk) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.answers(), c.answers);
        // A probe reports no body, not even for a GET whose reply has one.
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(Http, GetKeepsTheBodyUpToTheLimit)
{
    LoopbackServer server;
    net::HttpResult r = net::httpGet(server.url("/ok"), 5.0);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "Welcome to DRUMVALE");
    r = net::httpGet(server.url("/missing"), 5.0);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "Drumvale not here");
    // The last argument limits the body that is kept. Reaching it is not an error: of the 100,000
    // bytes the first 1,000 are returned, with the status still 200.
    r = net::httpGet(server.url("/large"), 5.0, 1000);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, std::string(1000, 'z'));
}

TEST(Http, ClosedPortAndBadUrlsAreErrors)
{
    // Three different causes must end alike: a refused connection, text that is no URL, and a
    // scheme other than HTTP. The last one names a file that exists on ordinary Unix systems, so
    // it is the scheme that has to be turned down.
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(closedPort()) + "/",
                                   std::string("not a url"), std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        net::HttpResult r = net::probe(url, 5.0, net::ProbeMethod::Get);
        EXPECT_FALSE(r.transportOk);
        EXPECT_FALSE(r.answers());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Http, TimeoutEndsTheRequestFromABackgroundThread)
{
    LoopbackServer server;
    // Run where callers run it: off the test's own thread.
    auto pending = std::async(std::launch::async, [&] { return net::httpGet(server.url("/slow"), 0.2); });
    // Bounded: past 30 s the server lets go, so the test ends with a message instead of a stall.
    const bool timedOut = pending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Comes after the bounded wait, so it cannot be what ended the request, and before get, which
    // would block for as long as the request still ran.
    server.release();
    EXPECT_TRUE(timedOut) << "the request did not end on its own 0.2 s timeout within 30 s";
    net::HttpResult r = pending.get();
    EXPECT_FALSE(r.transportOk);
    EXPECT_FALSE(r.answers());
    EXPECT_FALSE(r.error.empty());
    // The text "late" must not turn up in the result of a request that had already given up.
    EXPECT_TRUE(r.body.empty());
}

TEST(Curl, HandlesAreOwnedAndMovable)
{
    // The global setup of curl comes before the first handle is made.
    EXPECT_TRUE(net::ensureCurlGlobalInit());
    net::CurlHandle a;
    ASSERT_TRUE(a.valid());
    // Kept to show that a move passes on this very handle and does not create a new one.
    void* raw = a.get();
    net::CurlHandle b(std::move(a));
    EXPECT_FALSE(a.valid()); // NOLINT(bugprone-use-after-move): moved-from state is part of the contract
    EXPECT_EQ(b.get(), raw);
    // Starts out with a handle of its own, so the assignment below covers replacing one, unlike
    // the move construction above.
    net::CurlHandle c;
    c = std::move(b);
    EXPECT_EQ(c.get(), raw);
}
