/*
 * Turns an endpoint and a parameter dictionary into an HTTP request and runs it on a global
 * background queue. The verb methods go through paramsForEndpointURL, which builds the request
 * with setupRequest on the calling thread, so settings changed later do not affect a request
 * already queued. Query strings and form bodies share queryString, urlEncode and numberText; JSON
 * bodies go through toJson instead. The settings sit behind m_mutex, which is released before the
 * network work starts.
 */
#include "Common/Networking/APINetworking.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UrlOpener.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

constexpr int kSignificantDigits = 9;

const char* typeName(const foundation::Value& v)
{
    switch (v.type()) {
    case foundation::Value::Type::Null:
        return "null";
    case foundation::Value::Type::Bool:
        return "bool";
    case foundation::Value::Type::Integer:
        return "integer";
    case foundation::Value::Type::Double:
        return "double";
    case foundation::Value::Type::String:
        return "string";
    case foundation::Value::Type::Bytes:
        return "data";
    case foundation::Value::Type::Date:
        return "date";
    case foundation::Value::Type::List:
        return "array";
    case foundation::Value::Type::Dictionary:
        return "dictionary";
    }
    return "unknown";
}

// d rounded to 9 significant digits, laid out without exponent: "0.000123", "1234567890000", "-2.5".
std::string significantText(double d)
{
    // These would come out of to_chars as words, which the digit parsing below cannot split. The
    // zero test also catches -0.0, which gives "0" and not "-0".
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "+\u221E" : "-\u221E";
    if (d == 0.0) return "0";
    char buf[64];
    // The precision counts the digits after the point: 8 there and one before make 9. The longest
    // form, such as "-1.23456789e-308", takes 16 characters, so it fits buf.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, kSignificantDigits - 1);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf)); // "-1.23456789e+05"
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view expText = sci.substr(e + 1);
    // from_chars accepts a minus sign but not a plus: with "+05" left as it is, exponent would
    // stay 0.
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // The number of digits before the point. 1.23e-04 gives -3, so three zeros follow "0." for
    // 0.000123; 1.5e+03 gives 4 against two digits, so two zeros are added for 1500; 1.25e+01
    // gives 2 and splits 125 into 12.5.
    const int intDigits = exponent + 1;
    if (intDigits <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
    } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
        out += digits + std::string(static_cast<std::size_t>(intDigits) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(intDigits)) + "." +
               digits.substr(static_cast<std::size_t>(intDigits));
    }
    return out;
}

// Converts recursively, keeping numbers at full precision rather than the 9 digits numberText
// allows. Types without a case (null, bytes, date) become JSON null and are not logged, unlike in
// urlEncode.
nlohmann::json toJson(const foundation::Value& v)
{
    using T = foundation::Value::Type;
    switch (v.type()) {
    case T::Bool:
        return *v.getBool();
    case T::Integer:
        return *v.getInteger();
    case T::Double:
        return *v.getDouble();
    case T::String:
        return *v.getString();
    case T::List: {
        nlohmann::json array = nlohmann::json::array();
        for (const foundation::Value& item : *v.getArray()) array.push_back(toJson(item));
        return array;
    }
    case T::Dictionary: {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, item] : *v.getDictionary()) object[key] = toJson(item);
        return object;
    }
    default:
        return nullptr;
    }
}

} // namespace

void APINetworking::logParameterTypeError(const foundation::Value& value)
{
    foundation::logMessage(
        "request parameters can be only of NSString or NSNumber classes. '%s' is of class %s.",
        value.debugDescription().c_str(), typeName(value));
}

APINetworking::APINetworking() = default;

APINetworking::~APINetworking()
{
    std::unique_ptr<net::MultipartUpload> upload;
    {
        std::lock_guard lock(m_mutex);
        upload = std::move(m_uploadSession);
    }
    upload.reset(); // cancels and waits, without holding the lock its callbacks take
}

void APINetworking::setBaseURLWithString(std::string baseURL)
{
    std::lock_guard lock(m_mutex);
    m_baseURL = std::move(baseURL);
}

std::string APINetworking::baseURL() const
{
    std::lock_guard lock(m_mutex);
    return m_baseURL;
}

// nullopt leaves Content-Type out of the requests setupRequest builds afterwards. The multipart
// methods do not read this setting.
void APINetworking::setContentType(std::optional<std::string> contentType)
{
    std::lock_guard lock(m_mutex);
    m_contentType = std::move(contentType);
}

void APINetworking::setCustomHeaders(std::optional<std::map<std::string, std::string>> headers)
{
    std::lock_guard lock(m_mutex);
    m_customHeaders = std::move(headers);
}

void APINetworking::setDelegate(APINetworkingDelegate* delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

// Joins base and endpoint with a single slash: "base" and "base/" with "//tracks" both give
// "base/tracks". The endpoint is not percent-encoded here, so it must arrive ready for use in an
// address.
std::string APINetworking::getURL(std::optional<std::string_view> endpoint) const
{
    std::string url = baseURL();
    if (!endpoint || endpoint->empty()) return url;
    if (url.empty() || url.back() != '/') url += '/';
    std::string_view path = *endpoint;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    url += path;
    return url;
}

std::string APINetworking::numberText(const foundation::Value& number)
{
    if (const bool* b = number.getBool()) return *b ? "1" : "0";
    if (const std::int64_t* i = number.getInteger()) {
        // Integers of up to nine digits are exact as they are. Larger ones are rounded like a
        // double: 1234567891 becomes "1234567890".
        if (*i > -1'000'000'000 && *i < 1'000'000'000) return std::to_string(*i);
        return significantText(static_cast<double>(*i));
    }
    if (const double* d = number.getDouble()) return significantText(*d);
    return {};
}

std::optional<std::string> APINetworking::urlEncode(const foundation::Value& value)
{
    if (const std::string* s = value.getString()) return foundation::percentEncode(*s);
    if (value.isNumber()) return foundation::percentEncode(numberText(value));
    logParameterTypeError(value);
    return std::nullopt;
}

std::string APINetworking::queryString(const Params& params)
{
    std::string query;
    for (const auto& [key, value] : params) { // Dictionary iterates in ascending byte order of the keys
        const std::optional<std::string> encoded = urlEncode(value);
        // A value that cannot be encoded takes its key with it. Testing query for emptiness,
        // rather than counting pairs, avoids a leading "&" when the first pair was skipped.
        if (!encoded) continue;
        if (!query.empty()) query += '&';
        query += key + "=" + *encoded;
    }
    return query;
}

std::string APINetworking::getURLStringWithEndpoint(std::string_view url, const Params& params)
{
    return std::string(url) + "?" + queryString(params);
}

net::HttpRequest APINetworking::setupRequest(std::string_view method, std::string_view endpoint,
                                             const std::optional<Params>& params, bool postJSON) const
{
    net::HttpRequest request;
    request.method = std::string(method);
    // getURL locks m_mutex through baseURL, so it must stay outside the locked block below: the
    // mutex is not recursive.
    request.url = getURL(endpoint);
    request.timeoutSeconds = kRequestTimeoutSeconds;
    // An empty dictionary counts as no parameters, so a GET gets no bare "?" and a JSON POST no
    // "{}" body.
    const bool hasParams = params && !params->empty();
    if (method == "GET" && hasParams) {
        request.url += '?';
        request.url += queryString(*params);
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_contentType) request.headers.emplace_back("Content-Type", *m_contentType);
        // Custom headers are appended, not merged: one named Content-Type would stand beside the
        // entry above rather than replace it.
        const net::HeaderList custom = headersLocked();
        request.headers.insert(request.headers.end(), custom.begin(), custom.end());
    }
    if (method == "POST" && hasParams) {
        // postJSON picks only the body's format. Content-Type comes from setContentType, so the
        // caller has to keep the two in agreement.
        if (postJSON) {
            request.body = toJson(foundation::Value(*params)).dump();
        } else {
            request.body = queryString(*params);
        }
    }
    return request;
}

// The caller must hold m_mutex, as setupRequest and uploadFileWithEndpoint do; taking it here
// would lock it twice on one thread.
net::HeaderList APINetworking::headersLocked() const
{
    net::HeaderList headers;
    if (m_customHeaders)
        for (const auto& [name, value] : *m_customHeaders) headers.emplace_back(name, value);
    return headers;
}

void APINetworking::paramsForEndpointURL(std::string_view method, std::string_view endpoint,
                                         const std::optional<Params>& params, bool postJSON,
                                         Completion completion)
{
    net::HttpRequest request = setupRequest(method, endpoint, params, postJSON);
    // The job owns its request and completion and does not touch this object, so it may outlive
    // it: a completion can still run after the APINetworking is destroyed and must not rely on it.
    foundation::dispatch::globalQueue().async(
        [request = std::move(request), completion = std::move(completion)]() {
            const net::HttpResult result = net::performRequest(request);
            if (completion) completion(result);
        });
}

void APINetworking::GETWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                    Completion completion)
{
    paramsForEndpointURL("GET", endpoint, params, false, std::move(completion));
}

void APINetworking::POSTWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                     Completion completion)
{
    paramsForEndpointURL("POST", endpoint, params, true, std::move(completion));
}

void APINetworking::POSTNoJSONWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                           Completion completion)
{
    paramsForEndpointURL("POST", endpoint, params, false, std::move(completion));
}

void APINetworking::PUTWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                    Completion completion)
{
    paramsForEndpointURL("PUT", endpoint, params, false, std::move(completion));
}

void APINetworking::DELETEWithEndpoint(std::string_view endpoint, const std::optional<Params>& params,
                                       Completion completion)
{
    paramsForEndpointURL("DELETE", endpoint, params, false, std::move(completion));
}

void APINetworking::openGETWithEndpoint(std::string_view endpoint, const std::optional<Params>& params)
{
    // Only the address is passed on; the headers setupRequest collects do not reach the handler
    // that opens it.
    const std::string url = setupRequest("GET", endpoint, params, false).url;
    foundation::dispatch::globalQueue().async([url] {
        if (foundation::canOpenUrl(url)) foundation::openUrl(url);
    });
}

void APINetworking::downloadURL(std::string url, DownloadCompletion completion)
{
    foundation::dispatch::globalQueue().async([url = std::move(url), completion = std::move(completion)] {
        std::string file;
        const net::HttpResult result = net::downloadToTemporaryFile(url, kRequestTimeoutSeconds, file);
        // Runs before the removal below, so a file worth keeping must be moved or copied inside
        // the completion. If it was moved, remove finds nothing and, with an error code given,
        // does not throw.
        if (completion) completion(file, result);
        if (!file.empty()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    });
}
