#pragma once
// Blocking HTTP requests with a hard timeout, for checks made off the main thread (a blocking request
// on the main loop would starve the sequencer). Redirects are followed (at most 5); nothing is cached.
// Every function is safe to call from any background thread, each call using its own handle.
#include <cstddef>
#include <string>

namespace net {

enum class ProbeMethod { Head, Get };

// The outcome of one request.
struct HttpResult
{
    bool transportOk = false; // a response arrived (any status)
    long status = 0;          // HTTP status when transportOk
    std::string error;        // why not, when !transportOk (timeout, refused, bad URL, ...)
    std::string body;         // the body (httpGet only), cut at maxBodyBytes

    // True when a response arrived with status below 400.
    bool answers() const { return transportOk && status > 0 && status < 400; }
};

// Asks whether url answers, with HEAD (default) or GET (the body is discarded). any thread
HttpResult probe(const std::string& url, double timeoutSeconds, ProbeMethod method = ProbeMethod::Head);
// GET with the body kept (up to maxBodyBytes; the rest is dropped, not an error). any thread
HttpResult httpGet(const std::string& url, double timeoutSeconds, std::size_t maxBodyBytes = 1 << 20);

} // namespace net
