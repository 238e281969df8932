#pragma once
// One HTTP GET through libcurl, with its body streamed either into a file (never held in memory) or into
// a bounded memory buffer, progress reports, conditional requests (If-None-Match) and cancellation.
// The call blocks; run it off the main thread (TransferQueue does). Each call uses its own handle, so
// any thread may call it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The headers of the final response (after redirects), names in lower case.
struct TransferResponse
{
    long status = 0;
    std::map<std::string, std::string> headers;
    std::int64_t expectedLength = -1; // Content-Length, -1 when the server sent none

    std::optional<std::string> header(std::string_view lowerCaseName) const;
    std::optional<std::string> etag() const { return header("etag"); }
    bool isSuccess() const { return status >= 200 && status < 300; }
};

struct TransferRequest
{
    std::string url;
    double timeoutSeconds = 60.0; // without any byte arriving (a slow but steady transfer goes on)
    double connectTimeoutSeconds = 30.0;
    std::optional<std::string> ifNoneMatch;
    // When set, the body goes to this file (created or truncated); otherwise into TransferResult::body,
    // up to maxMemoryBytes (more fails the transfer).
    std::string destinationPath;
    std::size_t maxMemoryBytes = 16 * 1024 * 1024;
    // A body longer than this, stated or as it arrives, fails the transfer wherever it goes; a file
    // written for it is removed. Nothing from outside may fill the disk.
    std::uint64_t maxBodyBytes = UINT64_MAX;
};

enum class TransferOutcome {
    Completed,   // a response arrived and its body was stored (any status: check response.status)
    NotModified, // the server answered 304, or the response hook chose to stop
    Failed,      // transport error, write failure, or a body over the memory or body bound
    Cancelled,   // the cancel flag was set
};

struct TransferResult
{
    TransferOutcome outcome = TransferOutcome::Failed;
    TransferResponse response;
    std::string error; // a readable description when Failed or Cancelled
    std::int64_t bytesReceived = 0;
    std::string body; // the body when kept in memory
};

struct TransferHooks
{
    // Called once the final response's headers are in, before its body; false stops the transfer as
    // NotModified (the caller already has what it needs). transfer thread
    std::function<bool(const TransferResponse&)> onResponse;
    // Bytes so far and bytes expected (-1 unknown); called as data arrives. transfer thread
    std::function<void(std::int64_t received, std::int64_t expected)> onProgress;
    // When set, the body goes here as it arrives (neither to a file nor into memory); false fails the
    // transfer. transfer thread
    std::function<bool(const char* data, std::size_t size)> onBody;
};

// The description a cancelled transfer reports.
inline constexpr const char* kTransferCancelledText = "cancelled";
// The description of a transfer stopped because its body is over maxBodyBytes or maxMemoryBytes.
inline constexpr const char* kTransferTooLargeText = "the answer is too large";

// Performs the request. cancel, when given, is polled while the transfer runs. any thread
TransferResult performTransfer(const TransferRequest& request, const TransferHooks& hooks = {},
                               const std::atomic<bool>* cancel = nullptr);

// Makes text usable as a request address: it must parse as an absolute http or https URL; bytes that
// cannot stand in a URL (spaces, controls, non-ASCII, and " < > \ ^ ` { | }) are percent-escaped, and
// everything else, existing "%XX" escapes included, stays as written. nullopt when it is not such a URL.
std::optional<std::string> requestUrlFromText(std::string_view text);

} // namespace net
