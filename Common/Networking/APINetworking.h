#pragma once
// A small client for a web API with one base address: requests built from an endpoint path and a
// dictionary of parameters, sent on background queues, and one streamed multipart upload at a time with
// progress and cancel, whose end is reported to a delegate.
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/MultipartUpload.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class APINetworkingDelegate
{
public:
    virtual ~APINetworkingDelegate() = default;
    // success is true only when the upload reached the server and it answered with a 2xx status. upload
    // thread (not the main thread)
    virtual void uploadTaskComplete(bool /*success*/) {}
};

class APINetworking
{
public:
    using Params = foundation::Dictionary;
    // The outcome of a data request: transport error, or status and body. background queue
    using Completion = std::function<void(const net::HttpResult& result)>;
    // A download: the file (removed once the completion returns) and the outcome. background queue
    using DownloadCompletion =
        std::function<void(const std::string& fileLocation, const net::HttpResult& result)>;

    // Parts whose value is the path of a file to send.
    static constexpr const char* kAssetDataKey = "track[asset_data]";
    static constexpr const char* kArtworkDataKey = "track[artwork_data]";
    // The part whose value is a list, sent one element per line.
    static constexpr const char* kSharedToKey = "track[shared_to]";

    APINetworking();
    // Cancels a running upload and waits for it to end; its delegate report may still arrive meanwhile.
    ~APINetworking();
    APINetworking(const APINetworking&) = delete;
    APINetworking& operator=(const APINetworking&) = delete;

    // Settings. any thread
    void setBaseURLWithString(std::string baseURL);
    std::string baseURL() const;
    void setContentType(std::optional<std::string> contentType);
    // Headers added to every request and to uploads; their values are never logged.
    void setCustomHeaders(std::optional<std::map<std::string, std::string>> headers);
    // Non-owning; must outlive the uploads it hears about.
    void setDelegate(APINetworkingDelegate* delegate);

    // The base address with the endpoint appended as a path component. any thread
    std::string getURL(std::optional<std::string_view> endpoint = std::nullopt) const;
    // url + "?" + the query string of params. any thread
    static std::string getURLStringWithEndpoint(std::string_view url, const Params& params);
    // The keys in ascending order as "key=value" joined by "&"; values encoded by urlEncode.
    static std::string queryString(const Params& params);
    // A string or number as text, percent-encoded (everything but A-Z a-z 0-9 - . _ ~). Numbers are
    // written in the C locale with at most 9 significant digits. Other values are a programming error,
    // logged, and give nullopt.
    static std::optional<std::string> urlEncode(const foundation::Value& value);
    // A number as requests carry it, in plain digits without exponent: 2 -> "2", 0.5 -> "0.5", true -> "1".
    static std::string numberText(const foundation::Value& number);

    // One request each; the completion runs on a background queue. any thread
    void GETWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                         Completion completion);
    void POSTWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                          Completion completion);
    void POSTNoJSONWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                Completion completion);
    void PUTWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                         Completion completion);
    void DELETEWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                            Completion completion);
    void paramsForEndpointURL(std::string_view method, std::string_view endpoint,
                              const std::optional<Params>& params, bool postJSON, Completion completion);
    // The request those send: GET parameters in the query, POST parameters as compact JSON or as a form
    // body, PUT and DELETE without parameters; a 30 s limit. any thread
    net::HttpRequest setupRequest(std::string_view method, std::string_view endpoint,
                                  const std::optional<Params>& params, bool postJSON) const;
    // Opens the GET address in the desktop's handler for its scheme, when there is one. any thread
    void openGETWithEndpoint(std::string_view endpoint, const std::optional<Params>& params);
    // GETs url into a temporary file. any thread
    void downloadURL(std::string url, DownloadCompletion completion);

    // Starts the multipart upload of params to the endpoint. False (logged) while another upload runs;
    // that one is left untouched. any thread
    bool uploadFileWithEndpoint(std::string_view endpoint, const Params& params);
    // A POST for the endpoint with "Content-Type: multipart/form-data; boundary=<boundary>" and, when
    // params are given, the whole multipart body in memory (small forms; uploads stream instead). any thread
    net::HttpRequest getURLRequestWithEndpoint(std::string_view endpoint, std::string_view boundary,
                                               const std::optional<Params>& params) const;
    // The multipart body of params in memory, files included; the bytes an upload streams. any thread
    static std::string createPostDataWithBoundary(std::string_view boundary, const Params& params);
    // The parts of params in key order: file parts for the two file keys, one line per element for the
    // list key, text for the rest.
    static std::vector<net::MultipartField> multipartFields(const Params& params);
    // Stops the running upload: its delegate hears NO twice (the transfer's end, then the teardown).
    void cancelUpload();
    // 0 to 1: bytes sent / bytes to send; 1 after a successful upload, 0 after a failed one. any thread
    float getUploadProgress() const { return m_uploadProgress.load(std::memory_order_relaxed); }
    // How the last upload ended: no answer (with the transport's reason) or the server's status. any thread
    net::HttpResult lastUploadResult() const;

    // Limits (seconds).
    static constexpr double kRequestTimeoutSeconds = 30.0;
    static constexpr double kUploadStallSeconds = 60.0;

private:
    // The fixed text for a value that is neither a string nor a number.
    static void logParameterTypeError(const foundation::Value& value);
    net::HeaderList headersLocked() const;
    void onUploadCompleted(const net::HttpResult& result, bool cancelled);
    void onUploadInvalidated();

    mutable std::mutex m_mutex;
    std::string m_baseURL;
    std::optional<std::string> m_contentType;
    std::optional<std::map<std::string, std::string>> m_customHeaders;
    APINetworkingDelegate* m_delegate = nullptr;
    std::unique_ptr<net::MultipartUpload> m_uploadSession; // the running (or last) upload
    bool m_uploadRunning = false;
    std::atomic<float> m_uploadProgress{0.0f};
    net::HttpResult m_lastUploadResult; // guarded by m_mutex
};
