#include "platform/net/Curl.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace net {

bool ensureCurlGlobalInit()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

void applyCommonHttpOptions(void* handle, const char* url, char* errorBuffer)
{
    CURL* curl = static_cast<CURL*>(handle);
    if (url != nullptr) curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
}

CurlHandle::CurlHandle()
{
    if (ensureCurlGlobalInit()) m_handle = curl_easy_init();
}

CurlHandle::~CurlHandle()
{
    if (m_handle != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

CurlHandle::CurlHandle(CurlHandle&& o) noexcept : m_handle(std::exchange(o.m_handle, nullptr)) {}

CurlHandle& CurlHandle::operator=(CurlHandle&& o) noexcept
{
    if (this != &o) {
        if (m_handle != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_handle));
        m_handle = std::exchange(o.m_handle, nullptr);
    }
    return *this;
}

} // namespace net
