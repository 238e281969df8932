#pragma once
// RAII ownership of libcurl easy handles, and the once-only global set-up libcurl needs before any
// handle exists. curl.h stays in this folder's sources.
#include <memory>

namespace net {

// Calls curl_global_init once per process (thread-safe); true when it succeeded. This layer calls it itself
// while the program loads, before any thread exists, so no caller needs to: the answer is what that set-up
// gave. any thread
bool ensureCurlGlobalInit();

// Sets what every request of ours shares: the URL (unless null), the error buffer (CURL_ERROR_SIZE bytes), no
// signals (timeouts off the main thread need that), at most 5 redirects, and http/https only, redirects
// included. curl is the handle's CURL*. any thread
void applyCommonHttpOptions(void* curl, const char* url, char* errorBuffer);

// One easy handle; freed with curl_easy_cleanup. Use from one thread at a time.
class CurlHandle
{
public:
    CurlHandle(); // valid() is false when libcurl could not make a handle
    ~CurlHandle();
    CurlHandle(CurlHandle&& o) noexcept;
    CurlHandle& operator=(CurlHandle&& o) noexcept;
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    bool valid() const { return m_handle != nullptr; }
    // The CURL* as void*, for this folder's sources.
    void* get() const { return m_handle; }

private:
    void* m_handle = nullptr;
};

} // namespace net
