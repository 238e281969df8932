#pragma once
// One multipart/form-data upload, streamed: files are read from disk piece by piece while they are sent,
// so a file of any size costs a few buffers of memory, not its size. It runs on a thread of its own
// from construction on; progress and the end are reported on that thread. The stand-in for a URL
// session's upload task and its session delegate.
#include "platform/net/HttpRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net {

// One part of the form.
struct MultipartField
{
    std::string name;
    std::string value; // the text, or for a file part the path of the file
    bool isFile = false;
    std::string fileName;    // file parts: the name shown to the server; empty = the path's last component
    std::string contentType; // file parts: empty = "application/octet-stream"
};

struct UploadRequest
{
    std::string url;
    HeaderList headers;
    std::vector<MultipartField> fields; // sent in this order
    double connectTimeoutSeconds = kDefaultRequestTimeoutSeconds;
    // No overall limit: an upload ends early only when nothing moves for this long.
    double stallTimeoutSeconds = 60.0;
};

struct UploadCallbacks
{
    // Bytes of the body sent so far and the body's total size. upload thread
    std::function<void(std::int64_t sent, std::int64_t total)> progress;
    // The transfer ended: with an answer (any status), with a transport error, or cancelled. upload thread
    std::function<void(const HttpResult& result, bool cancelled)> completed;
    // After a cancellation, once the transfer is torn down (after completed). upload thread
    std::function<void()> invalidated;
};

class MultipartUpload
{
public:
    // Starts the upload at once. A file part whose file cannot be opened ends it with a transport error.
    MultipartUpload(UploadRequest request, UploadCallbacks callbacks);
    // Cancels a running upload and waits for its thread (its callbacks may still run meanwhile). Must not
    // be destroyed from its own callbacks.
    ~MultipartUpload();
    MultipartUpload(const MultipartUpload&) = delete;
    MultipartUpload& operator=(const MultipartUpload&) = delete;

    // Asks the transfer to stop; it ends within about a second. any thread
    void cancel();
    // True once every callback has returned. any thread
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // True on the upload's own thread (its callbacks).
    bool isUploadThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    UploadRequest m_request;
    UploadCallbacks m_callbacks;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace net
