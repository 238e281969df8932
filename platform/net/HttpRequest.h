#pragma once
// Blocking HTTP requests of any method with headers and a body, for web-API clients: the stand-in for a
// URL session's data and download tasks. Each call uses its own handle, so calls from several
// background threads run side by side. Never call them on the main thread (they wait for the network).
#include "platform/net/Http.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// How long a request may take, start to end, unless the caller says otherwise.
inline constexpr double kDefaultRequestTimeoutSeconds = 30.0;
// Answers longer than this are cut (web-API replies are small; downloads go to a file).
inline constexpr std::size_t kMaxReplyBodyBytes = 16u << 20;

struct HttpRequest
{
    std::string method = "GET"; // GET, POST, PUT, DELETE, ...
    std::string url;
    HeaderList headers; // sent as given, after the defaults libcurl adds
    std::string body;   // sent when non-empty (or when method is POST)
    double timeoutSeconds = kDefaultRequestTimeoutSeconds;
};

// Sends one request and waits for the whole answer. Only http and https URLs are accepted; redirects are
// followed (at most 5). The result's body is the answer (cut at kMaxReplyBodyBytes). any thread but main
HttpResult performRequest(const HttpRequest& request);

// GETs url into a new file in the system's temporary folder; on success filePathOut names it (the caller
// removes it). A transport failure leaves no file behind. any thread but main
HttpResult downloadToTemporaryFile(const std::string& url, double timeoutSeconds, std::string& filePathOut);

// The outcome's own words for a log line: the transport error, never the URL or the body.
std::string describeFailure(const HttpResult& result);

} // namespace net
