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

} // namespace

bool isEqualToUrl(std::string_view url, std::string_view other)
{
    if (url == other) return true;
    const auto a = foundation::parseUrl(url);
    const auto b = foundation::parseUrl(other);
    if (!a || !b) return false;
    return equalsIgnoringCase(a->scheme, b->scheme) && equalsIgnoringCase(a->host, b->host) &&
           a->path == b->path && a->port == b->port && a->query == b->query;
}

} // namespace NSURLDVAdditions
