#pragma once
// Splitting URLs into their parts (RFC 3986 generic syntax) and percent-coding. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The parts of a URL, each absent when the URL has none. The path is never absent (it may be empty)
// and stays percent-encoded, as are query and fragment; the scheme is as written.
struct UrlParts
{
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host; // without the [] of an IPv6 literal
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;    // without "?"
    std::optional<std::string> fragment; // without "#"

    bool operator==(const UrlParts&) const = default;
};

// nullopt for text that is not a URL: a bad scheme, a bad or out-of-range port (0..65535), spaces or
// control characters.
std::optional<UrlParts> parseUrl(std::string_view url);
// Joins parts back into text.
std::string urlString(const UrlParts& parts);
// "%41b+c" -> "Ab+c"; nullopt for a broken escape ("%4", "%zz"). plusAsSpace turns "+" into " ".
std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace = false);
// Escapes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) and outside keepAlso.
std::string percentEncode(std::string_view text, std::string_view keepAlso = {});
// "file://" URL for an absolute path, and back (nullopt when not a file URL).
std::string fileUrlFromPath(std::string_view path);
std::optional<std::string> pathFromFileUrl(std::string_view url);

} // namespace foundation
