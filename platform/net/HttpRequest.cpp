/*
 * Sends requests of any method and downloads to temporary files, blocking until libcurl is done.
 * Both paths build a handle of their own, apply the shared options, add URL and timeouts, and hand
 * the result code to finish, which makes the HttpResult. performRequest gathers the answer in
 * memory through a capped sink, while downloadToTemporaryFile streams to disk and removes the file
 * again unless the transfer succeeds.
 */
#include "platform/net/HttpRequest.h"

#include "platform/net/Curl.h"
#include "platform/net/CurlOptions.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace net {

namespace {

long toMilliseconds(double seconds)
{
    // 0 and negative values become 1 ms, as libcurl takes 0 for its default; 0.0015 s rounds up to
    // 2.
    return static_cast<long>(std::ceil(std::max(0.001, seconds) * 1000.0));
}

HttpResult finish(CURL* curl, CURLcode rc, const char* errorText)
{
    HttpResult result;
    if (rc != CURLE_OK) {
        // Some failures leave the error buffer empty; the generic text for the code then stands
        // in.
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
        return result;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.transportOk = true;
    return result;
}

} // namespace

HttpResult performRequest(const HttpRequest& request)
{
    CurlHandle handle;
    if (!handle.valid()) {
        HttpResult failed;
        failed.error = "cannot create an HTTP request";
        return failed;
    }
    CURL* curl = static_cast<CURL*>(handle.get());
    char errorText[CURL_ERROR_SIZE] = {};
    std::string body;
    detail::BodySink sink{&body, kMaxReplyBodyBytes};
    detail::applyCommonOptions(curl, errorText);
    const long timeoutMs = toMilliseconds(request.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, detail::appendToBodySink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // Replaces just the verb in the request line; the body options below decide whether data
        // is sent.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // Methods that carry a body say so even when it is empty (Content-Length: 0); servers may refuse them
    // otherwise.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // libcurl keeps this pointer without copying, so request must live through the transfer;
        // the explicit size lets the body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
    detail::HeaderListPtr headerList = detail::makeHeaderList(request.headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

    const CURLcode rc = curl_easy_perform(curl);
    HttpResult result = finish(curl, rc, errorText);
    if (result.transportOk) result.body = std::move(body);
    return result;
}

HttpResult downloadToTemporaryFile(const std::string& url, double timeoutSeconds, std::string& filePathOut)
{
    HttpResult result;
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / "drumvale-download-XXXXXX").string();
    // mkstemp creates the file and writes its unique name over the X's in path, so path names the
    // real file from here on.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        result.error = "cannot create a temporary file";
        return result;
    }
    // On success the stream owns fd and fclose closes it; a separate close is needed just when
    // fdopen fails.
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        std::filesystem::remove(path, ec);
        result.error = "cannot create a temporary file";
        return result;
    }
    CurlHandle handle;
    CURLcode rc = CURLE_FAILED_INIT;
    char errorText[CURL_ERROR_SIZE] = {};
    if (handle.valid()) {
        CURL* curl = static_cast<CURL*>(handle.get());
        detail::applyCommonOptions(curl, errorText);
        const long timeoutMs = toMilliseconds(timeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file); // libcurl's default writer fwrites to it
        rc = curl_easy_perform(curl);
        result = finish(curl, rc, errorText);
    } else {
        result.error = "cannot create an HTTP request";
    }
    // Closing flushes buffered data, so a full disk may show up only here; hence the check before
    // success is reported.
    const bool closed = std::fclose(file) == 0;
    if (result.transportOk && !closed) {
        result = HttpResult{};
        result.error = "cannot write the downloaded file";
    }
    // A 404 still has transportOk set, so its error page is kept as the file and filePathOut is
    // set.
    if (!result.transportOk) {
        std::filesystem::remove(path, ec);
        return result;
    }
    filePathOut = std::move(path);
    return result;
}

std::string describeFailure(const HttpResult& result)
{
    if (!result.transportOk) return result.error.empty() ? std::string("request failed") : result.error;
    // A 200 also yields this text, so callers decide beforehand what counts as a failure.
    return "HTTP status " + std::to_string(result.status);
}

} // namespace net
