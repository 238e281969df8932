#include "Common/Additional/NSURL+DVAdditions.h"

#include "platform/foundation/Url.h"

#include <algorithm>
#include <optional>
#include <string>

namespace NSURLDVAdditions {
namespace {

bool equalsIgnoringCase(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (!a || !b) return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The path as the platform's URL class reports it: percent escapes decoded (kept as written when an escape
// is broken) and a trailing "/" dropped, except from the root path "/".
std::string comparablePath(const std::string& raw)
{
    std::string path = foundation::percentDecode(raw).value_or(raw);
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

bool isEqualToUrl(std::string_view url, std::string_view other)
{
    if (url == other) return true;
    const auto a = foundation::parseUrl(url);
    const auto b = foundation::parseUrl(other);
    if (!a || !b) return false;
    return equalsIgnoringCase(a->scheme, b->scheme) && equalsIgnoringCase(a->host, b->host) &&
           comparablePath(a->path) == comparablePath(b->path) && a->port == b->port && a->query == b->query;
}

} // namespace NSURLDVAdditions
