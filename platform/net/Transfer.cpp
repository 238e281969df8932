/*
 * Runs one blocking GET by giving libcurl callbacks that share a State on the caller's stack.
 * Header lines collect in a pending response until a blank line shows whether it is the final one;
 * only then does body data count, going to the hook, the file or memory. A callback that wants to
 * stop sets a flag and returns 0, which libcurl reports as a plain write error, so the flags
 * decide the outcome afterwards. A separate helper turns free text into an http or https address.
 */
#include "platform/net/Transfer.h"

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Url.h"
#include "platform/net/Curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace net {

namespace {

// Lets unique_ptr close the file on every return path. The result of fclose is dropped, so write
// errors must be looked for before the reset.
struct FileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f != nullptr) std::fclose(f);
    }
};

// Shared by all callbacks of one transfer. The pointers refer to the caller's arguments and local
// result, which outlive it because the perform call blocks.
struct State
{
    const TransferRequest* request = nullptr;
    const TransferHooks* hooks = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    TransferResult* result = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file;
    TransferResponse pending; // headers of the response being read (one per redirect hop)
    // Set once pending has been copied into result; until then onBody discards what it gets.
    bool finalResponseSeen = false;
    // Also set for a 304, with or without a hook.
    bool stoppedByHook = false;
    bool writeFailed = false;
    bool overMemoryBound = false;
    bool overBodyBound = false;
};

// A redirect status without a Location header leads nowhere, so it counts as a final response and
// its body is kept.
bool isRedirect(const TransferResponse& r)
{
    return (r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308) &&
           r.headers.count("location") != 0;
}

// libcurl calls this once per header line, status lines and the closing blank line included.
// Returning anything but the size given aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<State*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line starts a new response, so headers of an earlier hop cannot leak into the
        // final one.
        st->pending = TransferResponse{};
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            long status = 0;
            const char* begin = line.data() + space + 1;
            // For "HTTP/1.1 404 Not Found" parsing starts after the first space and stops at the
            // next, giving 404. Unparsable text leaves 0, which is later skipped like an interim
            // response.
            std::from_chars(begin, line.data() + line.size(), status);
            st->pending.status = status;
        }
        return n;
    }
    const std::string text = foundation::trimmed(line);
    if (!text.empty()) {
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            std::string name = text.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // A repeated name overwrites the earlier value, so the last one wins.
            st->pending.headers[name] = foundation::trimmed(std::string_view(text).substr(colon + 1));
        }
        return n;
    }
    // The blank line ends one response's headers: skip interim and redirect responses.
    if (st->pending.status < 200 || isRedirect(st->pending)) return n;
    if (auto length = st->pending.header("content-length")) {
        std::int64_t value = -1;
        auto [ptr, ec] = std::from_chars(length->data(), length->data() + length->size(), value);
        // The whole value must be a non-negative number: "12abc" or an overflowing one leaves the
        // length at -1, unknown.
        if (ec == std::errc() && ptr == length->data() + length->size() && value >= 0)
            st->pending.expectedLength = value;
    }
    st->result->response = st->pending;
    st->finalResponseSeen = true;
    // Checked before the hook runs, so a body announced as too long is refused without a byte of
    // it being stored.
    if (st->pending.expectedLength >= 0 &&
        static_cast<std::uint64_t>(st->pending.expectedLength) > st->request->maxBodyBytes) {
        st->overBodyBound = true;
        return 0;
    }
    if (st->pending.status == 304) {
        st->stoppedByHook = true;
        return 0; // aborts the transfer; reported as NotModified
    }
    if (st->hooks->onResponse && !st->hooks->onResponse(st->result->response)) {
        st->stoppedByHook = true;
        return 0;
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<State*>(user);
    const size_t n = size * count;
    if (!st->finalResponseSeen) return n; // the body of a skipped redirect
    // Catches bodies with no stated length. The check comes before storing: with a bound of 100
    // and 90 bytes received, a chunk of 20 is refused whole.
    if (static_cast<std::uint64_t>(st->result->bytesReceived) + n > st->request->maxBodyBytes) {
        st->overBodyBound = true;
        return 0;
    }
    // The hook takes precedence over the file, and the file over memory; maxMemoryBytes applies to
    // the last alone.
    if (st->hooks->onBody) {
        if (!st->hooks->onBody(data, n)) {
            st->writeFailed = true;
            return 0;
        }
    } else if (st->file) {
        if (std::fwrite(data, 1, n, st->file.get()) != n) {
            st->writeFailed = true;
            return 0;
        }
    } else {
        if (st->result->body.size() + n > st->request->maxMemoryBytes) {
            st->overMemoryBound = true;
            return 0;
        }
        st->result->body.append(data, n);
    }
    // Counted only after the chunk was stored or accepted, so progress never reports refused
    // bytes.
    st->result->bytesReceived += static_cast<std::int64_t>(n);
    if (st->hooks->onProgress)
        st->hooks->onProgress(st->result->bytesReceived, st->result->response.expectedLength);
    return n;
}

// A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
int onXferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* st = static_cast<State*>(user);
    return st->cancel != nullptr && st->cancel->load() ? 1 : 0;
}

// Covers space, controls, DEL and all bytes of non-ASCII UTF-8. "%" is left to the caller, since
// it depends on the two characters after it.
bool mustEscape(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7f) return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<std::string> TransferResponse::header(std::string_view lowerCaseName) const
{
    auto it = headers.find(std::string(lowerCaseName));
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// Escapes first and parses afterwards, so the parser sees exactly the text that is returned.
// Running it on its own output changes nothing.
std::optional<std::string> requestUrlFromText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Keeps "%20" as it is, while the "%" in "100%" or "%zz" becomes "%25".
        const bool goodEscape = c == '%' && i + 2 < text.size() &&
                                std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                                std::isxdigit(static_cast<unsigned char>(text[i + 2]));
        if (mustEscape(c) || (c == '%' && !goodEscape)) {
            escaped += '%';
            // High half first: a space, 0x20, gives "%20".
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    auto parts = foundation::parseUrl(escaped);
    if (!parts || !parts->scheme || !parts->host || parts->host->empty()) return std::nullopt;
    std::string scheme = *parts->scheme;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return escaped;
}

TransferResult performTransfer(const TransferRequest& request, const TransferHooks& hooks,
                               const std::atomic<bool>* cancel)
{
    TransferResult result;
    State st;
    st.request = &request;
    st.hooks = &hooks;
    st.cancel = cancel;
    st.result = &result;

    CurlHandle handle;
    if (!handle.valid()) {
        result.error = "cannot create an HTTP request";
        return result;
    }
    if (!request.destinationPath.empty()) {
        // Opened before the request is sent, so an existing file is emptied even if the transfer
        // then fails or ends as NotModified.
        st.file.reset(std::fopen(request.destinationPath.c_str(), "wb"));
        if (!st.file) {
            result.error = "cannot write " + request.destinationPath;
            return result;
        }
    }
    CURL* curl = static_cast<CURL*>(handle.get());
    char errorText[CURL_ERROR_SIZE] = {};
    // Rounded up and kept at 1 or more, because libcurl reads 0 as no idle limit here and as its
    // own default for the connect timeout. 2.5 seconds becomes 3.
    const long idleSeconds = std::max(1L, static_cast<long>(std::ceil(request.timeoutSeconds)));
    const long connectMs = std::max(1L, static_cast<long>(std::ceil(request.connectTimeoutSeconds * 1000.0)));
    applyCommonHttpOptions(curl, request.url.c_str(), errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // A stalled transfer times out; a slow but steady one goes on.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &st);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &st);
    // Without this libcurl never calls onXferInfo, and cancel would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onXferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &st);
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    // A line break in the tag would end this header and start another, so such a tag is left out
    // and the request goes unconditional.
    if (request.ifNoneMatch && !request.ifNoneMatch->empty() &&
        request.ifNoneMatch->find_first_of("\r\n") == std::string::npos)
        headers = curl_slist_append(headers, ("If-None-Match: " + *request.ifNoneMatch).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    // libcurl uses the list without copying it, so it may be freed only after the perform call.
    curl_slist_free_all(headers);
    bool flushed = true;
    // Buffered bytes may reach the disk only now, so a full disk can show up here although every
    // fwrite succeeded.
    if (st.file) flushed = std::fflush(st.file.get()) == 0 && std::ferror(st.file.get()) == 0;
    st.file.reset();

    // The order matters: a deliberate stop also leaves rc as an error, so the flags are read
    // before the general rc branch.
    if (st.stoppedByHook) {
        result.outcome = TransferOutcome::NotModified;
    } else if (rc == CURLE_ABORTED_BY_CALLBACK && cancel != nullptr && cancel->load()) {
        result.outcome = TransferOutcome::Cancelled;
        result.error = kTransferCancelledText;
    } else if (st.writeFailed && hooks.onBody) {
        result.error = "the body was refused";
    } else if (st.writeFailed || (rc == CURLE_OK && !flushed)) {
        result.error = "cannot write " + request.destinationPath;
    } else if (st.overMemoryBound || st.overBodyBound) {
        result.error = kTransferTooLargeText;
        // The file was closed above, before its removal.
        if (!request.destinationPath.empty()) std::remove(request.destinationPath.c_str());
    } else if (rc != CURLE_OK) {
        // The buffer holds libcurl's detailed message; when it is empty the generic text for the
        // code is used.
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
    } else {
        result.outcome = TransferOutcome::Completed;
        // No header block counted as final, so the status comes from libcurl and the headers stay
        // empty.
        if (!st.finalResponseSeen) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            result.response.status = status;
        }
    }
    return result;
}

} // namespace net
