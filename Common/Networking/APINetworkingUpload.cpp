// The multipart side of APINetworking: the form's parts, its bytes, and the one running upload.
#include "Common/Networking/APINetworking.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// What a file part's header may not carry as it is: a quote would end the name, a line break would start
// a header of its own. Escaped as HTML forms do (and as the upload's transport does): %22, %0D, %0A.
std::string escapeHeaderName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string fieldText(const foundation::Value& value)
{
    if (const std::string* s = value.getString()) return *s;
    return APINetworking::numberText(value);
}

bool isPlainValue(const foundation::Value& value)
{
    return value.getString() != nullptr || value.isNumber();
}

} // namespace

// A value that cannot be sent is logged and its whole part left out, while the others still go.
// File parts hold just the path at this stage, so nothing is read from disk here.
std::vector<net::MultipartField> APINetworking::multipartFields(const Params& params)
{
    std::vector<net::MultipartField> fields;
    for (const auto& [key, value] : params) {
        net::MultipartField field;
        field.name = key;
        if (key == kAssetDataKey || key == kArtworkDataKey) {
            if (value.getString() == nullptr) {
                logParameterTypeError(value);
                continue;
            }
            field.isFile = true;
            field.value = *value.getString();
            // The server is given the last component only: "/music/take.wav" is sent as
            // "take.wav", and the local folders stay out of the header.
            field.fileName = foundation::lastPathComponent(field.value);
            field.contentType = "application/octet-stream";
        } else if (key == kSharedToKey && value.getArray() != nullptr) {
            for (const foundation::Value& item : *value.getArray()) {
                // Only the bad element is dropped: "a", null, 7 gives "a" and "7" on two lines.
                // The part is sent even if no element is left, with an empty value.
                if (!isPlainValue(item)) {
                    logParameterTypeError(item);
                    continue;
                }
                if (!field.value.empty()) field.value += "\r\n";
                field.value += fieldText(item);
            }
        } else if (isPlainValue(value)) {
            // Also reached for the list key when its value is a single string or number.
            field.value = fieldText(value);
        } else {
            logParameterTypeError(value);
            continue;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// The boundary must not occur inside any part: the content is not scanned for it, and a match
// would end the part early.
std::string APINetworking::createPostDataWithBoundary(std::string_view boundary, const Params& params)
{
    const std::vector<net::MultipartField> fields = multipartFields(params);
    std::string body;
    // Without parts the body is empty, with no closing delimiter either.
    if (fields.empty()) return body;
    const std::string b(boundary);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const net::MultipartField& field = fields[i];
        // This line break belongs to the delimiter that follows, not to the previous part, so file
        // bytes arrive with nothing added. The first delimiter needs none.
        if (i > 0) body += "\r\n";
        body += "--" + b + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + escapeHeaderName(field.name) + "\"";
        if (field.isFile) {
            body += "; filename=\"" + escapeHeaderName(field.fileName) + "\"\r\n";
            body += "Content-Type: " + field.contentType + "\r\n\r\n";
            // Binary mode keeps the bytes untranslated. A file that cannot be opened adds none,
            // leaving its part with headers and an empty body.
            std::ifstream in(field.value, std::ios::binary);
            body.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            body += "\r\n\r\n" + field.value;
        }
    }
    body += "\r\n--" + b + "--\r\n";
    return body;
}

net::HttpRequest APINetworking::getURLRequestWithEndpoint(std::string_view endpoint,
                                                          std::string_view boundary,
                                                          const std::optional<Params>& params) const
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = getURL(endpoint);
    request.timeoutSeconds = kRequestTimeoutSeconds;
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + std::string(boundary));
    if (params) request.body = createPostDataWithBoundary(boundary, *params);
    return request;
}

bool APINetworking::uploadFileWithEndpoint(std::string_view endpoint, const Params& params)
{
    net::UploadRequest request;
    request.url = getURL(endpoint);
    request.fields = multipartFields(params);
    request.connectTimeoutSeconds = kRequestTimeoutSeconds;
    request.stallTimeoutSeconds = kUploadStallSeconds;

    net::UploadCallbacks callbacks;
    // The callbacks hold a plain this. That works because the destructor ends the upload, and
    // waits for it, while the other members still exist.
    callbacks.progress = [this](std::int64_t sent, std::int64_t total) {
        // With a total of 0 the progress stays as it was instead of dividing by zero; 256 of 1024
        // bytes store 0.25.
        if (total > 0)
            m_uploadProgress.store(static_cast<float>(static_cast<double>(sent) / static_cast<double>(total)),
                                   std::memory_order_relaxed);
    };
    callbacks.completed = [this](const net::HttpResult& result, bool cancelled) {
        onUploadCompleted(result, cancelled);
    };
    callbacks.invalidated = [this] { onUploadInvalidated(); };

    // Declared outside the locked block so that the old upload is destroyed after m_mutex is
    // released: destroying it waits for callbacks that take the same mutex.
    std::unique_ptr<net::MultipartUpload> finished;
    {
        std::lock_guard lock(m_mutex);
        // The flag decides, not the pointer: a finished upload's object stays in m_uploadSession
        // until the next start.
        if (m_uploadRunning) {
            foundation::logMessage("Starting a new upload while still working on a previous upload");
            return false;
        }
        request.headers = headersLocked();
        finished = std::move(m_uploadSession);
        // Flag and progress are reset before the upload exists; done afterwards, the reset could
        // overwrite what an early callback reported.
        m_uploadRunning = true;
        m_uploadProgress.store(0.0f, std::memory_order_relaxed);
        m_uploadSession = std::make_unique<net::MultipartUpload>(std::move(request), std::move(callbacks));
    }
    // The previous upload's thread has ended or is returning from its last report; a report that starts the
    // next upload must not wait for its own thread.
    if (finished && finished->isUploadThread()) std::thread([old = std::move(finished)] {}).detach();
    return true;
}

// Returns without clearing m_uploadRunning. After a cancel it stays set until onUploadInvalidated,
// and uploadFileWithEndpoint refuses a new upload until then.
void APINetworking::cancelUpload()
{
    std::lock_guard lock(m_mutex);
    if (m_uploadRunning && m_uploadSession) m_uploadSession->cancel();
}

void APINetworking::onUploadCompleted(const net::HttpResult& result, bool cancelled)
{
    foundation::logMessage(" ** Upload Status: %ld", result.status);
    std::fflush(stdout);
    const bool success = result.transportOk && result.status >= 200 && result.status < 300;
    if (!result.transportOk) {
        foundation::logMessage("NSURLSession ERROR: %s", result.error.c_str());
    } else if (!success) {
        foundation::logMessage("Upload refused by the server: HTTP status %ld", result.status);
    }
    m_uploadProgress.store(success ? 1.0f : 0.0f, std::memory_order_relaxed);
    // The pointer is copied under the lock and called without it, so the delegate may call back
    // into this object. Progress, flag and result are stored first, so it reads this upload's
    // outcome and, unless the upload was cancelled, can start the next one from the report.
    APINetworkingDelegate* delegate = nullptr;
    {
        std::lock_guard lock(m_mutex);
        delegate = m_delegate;
        if (!cancelled) m_uploadRunning = false; // a cancelled upload ends with its teardown
        m_lastUploadResult = result;
    }
    if (delegate) delegate->uploadTaskComplete(success);
}

net::HttpResult APINetworking::lastUploadResult() const
{
    std::lock_guard lock(m_mutex);
    return m_lastUploadResult;
}

// Clears the flag a cancelled completion left set, before reporting, so the delegate can start the
// next upload from this second call. m_lastUploadResult keeps what onUploadCompleted stored.
void APINetworking::onUploadInvalidated()
{
    m_uploadProgress.store(0.0f, std::memory_order_relaxed);
    APINetworkingDelegate* delegate = nullptr;
    {
        std::lock_guard lock(m_mutex);
        delegate = m_delegate;
        m_uploadRunning = false;
    }
    if (delegate) delegate->uploadTaskComplete(false);
}
