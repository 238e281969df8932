/*
 * Prepares handle options, a capped body writer and a header list for transfers. The caller sets
 * the URL and passes a BodySink as write data. Sink and header list must outlive
 * curl_easy_perform, as libcurl keeps pointers to them.
 */
#include "platform/net/CurlOptions.h"

#include "platform/net/Curl.h"

#include <curl/curl.h>

#include <algorithm>

namespace net::detail {

void applyCommonOptions(void* handle, char* errorBuffer)
{
    // The URL is set by the caller, once it is known; the rest is shared with every other transfer.
    applyCommonHttpOptions(handle, nullptr, errorBuffer);
}

std::size_t appendToBodySink(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    // With limit 10, 8 bytes held and 5 arriving, 2 are appended; testing the size first keeps the
    // unsigned subtraction from wrapping.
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
        // A failed append returns null and leaves the old list valid, so it stays owned.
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
