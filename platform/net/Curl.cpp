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

namespace {

// libcurl's global set-up (and the TLS library's under it) must run before any other thread exists and
// never while the process's exit handlers tear the TLS library down: done lazily by a pool thread's first
// transfer, a refresh still running at exit could hang there. So this layer does it while the program
// loads, on the loading thread, before main and any thread of ours; every program that can transfer links
// this file, since every transfer makes a CurlHandle. Nothing is cleaned up at exit: a transfer may still
// be running on a pool thread then.
[[maybe_unused]] const bool g_curlReady = ensureCurlGlobalInit();

} // namespace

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
