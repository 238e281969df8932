#include "Common/Networking/APINetworking.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RawHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

using dvtest::LogCapture;

// Hears the REST client's upload reports.
class Reports : public APINetworkingDelegate
{
public:
    void uploadTaskComplete(bool success) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(success);
        m_cv.notify_all();
    }
    // Waits for count reports and answers them.
    std::vector<bool> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_reports.size() >= count; });
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<bool> m_reports;
};

// Blocks a raw server's answer until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;
    void arriveAndWait()
    {
        std::unique_lock lock(mutex);
        reached = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
    }
    void waitReached()
    {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return reached; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

} // namespace

TEST(APINetworking, QueryStringsSortKeysEncodeValuesAndWriteNumbersInTheCLocale)
{
    // A comma-decimal locale must not leak into requests.
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case
    {
        Dictionary params;
        std::string want;
    };
    for (const Case& c : std::vector<Case>{
             {{{"b", "2"}, {"a", "1"}}, "a=1&b=2"},
             {{{"q", "two words"}}, "q=two%20words"},
             {{{"s", "!*'();:@&=+$,/?%#[]"}}, "s=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
             {{{"u", "\xC3\xBC-._~"}}, "u=%C3%BC-._~"},
             {{{"n", 2}}, "n=2"},
             {{{"n", 0.5}}, "n=0.5"},
             {{{"n", -2.5}}, "n=-2.5"},
             {{{"n", 120.0}}, "n=120"},
             {{{"n", 3.14159265358979}}, "n=3.14159265"},
             {{{"n", 1e-7}}, "n=0.0000001"},
             {{{"n", 12345678901234.0}}, "n=12345678900000"},
             {{{"n", 1234567891}}, "n=1234567890"},
             {{{"n", 999999999}}, "n=999999999"},
             {{{"n", true}}, "n=1"},
             {{{"Z", "x"}, {"a", "y"}}, "Z=x&a=y"}, // plain byte order: upper case first
         }) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(APINetworking::queryString(c.params), c.want);
        EXPECT_EQ(APINetworking::getURLStringWithEndpoint("https://host/connect", c.params),
                  "https://host/connect?" + c.want);
    }
    if (locale != nullptr) std::setlocale(LC_ALL, "C");

    LogCapture log;
    EXPECT_EQ(APINetworking::queryString({{"a", Array{Value("x")}}, {"b", "1"}}), "b=1");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "request parameters can be only of NSString or NSNumber classes. '[\"x\"]' is of "
              "class array.");
}

TEST(APINetworking, RequestsAreBuiltFromEndpointAndParameters)
{
    APINetworking api;
    api.setBaseURLWithString("https://api.example/v1");
    EXPECT_EQ(api.getURL(), "https://api.example/v1");
    EXPECT_EQ(api.getURL("me/connections"), "https://api.example/v1/me/connections");
    api.setBaseURLWithString("https://api.example/v1/");
    EXPECT_EQ(api.getURL("me"), "https://api.example/v1/me");
    api.setContentType("application/x-test");
    api.setCustomHeaders(std::map<std::string, std::string>{{"Authorization", "OAuth tok"}});

    const Dictionary params{{"b", "x y"}, {"a", 1}};
    struct Case
    {
        std::string method;
        std::optional<Dictionary> params;
        bool json;
        std::string url, body;
    };
    for (const Case& c : std::vector<Case>{
             {"GET", std::nullopt, false, "https://api.example/v1/me", ""},
             {"GET", Dictionary{}, false, "https://api.example/v1/me", ""},
             {"GET", params, false, "https://api.example/v1/me?a=1&b=x%20y", ""},
             {"POST", params, true, "https://api.example/v1/me", R"({"a":1,"b":"x y"})"},
             {"POST", params, false, "https://api.example/v1/me", "a=1&b=x%20y"},
             {"PUT", params, false, "https://api.example/v1/me", ""},
             {"DELETE", params, false, "https://api.example/v1/me", ""},
         }) {
        SCOPED_TRACE(c.method + (c.json ? " json" : ""));
        const net::HttpRequest r = api.setupRequest(c.method, "me", c.params, c.json);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.timeoutSeconds, 30.0);
        EXPECT_EQ(r.headers,
                  (net::HeaderList{{"Content-Type", "application/x-test"}, {"Authorization", "OAuth tok"}}));
    }
}

TEST(APINetworking, RequestsReachTheServerAndAnswerOffTheMainThread)
{
    dvtest::LoopbackHttpServer server;
    server.server().Get("/api/me", [](const httplib::Request& req, httplib::Response& res) {
        res.status = req.get_header_value("Authorization") == "OAuth tok" ? 200 : 401;
        res.set_content(req.get_param_value("a") + "," + req.get_param_value("b"), "text/plain");
    });
    server.server().Post("/api/form", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server.server().Delete("/api/gone",
                           [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();

    foundation::RunLoop::main(); // this thread is the main thread
    APINetworking api;
    api.setBaseURLWithString(server.url("/api"));
    api.setCustomHeaders(std::map<std::string, std::string>{{"Authorization", "OAuth tok"}});
    const auto send = [&](auto member, const char* endpoint, std::optional<Dictionary> params) {
        // Shared with the completion, which may still come after a wait that gave up.
        auto done = std::make_shared<std::promise<std::pair<net::HttpResult, bool>>>();
        auto answer = done->get_future();
        (api.*member)(endpoint, params, [done](const net::HttpResult& r) {
            done->set_value({r, foundation::isMainThread()});
        });
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << endpoint << ": no completion within 30 s";
            return std::pair<net::HttpResult, bool>{};
        }
        return answer.get();
    };
    auto [get, getOnMain] =
        send(&APINetworking::GETWithEndpoint, "me", Dictionary{{"b", "two words"}, {"a", 1}});
    EXPECT_FALSE(getOnMain);
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "1,two words");
    auto [form, formOnMain] = send(&APINetworking::POSTNoJSONWithEndpoint, "form", Dictionary{{"k", "v&w"}});
    EXPECT_EQ(form.body, "application/x-www-form-urlencoded|k=v%26w");
    auto [gone, goneOnMain] = send(&APINetworking::DELETEWithEndpoint, "gone", std::nullopt);
    EXPECT_TRUE(gone.transportOk);
    EXPECT_EQ(gone.status, 404); // the caller interprets the status
}

TEST(APINetworking, MultipartBodyOfTheFormsParts)
{
    // One text field: boundary line, disposition, empty line, the value, and the closing delimiter whose
    // leading CRLF ends the value.
    EXPECT_EQ(
        APINetworking::createPostDataWithBoundary("B0UND", {{"track[title]", "Loop 1"}}),
        "--B0UND\r\nContent-Disposition: form-data; name=\"track[title]\"\r\n\r\nLoop 1\r\n--B0UND--\r\n");
    EXPECT_EQ(APINetworking::createPostDataWithBoundary("B0UND", {}), "");

    // A file part's bytes are followed directly by CRLF and the next boundary line; the list part has one
    // element per line; a typed file name cannot break out of its quotes.
    const std::string audio = writeFile("a \"b\"\r\n.wav", std::string("\0\1\2\r\n", 5));
    const Dictionary params{{"track[asset_data]", audio},
                            {"track[shared_to]", Array{Value("12"), Value(34)}},
                            {"track[bpm]", "120.5"}};
    EXPECT_EQ(APINetworking::createPostDataWithBoundary("B", params),
              "--B\r\nContent-Disposition: form-data; name=\"track[asset_data]\"; filename=\"a "
              "%22b%22%0D%0A.wav\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n" +
                  std::string("\0\1\2\r\n", 5) +
                  "\r\n--B\r\nContent-Disposition: form-data; name=\"track[bpm]\"\r\n\r\n120.5"
                  "\r\n--B\r\nContent-Disposition: form-data; name=\"track[shared_to]\"\r\n\r\n12\r\n34"
                  "\r\n--B--\r\n");
    const net::HttpRequest request = APINetworking().getURLRequestWithEndpoint("tracks", "B", std::nullopt);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers, (net::HeaderList{{"Content-Type", "multipart/form-data; boundary=B"}}));
    EXPECT_TRUE(request.body.empty());
}

TEST(APINetworking, UploadStreamsTheSameBytesAndOnly2xxIsSuccess)
{
    const std::string audio = writeFile("mix.wav", std::string(200000, '\x7f') + "\r\n--");
    const std::string art = writeFile("art.jpg", "\xff\xd8jpeg");
    const Dictionary params{{"track[title]", "Night Loop"},
                            {"track[asset_data]", audio},
                            {"track[artwork_data]", art},
                            {"track[shared_to]", Array{Value("7"), Value("8")}}};
    struct Case
    {
        int status;
        bool success;
    };
    for (const Case& c :
         std::vector<Case>{{201, true}, {200, true}, {401, false}, {422, false}, {500, false}}) {
        SCOPED_TRACE(c.status);
        dvtest::RawHttpServer server([&](const dvtest::RawHttpServer::Request&) {
            return dvtest::RawHttpServer::Response{c.status, "{}"};
        });
        Reports reports;
        APINetworking api;
        api.setBaseURLWithString(server.url("/api"));
        api.setCustomHeaders(std::map<std::string, std::string>{{"Authorization", "OAuth tok"}});
        api.setDelegate(&reports);
        LogCapture log;
        ASSERT_TRUE(api.uploadFileWithEndpoint("tracks", params));
        EXPECT_EQ(reports.waitFor(1), std::vector<bool>{c.success});
        EXPECT_EQ(api.getUploadProgress(), c.success ? 1.0f : 0.0f);

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/api/tracks");
        EXPECT_EQ(requests[0].header("authorization"), "OAuth tok");
        const std::string type = requests[0].header("content-type");
        const std::string boundary = type.substr(type.find("boundary=") + 9);
        EXPECT_EQ(dvtest::LoopbackHttpServer::firstDifference(
                      requests[0].body, APINetworking::createPostDataWithBoundary(boundary, params)),
                  "");
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("tok"), std::string::npos) << line;
    }
}

TEST(APINetworking, OneUploadAtATimeAndCancelReportsTwice)
{
    Gate gate;
    dvtest::RawHttpServer server([&](const dvtest::RawHttpServer::Request&) {
        gate.arriveAndWait();
        return dvtest::RawHttpServer::Response{201, "{}"};
    });
    Reports reports;
    APINetworking api;
    api.setBaseURLWithString(server.url());
    api.setDelegate(&reports);
    LogCapture log;
    ASSERT_TRUE(api.uploadFileWithEndpoint("tracks", {{"track[title]", "first"}}));
    gate.waitReached();
    EXPECT_FALSE(api.uploadFileWithEndpoint("tracks", {{"track[title]", "second"}}));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Starting a new upload while still working on a previous upload"});
    gate.release();
    EXPECT_EQ(reports.waitFor(1), std::vector<bool>{true}) << "the running upload went on untouched";
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.find("first"), std::string::npos);

    // Cancelling: the transfer's end and the teardown each report NO; progress reads 0.
    Gate hold;
    dvtest::RawHttpServer slow([&](const dvtest::RawHttpServer::Request&) {
        hold.arriveAndWait();
        return dvtest::RawHttpServer::Response{201, "{}"};
    });
    Reports cancelled;
    api.setDelegate(&cancelled);
    api.setBaseURLWithString(slow.url());
    ASSERT_TRUE(api.uploadFileWithEndpoint("tracks", {{"track[title]", "third"}}));
    hold.waitReached();
    api.cancelUpload();
    EXPECT_EQ(cancelled.waitFor(2), (std::vector<bool>{false, false}));
    EXPECT_EQ(api.getUploadProgress(), 0.0f);
    hold.release();
    EXPECT_TRUE(api.uploadFileWithEndpoint("tracks", {{"track[title]", "after"}}))
        << "a new upload may start";
    EXPECT_EQ(cancelled.waitFor(3).size(), 3u);
}

TEST(APINetworking, DownloadHandsOverATemporaryFileAndRemovesItAfterwards)
{
    dvtest::LoopbackHttpServer server;
    server.server().Get("/pack.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(50000, 'z'), "application/zip");
    });
    server.start();
    APINetworking api;
    std::promise<std::string> seen;
    std::string path;
    api.downloadURL(server.url("/pack.zip"), [&](const std::string& file, const net::HttpResult& result) {
        path = file;
        std::error_code ec;
        seen.set_value(result.status == 200 && std::filesystem::file_size(file, ec) == 50000 ? "ok"
                                                                                             : "wrong");
    });
    EXPECT_EQ(seen.get_future().get(), "ok");
    foundation::dispatch::globalQueue().waitUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file is gone once the completion returned";
}
