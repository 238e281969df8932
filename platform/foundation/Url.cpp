/*
 * Splits a URL into its parts, joins them again, and converts between file paths and file URLs by
 * percent-coding. parseUrl cuts off scheme, fragment, query and authority in that order and keeps
 * what is left as the path. It stores the parts still encoded, and urlString writes them back
 * unchanged, so whoever fills in the parts does the encoding. pathFromFileUrl decodes only after
 * parsing, which keeps an encoded "?" or "#" from being taken for a delimiter.
 */
#include "platform/foundation/Url.h"

#include <charconv>

namespace foundation {

namespace {
// Compares ASCII ranges directly, so the locale has no influence and bytes from 0x80 up are not
// letters.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<UrlParts> parseUrl(std::string_view url)
{
    // Spaces, control characters and DEL are refused anywhere in the URL; bytes from 0x80 up pass.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return std::nullopt;
    }
    UrlParts parts;
    std::string_view rest = url;

    // scheme ":" — a scheme starts with a letter and holds letters, digits, "+", "-", ".".
    const std::size_t colon = rest.find(':');
    const std::size_t firstDelim = rest.find_first_of("/?#");
    // A ":" behind the first "/", "?" or "#" belongs to a later part, so "a/b:c" has no scheme.
    // "localhost:80" does have one: scheme "localhost", path "80".
    if (colon != std::string_view::npos && (firstDelim == std::string_view::npos || colon < firstDelim)) {
        std::string_view scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme.front())) return std::nullopt;
        for (char c : scheme)
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        parts.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }

    // The fragment goes before the query because it may itself hold a "?": "a#b?c" has the
    // fragment "b?c" and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        parts.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Query and fragment are already gone, so only a "/" can end the authority; without one it
        // takes all the rest and the path is empty.
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

        // The last "@" ends the user information, so "a@b@host" has the user "a@b". Within it the
        // first ":" splits, and a password may hold more of them.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            if (const std::size_t c = userinfo.find(':'); c != std::string_view::npos) {
                parts.user = std::string(userinfo.substr(0, c));
                parts.password = std::string(userinfo.substr(c + 1));
            } else {
                parts.user = std::string(userinfo);
            }
        }
        std::string_view hostPort = authority;
        std::string_view portText;
        bool hasPort = false;
        // Brackets are handled first because the colons of an IPv6 address would otherwise be
        // taken for the start of a port.
        if (!hostPort.empty() && hostPort.front() == '[') {
            const std::size_t close = hostPort.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // An IP literal: hex digits, ":", "." and the characters of future address forms only.
            const std::string_view literal = hostPort.substr(1, close - 1);
            if (literal.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "-._~!$&'()*+,;=:%") != std::string_view::npos)
                return std::nullopt;
            // Stored without its brackets; urlString puts them back around a host that contains
            // ":".
            parts.host = std::string(literal);
            std::string_view after = hostPort.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                portText = after.substr(1);
                hasPort = true;
            }
        } else {
            const std::size_t c = hostPort.rfind(':');
            if (c != std::string_view::npos) {
                portText = hostPort.substr(c + 1);
                hostPort = hostPort.substr(0, c);
                hasPort = true;
            }
            // A ":" left in a name would be taken for an IP literal when the URL is joined again.
            if (hostPort.find_first_of("[]:") != std::string_view::npos) return std::nullopt;
            parts.host = std::string(hostPort);
        }
        // "host:" with an empty port means the default port.
        if (hasPort && !portText.empty()) {
            // Needed besides from_chars, which would accept a leading minus sign.
            for (char c : portText)
                if (!isDigit(c)) return std::nullopt;
            int port = 0;
            auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // A number too large for int is reported through ec, so the port that is kept lies
            // within 0 to 65535.
            if (ec != std::errc() || ptr != portText.data() + portText.size() || port > 65535)
                return std::nullopt;
            parts.port = port;
        }
    }
    parts.path = std::string(rest);
    return parts;
}

std::string urlString(const UrlParts& parts)
{
    std::string out;
    if (parts.scheme) out.append(*parts.scheme).append(":");
    // Any one of the three calls for the "//"; a password alone does not, and it is written only
    // behind a user.
    if (parts.host || parts.user || parts.port) {
        out += "//";
        if (parts.user) {
            out += *parts.user;
            if (parts.password) out.append(":").append(*parts.password);
            out += "@";
        }
        if (parts.host) {
            if (parts.host->find(':') != std::string::npos)
                out.append("[").append(*parts.host).append("]");
            else
                out += *parts.host;
        }
        if (parts.port) out.append(":").append(std::to_string(*parts.port));
    }
    out += parts.path;
    if (parts.query) out.append("?").append(*parts.query);
    if (parts.fragment) out.append("#").append(*parts.fragment);
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both hex digits must exist: "%4" is refused, while in "a%41" the escape starts at 1
            // and its last digit is at 3, within the size of 4.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, "A". The result can be any byte, zero included, and
            // need not be valid UTF-8.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string percentEncode(std::string_view text, std::string_view keepAlso)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Works on bytes, so U+00E9 in UTF-8 becomes "%C3%A9". A "%" becomes "%25" unless keepAlso
        // holds it, so encoding twice changes the text again.
        const bool unreserved = isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || keepAlso.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            // Where char is signed, a byte from 0x80 up is negative, and its shifted value would
            // index outside kHex.
            const auto u = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    return out;
}

std::string fileUrlFromPath(std::string_view path)
{
    std::string out = "file://";
    out.append(percentEncode(path, "/"));
    return out;
}

std::optional<std::string> pathFromFileUrl(std::string_view url)
{
    auto parts = parseUrl(url);
    if (!parts || !parts->scheme || *parts->scheme != "file") return std::nullopt;
    // Another host name means a file on another machine, for which there is no local path.
    if (parts->host && !parts->host->empty() && *parts->host != "localhost") return std::nullopt;
    // A malformed escape makes the whole result nullopt; a query or fragment is ignored.
    return percentDecode(parts->path);
}

} // namespace foundation
