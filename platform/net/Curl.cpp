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
