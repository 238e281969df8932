/*
 * Drives net::performTransfer over real HTTP against a loopback server and checks outcome, status,
 * body, progress and what lands on disk. Each test starts its own TransferServer, whose routes
 * each provoke one behaviour, then fills a TransferRequest and, where needed, hooks or a cancel
 * flag. A request with a destination path streams to a file, and one without keeps the body in
 * memory. The last test needs no server and checks only how text becomes a request URL.
 */
#include "platform/net/Transfer.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/LoopbackHttpServer.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Byte i is i * 131 modulo 256, so the bytes run 0, 131, 6 and so on. As 131 is odd, all 256
// values occur before the sequence repeats, and a body shifted by anything but a multiple of 256
// bytes compares unequal.
std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) & 0xff);
    return s;
}

// Serves a large body in pieces, a conditional document, a 404 and a body that stalls until released.
class TransferServer
{
public:
    TransferServer()
    {
        // This route sends no ETag, which the hook test further down relies on.
        m_server.server().Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(m_big.size(), "application/zip",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // httplib calls the provider again with the next offset
                                         // until the stated size is sent. Capping each write at
                                         // 8192 bytes splits the 1 MiB body into 128 pieces, so a
                                         // client has several chances to report progress.
                                         sink.write(m_big.data() + offset, std::min<size_t>(length, 8192));
                                         return true;
                                     });
        });
        m_server.server().Get("/doc", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"v1\"");
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                res.status = 304;
                return;
            }
            res.set_content("document", "text/plain");
        });
        m_server.server().Get(
            "/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/doc"); });
        m_server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        // A body without Content-Length that never ends (the server stops once the client hangs up).
        m_server.server().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
                // Each call repeats the same first 64 KiB. A failed write returns false, which
                // ends the response; nothing else does.
                return sink.write(m_big.data(), 65536);
            });
        });
        m_server.server().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    // The first call has offset 0 and sends five bytes; the next comes with offset
                    // 5 and waits. The body therefore starts, then falls silent until the
                    // destructor releases it or ten seconds pass.
                    if (offset == 0) {
                        sink.write("first", 5);
                        return true;
                    }
                    std::unique_lock lock(m_mutex);
                    m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_released; });
                    sink.done();
                    return true;
                });
        });
        m_server.start();
    }
    ~TransferServer()
    {
        {
            // The flag changes under the mutex so that a handler between testing it and going to
            // sleep cannot miss the wake-up. Without the release, a stalled handler could hold on
            // for its full ten seconds.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }
    std::string url(const std::string& path) const { return m_server.url(path); }
    const std::string& big() const { return m_big; }

private:
    std::string m_big = pattern(1 << 20);
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    // Declared last so that it is destroyed first, while the body, mutex and condition variable
    // its handlers use still exist. Keep it below them.
    dvtest::LoopbackHttpServer m_server;
};

// Gives a path only and creates no file. The folder is kept between tests, so names must not clash
// and leftovers stay until removed.
std::string scratch(const std::string& name)
{
    const fs::path dir = fs::path(foundation::tmpPath()) / "transfer";
    fs::create_directories(dir);
    return (dir / name).string();
}

TEST(Transfer, StreamsABodyToDiskWithRisingProgress)
{
    TransferServer server;
    net::TransferRequest request;
    request.url = server.url("/big");
    request.destinationPath = scratch("big.bin");
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    net::TransferHooks hooks;
    hooks.onProgress = [&](std::int64_t got, std::int64_t expected) { progress.emplace_back(got, expected); };
    const net::TransferResult r = net::performTransfer(request, hooks);
    ASSERT_EQ(r.outcome, net::TransferOutcome::Completed) << r.error;
    EXPECT_EQ(r.response.status, 200);
    EXPECT_EQ(r.response.expectedLength, 1 << 20);
    EXPECT_TRUE(r.body.empty()) << "a file transfer keeps nothing in memory";
    std::string stored;
    ASSERT_TRUE(foundation::readFileText(request.destinationPath, stored));
    EXPECT_EQ(stored, server.big());
    // With fewer reports the loop below would prove little. It asks for a strict rise, so
    // reporting the same count twice fails too.
    ASSERT_GT(progress.size(), 2u);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{1 << 20}, std::int64_t{1 << 20}));
}

TEST(Transfer, ConditionalRequestsAndStatuses)
{
    TransferServer server;
    struct Case
    {
        const char* path;
        std::optional<std::string> ifNoneMatch;
        net::TransferOutcome outcome;
        long status;
        std::string body;
    };
    // Completed means the exchange ended, not that the status was good: the 404 row is Completed
    // and keeps its error body. A stale tag, "v0", gets the whole document, while the matching
    // "v1" gives 304 and an empty body. The redirect row expects the final 200, so redirects are
    // followed.
    const auto cases = std::to_array<Case>({
        {"/doc", std::nullopt, net::TransferOutcome::Completed, 200, "document"},
        {"/doc", "\"v0\"", net::TransferOutcome::Completed, 200, "document"},
        {"/doc", "\"v1\"", net::TransferOutcome::NotModified, 304, ""},
        {"/redirect", std::nullopt, net::TransferOutcome::Completed, 200, "document"},
        {"/missing", std::nullopt, net::TransferOutcome::Completed, 404, "no such thing"},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.ifNoneMatch.value_or("-"));
        net::TransferRequest request;
        request.url = server.url(c.path);
        request.ifNoneMatch = c.ifNoneMatch;
        const net::TransferResult r = net::performTransfer(request);
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        EXPECT_EQ(r.response.status, c.status);
        EXPECT_EQ(r.body, c.body);
        // The 404 route sets no ETag. For the redirect row this also shows that the headers kept
        // are those of the last response.
        if (c.status != 404) {
            EXPECT_EQ(r.response.etag(), "\"v1\"");
        }
    }
}

TEST(Transfer, HookStopMemoryBoundCancelAndRefusedConnection)
{
    TransferServer server;
    {
        net::TransferRequest request;
        request.url = server.url("/big");
        net::TransferHooks hooks;
        // Returns false here, since /big has no ETag, and false stops the transfer before its
        // body. That stop is reported as NotModified, although the server answered 200.
        hooks.onResponse = [](const net::TransferResponse& r) { return r.etag().has_value(); };
        const auto r = net::performTransfer(request, hooks);
        EXPECT_EQ(r.outcome, net::TransferOutcome::NotModified);
        EXPECT_EQ(r.bytesReceived, 0);
    }
    {
        net::TransferRequest request;
        request.url = server.url("/big");
        // No destination is set, so the 1 MiB body would have to fit in these 1000 bytes.
        request.maxMemoryBytes = 1000;
        EXPECT_EQ(net::performTransfer(request).outcome, net::TransferOutcome::Failed);
    }
    {
        net::TransferRequest request;
        request.url = server.url("/stall");
        std::atomic<bool> cancel{false};
        net::TransferHooks hooks;
        // Runs once the five bytes of /stall arrive. The length is -1 because a chunked body
        // states none. Raising the flag here cancels a transfer that is already under way, while
        // the server has gone quiet.
        hooks.onProgress = [&](std::int64_t, std::int64_t expected) {
            EXPECT_EQ(expected, -1);
            cancel = true;
        };
        const auto r = net::performTransfer(request, hooks, &cancel);
        EXPECT_EQ(r.outcome, net::TransferOutcome::Cancelled);
        EXPECT_EQ(r.error, net::kTransferCancelledText);
    }
    {
        net::TransferRequest request;
        // Nothing normally listens on port 1, so the connection is refused and there is no HTTP
        // status to report, only an error text.
        request.url = "http://127.0.0.1:1/nothing";
        request.connectTimeoutSeconds = 5;
        const auto r = net::performTransfer(request);
        EXPECT_EQ(r.outcome, net::TransferOutcome::Failed);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Transfer, BodiesOverTheBoundFailAndLeaveNoFile)
{
    TransferServer server;
    struct Case
    {
        const char* path;
        std::uint64_t bound;
        const char* how;
    };
    // The first bound is 3 MiB, or 48 pieces of 64 KiB, so the next piece crosses it. The second
    // is 1048575 against a stated length of 1048576.
    for (const Case& c : std::to_array<Case>({
             {"/endless", 3u << 20, "an endless body without a length, cut while it arrives"},
             {"/big", (1u << 20) - 1, "a stated length one byte over the bound, refused before the body"},
         })) {
        SCOPED_TRACE(c.how);
        for (bool toFile : {true, false}) {
            net::TransferRequest request;
            request.url = server.url(c.path);
            request.maxBodyBytes = c.bound;
            // Set far above both bounds, so that in the memory pass it is maxBodyBytes that fails
            // the transfer and gives the expected error text.
            request.maxMemoryBytes = 64u << 20;
            if (toFile) request.destinationPath = scratch("bounded.zip");
            const auto r = net::performTransfer(request);
            EXPECT_EQ(r.outcome, net::TransferOutcome::Failed);
            EXPECT_EQ(r.error, net::kTransferTooLargeText);
            EXPECT_LE(static_cast<std::uint64_t>(r.bytesReceived), c.bound);
            EXPECT_FALSE(fs::exists(scratch("bounded.zip"))) << "nothing is left on disk";
        }
    }
    // At the bound exactly, the body arrives whole.
    net::TransferRequest request;
    request.url = server.url("/big");
    // The bound is inclusive: a body of exactly 1048576 bytes is accepted.
    request.maxBodyBytes = 1u << 20;
    request.destinationPath = scratch("exact.zip");
    const auto r = net::performTransfer(request);
    EXPECT_EQ(r.outcome, net::TransferOutcome::Completed);
    EXPECT_EQ(fs::file_size(request.destinationPath), 1u << 20);
    fs::remove(request.destinationPath);
}

TEST(Transfer, RequestUrlsEscapeOnlyWhatMust)
{
    struct Case
    {
        std::string_view in;
        std::optional<std::string> want;
    };
    // Existing escapes such as %20 are kept, not escaped twice. A percent sign without two hex
    // digits after it becomes %25, and each byte of a UTF-8 character is escaped separately. Text
    // with another scheme, no scheme or no host gives no URL.
    const auto cases = std::to_array<Case>({
        {"http://h/a%20b.zip", "http://h/a%20b.zip"},
        {"http://h/a b.zip", "http://h/a%20b.zip"},
        {"https://h/p?q=1&r=%7E", "https://h/p?q=1&r=%7E"},
        {"http://h/caf\xc3\xa9", "http://h/caf%C3%A9"},
        {"http://h/100%", "http://h/100%25"},
        {"file:///etc/passwd", std::nullopt},
        {"/relative/path", std::nullopt},
        {"http:///nohost", std::nullopt},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(net::requestUrlFromText(c.in), c.want);
    }
}

} // namespace
