/*
 * Runs one blocking HTTP request per call and reports the outcome as an HttpResult. Both public
 * functions go through perform, which makes a fresh handle, sets its options, waits for the
 * transfer and turns libcurl's code into either an error text or a status. The body travels
 * through a sink on perform's stack into the caller's string, so calls share no transfer state.
 */
#include "platform/net/Http.h"

#include "platform/net/Curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

namespace net {

namespace {
struct BodySink
{
    std::string* body = nullptr; // nullptr: discard
    std::size_t limit = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * count;
    if (sink->body != nullptr && sink->body->size() < sink->limit) {
        const size_t room = sink->limit - sink->body->size();
        sink->body->append(data, std::min(n, room));
    }
    return n; // keep reading past the limit so the status of a large answer still counts
}

HttpResult perform(const std::string& url, double timeoutSeconds, bool head, std::string* body,
                   std::size_t maxBody)
{
    HttpResult result;
    CurlHandle handle;
    if (!handle.valid()) {
        result.error = "cannot create an HTTP request";
        return result;
    }
    CURL* curl = static_cast<CURL*>(handle.get());
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink{body, maxBody};
    // Rounds up to whole milliseconds with a floor of 1, because libcurl reads a timeout of 0 as
    // its default rather than as no waiting: 0 s gives 1, 1.2345 s gives 1235.
    long timeoutMs = static_cast<long>(std::ceil(std::max(0.001, timeoutSeconds) * 1000.0));

    applyCommonHttpOptions(curl, url.c_str(), errorText);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (head) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // Ask every cache on the way for a fresh answer.
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    // libcurl does not copy the list, so it is freed after the transfer, before either return.
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
        // Drops what arrived before the failure, so a cut-off transfer does not pass for an
        // answer.
        if (body) body->clear();
        return result;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.transportOk = true;
    result.status = status;
    return result;
}
} // namespace

HttpResult probe(const std::string& url, double timeoutSeconds, ProbeMethod method)
{
    return perform(url, timeoutSeconds, method == ProbeMethod::Head, nullptr, 0);
}

HttpResult httpGet(const std::string& url, double timeoutSeconds, std::size_t maxBodyBytes)
{
    std::string body;
    HttpResult r = perform(url, timeoutSeconds, false, &body, maxBodyBytes);
    r.body = std::move(body);
    return r;
}

} // namespace net
