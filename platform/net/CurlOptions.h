#pragma once
// Settings every request of this folder shares (libcurl types stay in this folder's sources).
#include "platform/net/HttpRequest.h"

#include <memory>
#include <string>

namespace net::detail {

// Restricts a handle to http/https (redirects too), turns signals off so timeouts work off the main
// thread, and keeps the error text in errorBuffer (CURL_ERROR_SIZE bytes). handle is a CURL*.
void applyCommonOptions(void* handle, char* errorBuffer);

// Appends received bytes to a string up to a limit and drops the rest (still counted as read, so the
// status of a long answer arrives).
struct BodySink
{
    std::string* body = nullptr;
    std::size_t limit = 0;
};
std::size_t appendToBodySink(char* data, std::size_t size, std::size_t count, void* sink);

// A curl_slist of "Name: value" lines. Entries whose name or value holds a line break (or whose name
// holds ":") are left out, so no value can start a header of its own. An empty value removes a header
// libcurl would add itself. "Expect:" is always added: no 100-continue round trip before a body.
struct HeaderListDeleter
{
    void operator()(void* list) const;
};
using HeaderListPtr = std::unique_ptr<void, HeaderListDeleter>;
HeaderListPtr makeHeaderList(const HeaderList& headers);

} // namespace net::detail
