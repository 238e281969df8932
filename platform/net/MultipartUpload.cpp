/*
 * Uploads a form on a thread that the constructor starts and the destructor joins. run builds the
 * form, sets the options, blocks in curl_easy_perform and then calls the callbacks, all on that
 * thread. Two atomics link it to other threads: m_cancelRequested, which libcurl's progress
 * callback polls, and m_finished, which is set last. The sink, the transfer state and the header
 * list are locals of run that libcurl reaches through raw pointers, so they must stay in scope
 * until the transfer returns.
 */
#include "platform/net/MultipartUpload.h"

#include "platform/net/Curl.h"
#include "platform/net/CurlOptions.h"

#include <curl/curl.h>

#include <cmath>
#include <utility>

namespace net {

namespace {

struct MimeDeleter
{
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// Borrows the upload's flag and progress callback for onTransferInfo. lastSent starts at -1 so
// that a first report of 0 bytes is not taken for a repeat.
struct TransferState
{
    const std::atomic<bool>* cancelRequested = nullptr;
    const std::function<void(std::int64_t, std::int64_t)>* progress = nullptr;
    curl_off_t lastSent = -1;
};

// libcurl calls this repeatedly during the transfer, about once a second even when nothing moves,
// which bounds how long a cancel goes unnoticed. A non-zero return makes curl_easy_perform fail.
int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* state = static_cast<TransferState*>(user);
    if (state->cancelRequested->load(std::memory_order_acquire)) return 1; // aborts the transfer
    // The total is 0 until libcurl knows it, and repeated calls with the same count are not passed
    // on.
    if (ultotal > 0 && ulnow != state->lastSent && *state->progress) {
        state->lastSent = ulnow;
        (*state->progress)(static_cast<std::int64_t>(ulnow), static_cast<std::int64_t>(ultotal));
    }
    return 0;
}

// Builds the form; false (with a reason) when a part cannot be set up, such as a missing file.
bool buildForm(CURL* curl, const std::vector<MultipartField>& fields, curl_mime* mime, std::string& error)
{
    for (const MultipartField& field : fields) {
        curl_mimepart* part = curl_mime_addpart(mime);
        // The part belongs to mime, so the early returns need no clean-up of their own.
        if (part == nullptr || curl_mime_name(part, field.name.c_str()) != CURLE_OK) {
            error = "cannot build the form";
            return false;
        }
        if (!field.isFile) {
            if (curl_mime_data(part, field.value.data(), field.value.size()) != CURLE_OK) {
                error = "cannot build the form";
                return false;
            }
            continue;
        }
        // libcurl opens and reads the file itself while sending; the name it shows is escaped by libcurl
        // (quote, CR and LF become %22, %0D, %0A), so a typed name cannot break the part's header.
        if (curl_mime_filedata(part, field.value.c_str()) != CURLE_OK) {
            error = "cannot read the file to upload";
            return false;
        }
        // curl_mime_filedata has already set the path's last component as the shown name; this
        // overrides it.
        if (!field.fileName.empty() && curl_mime_filename(part, field.fileName.c_str()) != CURLE_OK) {
            error = "cannot build the form";
            return false;
        }
        const std::string& type =
            field.contentType.empty() ? std::string("application/octet-stream") : field.contentType;
        if (curl_mime_type(part, type.c_str()) != CURLE_OK) {
            error = "cannot build the form";
            return false;
        }
    }
    return curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime) == CURLE_OK;
}

} // namespace

MultipartUpload::MultipartUpload(UploadRequest request, UploadCallbacks callbacks)
    : m_request(std::move(request)), m_callbacks(std::move(callbacks))
{
    // Started in the body, after the members are initialised, because run reads them at once.
    m_thread = std::thread([this] { run(); });
}

MultipartUpload::~MultipartUpload()
{
    cancel();
    if (m_thread.joinable()) m_thread.join();
}

void MultipartUpload::cancel()
{
    m_cancelRequested.store(true, std::memory_order_release);
}

void MultipartUpload::run()
{
    HttpResult result;
    std::string body;
    CurlHandle handle;
    char errorText[CURL_ERROR_SIZE] = {};
    if (!handle.valid()) {
        result.error = "cannot create an HTTP request";
    } else {
        CURL* curl = static_cast<CURL*>(handle.get());
        std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl));
        std::string formError;
        if (!mime || !buildForm(curl, m_request.fields, mime.get(), formError)) {
            result.error = formError.empty() ? "cannot build the form" : formError;
        } else {
            detail::applyCommonOptions(curl, errorText);
            detail::BodySink sink{&body, 1u << 20};
            TransferState state{&m_cancelRequested, &m_callbacks.progress};
            const long connectMs =
                static_cast<long>(std::ceil(std::max(0.001, m_request.connectTimeoutSeconds) * 1000.0));
            curl_easy_setopt(curl, CURLOPT_URL, m_request.url.c_str());
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // Fewer than 1 byte per second for this long ends the transfer. 0 would switch the
            // check off, so 0.2 s, which rounds to 0, becomes 1.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                             std::max(1L, std::lround(m_request.stallTimeoutSeconds)));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, detail::appendToBodySink);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
            // Without this libcurl would not call onTransferInfo, and cancel would have no effect
            // on a running transfer.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

            detail::HeaderListPtr headerList = detail::makeHeaderList(m_request.headers);
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

            const CURLcode rc = curl_easy_perform(curl);
            if (rc == CURLE_OK) {
                result.transportOk = true;
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
                result.body = std::move(body);
            } else {
                result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
            }
        }
    }
    // An answer that arrived in full wins over a late cancel; a failure with the flag set is
    // reported as cancelled, whatever its cause.
    const bool cancelled = !result.transportOk && m_cancelRequested.load(std::memory_order_acquire);
    if (cancelled) result.error = "cancelled";
    if (m_callbacks.completed) m_callbacks.completed(result, cancelled);
    if (cancelled && m_callbacks.invalidated) m_callbacks.invalidated();
    m_finished.store(true, std::memory_order_release);
}

} // namespace net
