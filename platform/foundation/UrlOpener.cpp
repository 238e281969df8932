/*
 * Tells whether some desktop entry claims a URL's scheme, and hands URLs to an external opener
 * program. Both public functions parse the text first and stop when it has no scheme. The check
 * builds a folder list from the environment, walks each folder recursively and reads .desktop
 * files until one lists the handler type. Opening does not consult that search: it starts a child
 * process and turns its exit status into the result.
 */
#include "platform/foundation/UrlOpener.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Url.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace foundation {
namespace {

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// An empty variable counts as unset, so the callers' defaults apply to it as well.
std::optional<std::string> environmentValue(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

// The "applications" folders to search, the user's own first.
std::vector<std::string> applicationFolders()
{
    std::vector<std::string> out;
    // A relative XDG_DATA_HOME fails this test and falls through to HOME, just as an unset one
    // does.
    if (auto home = environmentValue("XDG_DATA_HOME"); home && isAbsolutePath(*home))
        out.push_back(appendingPathComponent(*home, "applications"));
    else if (auto userHome = environmentValue("HOME"))
        out.push_back(appendingPathComponent(*userHome, ".local/share/applications"));
    const std::string dirs = environmentValue("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    std::size_t start = 0;
    // For "/a:/b" (length 5) start is 0, then 3, and 6 ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (isAbsolutePath(dir)) out.push_back(appendingPathComponent(dir, "applications"));
        start = end + 1;
    }
    return out;
}

// True when the desktop entry's text lists the MIME type (lower case) in a MimeType line.
bool entryClaims(const std::string& text, const std::string& mimeType)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        constexpr std::string_view kKey = "MimeType=";
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty()) {
            std::size_t semi = line.find(';');
            std::string_view item = line.substr(0, semi);
            while (!item.empty() && (item.back() == '\r' || item.back() == ' ')) item.remove_suffix(1);
            if (lowerAscii(item) == mimeType) return true;
            // The last item may lack a semicolon. Without this break, npos + 1 would wrap to 0,
            // nothing would be removed and the loop would never end.
            if (semi == std::string_view::npos) break;
            line.remove_prefix(semi + 1);
        }
    }
    return false;
}

} // namespace

bool canOpenUrl(std::string_view url)
{
    const auto parts = parseUrl(url);
    if (!parts || !parts->scheme || parts->scheme->empty()) return false;
    const std::string mimeType = "x-scheme-handler/" + lowerAscii(*parts->scheme);
    namespace fs = std::filesystem;
    for (const std::string& folder : applicationFolders()) {
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        // A folder that does not exist sets ec in the constructor, so its loop is skipped and the
        // search moves on to the next folder.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& path = it->path();
            if (path.extension() != ".desktop") continue;
            // Kept apart from ec, which the loop tests: a failed check of one entry must not end
            // the walk.
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            std::string text;
            if (readFileText(path.string(), text) && entryClaims(text, mimeType)) return true;
        }
    }
    return false;
}

bool openUrl(std::string_view url)
{
    const auto parts = parseUrl(url);
    if (!parts || !parts->scheme || parts->scheme->empty()) {
        logString("Cannot open a text that is not a URL");
        return false;
    }
    const std::string opener = environmentValue("DRUMVALE_URL_OPENER").value_or("xdg-open");
    const std::string target(url);
    // The array points into opener and target, so both strings must outlive the spawn call; the
    // null pointer marks its end.
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks a bare name up in PATH and returns the error number itself, hence
    // strerror(rc) below and not errno.
    const int rc = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        logMessage("Cannot start %s: %s", opener.c_str(), std::strerror(rc));
        return false;
    }
    int status = 0;
    // A signal may interrupt the wait; retrying on EINTR still collects the child and its status.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A child killed by a signal has no exit status and counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace foundation
