/*
 * Drives the HTTP client against servers on the loopback interface with plain requests, downloads
 * and multipart uploads. A plain request or download blocks and returns its result, while an
 * upload reports through callbacks that UploadRun collects until the test stops waiting. Handlers
 * and callbacks can run on other threads, so the state they share with a test sits behind a mutex
 * or an atomic and is declared before the server or upload that uses it. In a result, transportOk
 * tells whether an exchange took place and status what the server said, so a 418 or 422 still
 * counts as transported.
 */
#include "platform/net/HttpRequest.h"
#include "platform/net/MultipartUpload.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

namespace {

// What the server saw of the last request.
struct Seen
{
    // Guards the fields below, which the server's handler writes and the test reads.
    std::mutex mutex;
    std::string method, path, contentType, authorization, injected, body, query;
};

void record(Seen& seen, const httplib::Request& req)
{
    std::lock_guard lock(seen.mutex);
    seen.method = req.method;
    seen.path = req.path;
    seen.contentType = req.get_header_value("Content-Type");
    seen.authorization = req.get_header_value("Authorization");
    seen.injected = req.get_header_value("X-Injected");
    seen.body = req.body;
    // The loop below only appends, so parameters of the previous request would otherwise stay in
    // front. A request for /a?x=1 leaves "x=1;".
    seen.query.clear();
    for (const auto& [k, v] : req.params) seen.query += k + "=" + v + ";";
}

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

} // namespace

TEST(HttpRequest, SendsMethodHeadersAndBodyAndReportsAnyStatus)
{
    // Declared before the server and so destroyed after it, because the handlers write here
    // through a reference.
    Seen seen;
    dvtest::LoopbackHttpServer server;
    for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
        const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
            record(seen, req);
            // One path answers with an error status, to show that such a status reaches the caller
            // unchanged and does not count as a failed transport.
            res.status = req.path == "/teapot" ? 418 : 200;
            res.set_content("answer to " + req.method, "text/plain");
        };
        // As a std::string the method is compared by its text; comparing the literals themselves
        // would compare pointers.
        const std::string m = method;
        if (m == "GET") server.server().Get(".*", handler);
        if (m == "POST") server.server().Post(".*", handler);
        if (m == "PUT") server.server().Put(".*", handler);
        if (m == "DELETE") server.server().Delete(".*", handler);
    }
    server.start();

    struct Case
    {
        std::string method, path, body;
        long status;
    };
    for (const Case& c : std::vector<Case>{{"GET", "/a?x=1", "", 200},
                                           {"POST", "/b", "k=v&w=2", 200},
                                           {"POST", "/teapot", "", 418},
                                           {"PUT", "/c", "", 200},
                                           {"DELETE", "/d", "", 200}}) {
        SCOPED_TRACE(c.method + " " + c.path);
        net::HttpRequest request;
        request.method = c.method;
        request.url = server.url(c.path);
        request.body = c.body;
        // A value with a line break would add a header of its own: the whole entry is left out.
        request.headers = {{"Authorization", "OAuth tok"}, {"X-Injected", "a\r\nX-Evil: 1"}};
        const net::HttpResult r = net::performRequest(request);
        // Stops here on failure, because the checks below would otherwise look at what the
        // previous request left behind.
        ASSERT_TRUE(r.transportOk) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, "answer to " + c.method);
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.authorization, "OAuth tok");
        // A header that was not sent reads as an empty string. Had the value only been cut at the
        // line break, this would be "a".
        EXPECT_EQ(seen.injected, "");
    }
}

TEST(HttpRequest, RefusesOtherSchemesAndTimesOut)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    dvtest::LoopbackHttpServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        // The flag is tested before the first sleep, so a release that came earlier is not missed.
        // The 10 s cap lets the handler finish even if no release comes.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        res.set_content("late", "text/plain");
    });
    server.start();

    net::HttpRequest request;
    request.url = "file:///etc/hostname";
    EXPECT_FALSE(net::performRequest(request).transportOk);

    request.url = server.url("/slow");
    request.timeoutSeconds = 0.2;
    // The request is captured by reference, so it must stay alive and unchanged until the result
    // has been fetched.
    auto pending = std::async(std::launch::async, [&] { return net::performRequest(request); });
    // Bounded: past 30 s the server lets go, so the test ends with a message instead of a stall.
    const bool timedOut = pending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
        // Setting the flag under the lock keeps the handler from missing it between its test and
        // its sleep. It is set only after the wait above, so this release cannot be what ended the
        // request.
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(timedOut) << "the request did not end on its own 0.2 s timeout within 30 s";
    const net::HttpResult r = pending.get();
    // The handler answers after 10 s at the latest, so a request that ignored its timeout would
    // come back with a reply. A failed transport shows that the timeout ended it.
    EXPECT_FALSE(r.transportOk);
    EXPECT_FALSE(net::describeFailure(r).empty());
    // The server's URL starts with this address and a port, and the text meant for the user must
    // not repeat it.
    EXPECT_EQ(net::describeFailure(r).find("127.0.0.1:"), std::string::npos) << "no address in the reason";
}

TEST(HttpRequest, DownloadsToATemporaryFile)
{
    dvtest::LoopbackHttpServer server;
    server.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
        // 70,000 bytes are more than 64 KiB, so the body is likely to arrive in several pieces
        // that the file has to join.
        res.set_content(std::string(70000, 'q'), "application/octet-stream");
    });
    server.start();
    std::string path;
    const net::HttpResult r = net::downloadToTemporaryFile(server.url("/file"), 5.0, path);
    ASSERT_TRUE(r.transportOk) << r.error;
    EXPECT_EQ(r.status, 200);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::file_size(path), 70000u);
    // The file is left to the caller of the download, so the test deletes it.
    std::filesystem::remove(path);

    std::string none;
    // Nothing is expected to listen on port 1. After a failure the path stays empty, so the caller
    // has no file to delete.
    EXPECT_FALSE(net::downloadToTemporaryFile("http://127.0.0.1:1/x", 2.0, none).transportOk);
    EXPECT_TRUE(none.empty());
}

namespace {

// Runs one upload to the server and waits for its end.
struct UploadRun
{
    std::mutex mutex;
    std::condition_variable cv;
    // Pairs of bytes sent and bytes in total, in the order they were reported.
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The closing callbacks in the order they came, which is what the tests compare.
    std::vector<std::string> events;
    net::HttpResult result;
    // Set by the last callback expected: completed for an upload that ran to its end, invalidated
    // for a cancelled one.
    bool done = false;

    // The callbacks hold this object's address, so the run has to outlive the upload that is given
    // them. The tests declare the run first for that reason.
    net::UploadCallbacks callbacks()
    {
        net::UploadCallbacks c;
        c.progress = [this](std::int64_t sent, std::int64_t total) {
            std::lock_guard lock(mutex);
            progress.emplace_back(sent, total);
        };
        c.completed = [this](const net::HttpResult& r, bool cancelled) {
            std::lock_guard lock(mutex);
            result = r;
            events.push_back(cancelled ? "completed(cancelled)" : "completed");
            // After a cancel, invalidated still has to come. Setting the flag here as well would
            // let wait return before that event is recorded.
            if (!cancelled) done = true;
            cv.notify_all();
        };
        c.invalidated = [this] {
            std::lock_guard lock(mutex);
            events.push_back("invalidated");
            done = true;
            cv.notify_all();
        };
        return c;
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // A failed ASSERT returns only from this function, so the calling test goes on to its own
        // checks.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [this] { return done; }))
            << "the upload did not complete within 30 s";
    }
};

} // namespace

TEST(MultipartUpload, StreamsTheFormWithEscapedFileNamesAndReportsProgress)
{
    dvtest::RawHttpServer server([](const dvtest::RawHttpServer::Request&) {
        return dvtest::RawHttpServer::Response{201, "{}"};
    });
    // The file itself contains a line break, the same bytes that frame the parts of a form, and it
    // must arrive unchanged.
    const std::string fileBytes = std::string("RIFF") + std::string(300000, '\x01') + "\r\nend";
    const std::string path = writeFile("mix.wav", fileBytes);

    net::UploadRequest request;
    request.url = server.url("/up");
    request.headers = {{"Authorization", "OAuth tok"}};
    // For a file part the value is the path to read, and the name sent to the server is given
    // separately. Quotes stand in both the text value and the file name, since the two are treated
    // differently.
    request.fields = {
        {"track[title]", "Night \"Loop\"", false, "", ""},
        {"track[asset_data]", path, true, "my \"best\"\r\nX-Evil: 1.wav", "application/octet-stream"}};
    UploadRun run;
    // Constructing the upload starts it; there is no separate call.
    net::MultipartUpload upload(request, run.callbacks());
    run.wait();

    ASSERT_TRUE(run.result.transportOk) << run.result.error;
    EXPECT_EQ(run.result.status, 201);
    EXPECT_EQ(run.events, std::vector<std::string>{"completed"});
    ASSERT_EQ(server.requests().size(), 1u);
    const dvtest::RawHttpServer::Request seen = server.requests().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/up");
    EXPECT_EQ(seen.header("authorization"), "OAuth tok");
    const std::string contentType = seen.header("content-type");
    const std::string prefix = "multipart/form-data; boundary=";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
    const std::string boundary = contentType.substr(prefix.size());
    // The boundary is chosen by the client, so the expected body is built from the one in its
    // header. In the file name a quote becomes %22 and the line break %0D%0A, which keeps the name
    // inside its header line. The text value keeps its quotes, and the last boundary ends in two
    // more dashes.
    const std::string expected = "--" + boundary + "\r\n" +
                                 "Content-Disposition: form-data; name=\"track[title]\"\r\n\r\n"
                                 "Night \"Loop\"\r\n--" +
                                 boundary + "\r\n" +
                                 "Content-Disposition: form-data; name=\"track[asset_data]\"; "
                                 "filename=\"my %22best%22%0D%0AX-Evil: 1.wav\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" +
                                 fileBytes + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(dvtest::LoopbackHttpServer::firstDifference(seen.body, expected), "");

    // Held while the progress list is read, as the callback that fills it takes the same mutex.
    std::lock_guard runLock(run.mutex);
    ASSERT_FALSE(run.progress.empty());
    for (std::size_t i = 1; i < run.progress.size(); ++i)
        EXPECT_GE(run.progress[i].first, run.progress[i - 1].first);
    // Progress counts the whole form with its boundaries and part headers, not just the file's
    // bytes.
    EXPECT_EQ(run.progress.back().first, static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(run.progress.back().second, static_cast<std::int64_t>(expected.size()));
}

TEST(MultipartUpload, CancelEndsWithCompletionThenTeardown)
{
    // Signals both ways: the handler sets it once the request has arrived, and the test clears it
    // to let the handler go.
    std::atomic<bool> reached{false};
    dvtest::LoopbackHttpServer server;
    // Reads nothing and answers nothing until the client gives up, so the body never finishes sending.
    server.server().Post("/hold",
                         [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
                             reached = true;
                             // 1,000 rounds of 10 ms bound the hold to roughly 10 s if the test
                             // never clears the flag.
                             for (int i = 0; i < 1000 && reached; ++i)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                             res.status = 200;
                         });
    server.start();
    // 8 MiB is meant to be more than the connection buffers while the server reads nothing, so the
    // upload is still sending when it is cancelled.
    const std::string path = writeFile("big.bin", std::string(8 << 20, 'b'));
    net::UploadRequest request;
    request.url = server.url("/hold");
    request.fields = {{"track[asset_data]", path, true, "", ""}};
    UploadRun run;
    net::MultipartUpload upload(request, run.callbacks());
    // Cancelling only after the server has the request makes sure that a transfer under way is cut
    // off, not one that has yet to connect.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reached && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(reached) << "the upload did not reach the server within 30 s";
    upload.cancel();
    run.wait();
    // Lets the handler leave its loop now instead of running out its 10 s.
    reached = false;
    EXPECT_EQ(run.events, (std::vector<std::string>{"completed(cancelled)", "invalidated"}));
    EXPECT_FALSE(run.result.transportOk);
    EXPECT_EQ(run.result.error, "cancelled");
}

TEST(MultipartUpload, MissingFileAndHttpErrorsArriveAsTheyAre)
{
    dvtest::LoopbackHttpServer server;
    server.server().Post("/refuse",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 422; });
    server.start();

    struct Case
    {
        net::MultipartField field;
        bool transportOk;
        long status;
    };
    // A file that cannot be read fails without an answer, so the status stays 0. A refusal by the
    // server is an answer, so the transport is fine and the 422 is passed on.
    for (const Case& c :
         std::vector<Case>{{{"track[asset_data]", "/nonexistent/file.wav", true, "", ""}, false, 0},
                           {{"track[title]", "x", false, "", ""}, true, 422}}) {
        SCOPED_TRACE(c.field.value);
        net::UploadRequest request;
        request.url = server.url("/refuse");
        request.fields = {c.field};
        UploadRun run;
        {
            // The inner block destroys the upload before the run's fields are read below without
            // the lock.
            net::MultipartUpload upload(request, run.callbacks());
            run.wait();
        }
        EXPECT_EQ(run.result.transportOk, c.transportOk) << run.result.error;
        EXPECT_EQ(run.result.status, c.status);
        // The upload is gone by now, so this also expects that destroying a finished one adds no
        // "invalidated".
        EXPECT_EQ(run.events, std::vector<std::string>{"completed"});
    }
}
