#include "platform/net/CurlOptions.h"

#include <curl/curl.h>

#include <algorithm>

namespace net::detail {

void applyCommonOptions(void* handle, char* errorBuffer)
{
    CURL* curl = static_cast<CURL*>(handle);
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

std::size_t appendToBodySink(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (sink->body != nullptr && sink->body->size() < sink->limit)
        sink->body->append(data, std::min(n, sink->limit - sink->body->size()));
    return n;
}

void HeaderListDeleter::operator()(void* list) const
{
    curl_slist_free_all(static_cast<curl_slist*>(list));
}

HeaderListPtr makeHeaderList(const HeaderList& headers)
{
    curl_slist* list = nullptr;
    const auto append = [&list](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    };
    for (const auto& [name, value] : headers) {
        if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        append(value.empty() ? name + ":" : name + ": " + value);
    }
    append("Expect:");
    return HeaderListPtr(list);
}

} // namespace net::detail
