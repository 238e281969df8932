/*
 * Converts between property list bytes and Value trees. Reading checks the size, then sends binary
 * input to detail::readBinaryPlist and anything else through a nesting check, libplist's XML
 * parser and fromPlist, which walks the node tree. Writing goes the other way for both formats:
 * toPlist builds a libplist tree, which is then encoded into a buffer. Both walks recurse with a
 * depth counter limited by kMaxDepth. Results are built in local variables and handed over only on
 * success, and the file functions are wrappers around the in-memory ones.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/XmlNesting.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>

namespace foundation {

namespace {
// Callers may pass null when they don't want the text, so errors are reported through here.
void setError(std::string* errorOut, std::string text)
{
    if (errorOut) *errorOut = std::move(text);
}

constexpr int kMaxDepth = detail::kMaxPlistDepth;
// Far beyond any settings or project list; a larger file is refused before it is read into memory.
constexpr std::size_t kMaxPropertyListBytes = std::size_t{64} << 20;

// Checks text before it goes to libplist as a C string: a NUL inside would silently cut it short
// there. what names the role, "string" or "key", in the error text.
bool stringWritable(const std::string& s, const char* what, std::string* errorOut)
{
    if (s.find('\0') != std::string::npos) {
        setError(errorOut, std::string("a property list ") + what + " cannot hold a NUL character");
        return false;
    }
    if (!utf8::isValid(s)) {
        setError(errorOut, std::string("a property list ") + what + " must be valid UTF-8");
        return false;
    }
    return true;
}

// plist_t is itself a pointer type, so the unique_ptr holds void and this frees the whole tree
// below the node.
struct PlistDeleter
{
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Declared ahead because it and the two container functions call each other. out is assigned only
// on success; on failure the partly built container is simply dropped.
bool fromPlist(plist_t node, Value& out, int depth, std::string* errorOut);

// An array node's items, each converted in turn.
bool arrayFromPlist(plist_t node, Value& out, int depth, std::string* errorOut)
{
    Array arr;
    const uint32_t n = plist_array_get_size(node);
    arr.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (item == nullptr) {
            setError(errorOut, "property list array is damaged");
            return false;
        }
        Value v;
        // Items count as one level deeper than their container, and the first one that fails ends
        // the whole conversion.
        if (!fromPlist(item, v, depth + 1, errorOut)) return false;
        arr.push_back(std::move(v));
    }
    out = Value(std::move(arr));
    return true;
}

// A dictionary node's items; a missing or invalid key fails the whole dictionary.
bool dictionaryFromPlist(plist_t node, Value& out, int depth, std::string* errorOut)
{
    Dictionary dict;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    if (it == nullptr) {
        setError(errorOut, "out of memory");
        return false;
    }
    bool ok = true;
    for (;;) {
        // The library allocates the key for each item, so every way out of this loop body has to
        // free it.
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        // A null item marks the end of the dictionary.
        if (item == nullptr) {
            std::free(key);
            break;
        }
        Value v;
        // The order matters: the null test guards the UTF-8 test, and the item is converted only
        // under a good key. When fromPlist is what failed, it has already set the error, so the
        // block below adds a text only for key faults.
        if (key == nullptr || !utf8::isValid(key) || !fromPlist(item, v, depth + 1, errorOut)) {
            if (key == nullptr)
                setError(errorOut, "property list dictionary is damaged");
            else if (!utf8::isValid(key))
                setError(errorOut, "property list key is not valid UTF-8");
            std::free(key);
            ok = false;
            break;
        }
        dict.set(key, std::move(v));
        std::free(key);
    }
    // Freed before ok is looked at, so success and failure both release the iterator.
    std::free(it);
    if (!ok) return false;
    out = Value(std::move(dict));
    return true;
}

bool fromPlist(plist_t node, Value& out, int depth, std::string* errorOut)
{
    // The root has depth 0, so a value at depth kMaxDepth is still accepted and one level more is
    // refused. This bounds the recursion.
    if (depth > kMaxDepth) {
        setError(errorOut, "property list nested too deeply");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = Value(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Stored as 64 two's-complement bits: negative integers come back as such.
        out = Value(static_cast<std::int64_t>(u));
        return true;
    }
    // A UID becomes a plain integer; written back, it is an ordinary integer node and no longer a
    // UID.
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        out = Value(static_cast<std::int64_t>(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = Value(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        std::string text = s ? std::string(s, static_cast<std::size_t>(len)) : std::string();
        if (!utf8::isValid(text)) {
            setError(errorOut, "property list string is not valid UTF-8");
            return false;
        }
        out = Value(std::move(text));
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(node, &len);
        Data bytes;
        if (d && len > 0) bytes.assign(d, d + len);
        out = Value(std::move(bytes));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Seconds and microseconds are joined into one number: 10 and 250000 give 10.25.
        out = Value(Date{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
        return true;
    }
    case PLIST_ARRAY:
        return arrayFromPlist(node, out, depth, errorOut);
    case PLIST_DICT:
        return dictionaryFromPlist(node, out, depth, errorOut);
    default:
        setError(errorOut, "unknown property list node type");
        return false;
    }
}

// Returns a new node that the caller owns, or null on failure. Callers have to test for null
// before attaching the node to a container.
plist_t toPlist(const Value& v, int depth, std::string* errorOut)
{
    if (depth > kMaxDepth) {
        setError(errorOut, "value nested too deeply");
        return nullptr;
    }
    switch (v.type()) {
    case Value::Type::Null:
        setError(errorOut, "a property list cannot hold a null value");
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(*v.getBool() ? 1 : 0);
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(*v.getInteger()));
    case Value::Type::Double:
        return plist_new_real(*v.getDouble());
    case Value::Type::String:
        if (!stringWritable(*v.getString(), "string", errorOut)) return nullptr;
        return plist_new_string(v.getString()->c_str());
    case Value::Type::Bytes: {
        const Data& d = *v.getData();
        return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Date: {
        const double t = v.getDate()->secondsSinceReferenceDate;
        // Rounding down rather than towards zero keeps the microseconds non-negative before 0 too:
        // -0.25 splits into -1 second and 750000 microseconds.
        const double whole = std::floor(t);
        // Tested before the casts below, as converting an out-of-range double to int32_t is
        // undefined. NaN needs isfinite, since it would slip through both comparisons.
        if (!std::isfinite(t) || whole < std::numeric_limits<int32_t>::min() ||
            whole > std::numeric_limits<int32_t>::max()) {
            setError(errorOut, "date out of the property list range");
            return nullptr;
        }
        auto usec = static_cast<int32_t>(std::lround((t - whole) * 1e6));
        auto sec = static_cast<int32_t>(whole);
        // Rounding can reach a full second: 4.9999999 gives 4 and 1000000 microseconds, carried
        // over to 5 and 0.
        if (usec >= 1000000 && sec < std::numeric_limits<int32_t>::max()) {
            ++sec;
            usec -= 1000000;
        }
        return plist_new_date(sec, usec);
    }
    case Value::Type::List: {
        // Held by a PlistPtr so that a failing item frees the array with everything appended so
        // far.
        PlistPtr arr(plist_new_array());
        for (const Value& item : *v.getArray()) {
            plist_t p = toPlist(item, depth + 1, errorOut);
            if (p == nullptr) return nullptr;
            // The array takes ownership of p here, so p must not be freed separately.
            plist_array_append_item(static_cast<plist_t>(arr.get()), p);
        }
        // release hands the finished tree to the caller; without it the PlistPtr would free the
        // tree on return.
        return static_cast<plist_t>(arr.release());
    }
    case Value::Type::Dictionary: {
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, item] : *v.getDictionary()) {
            if (!stringWritable(key, "key", errorOut)) return nullptr;
            plist_t p = toPlist(item, depth + 1, errorOut);
            if (p == nullptr) return nullptr;
            // As with arrays, the dictionary now owns p and frees it with itself.
            plist_dict_set_item(static_cast<plist_t>(dict.get()), key.c_str(), p);
        }
        return static_cast<plist_t>(dict.release());
    }
    }
    return nullptr;
}
} // namespace

bool readPropertyList(const void* bytes, std::size_t size, Value& out, std::string* errorOut,
                      PlistFormat* formatOut)
{
    if (bytes == nullptr || size == 0) {
        setError(errorOut, "empty property list");
        return false;
    }
    // Besides limiting memory, this keeps size small enough for the uint32_t cast in the XML call
    // below.
    if (size > kMaxPropertyListBytes) {
        setError(errorOut, "property list too large");
        return false;
    }
    const auto* raw8 = static_cast<const std::uint8_t*>(bytes);
    if (detail::looksLikeBinaryPlist(raw8, size)) {
        // Parsed into a local value first, so a failure half-way never shows in out.
        Value parsed;
        std::string error;
        if (!detail::readBinaryPlist(raw8, size, parsed, error)) {
            setError(errorOut, error);
            return false;
        }
        out = std::move(parsed);
        if (formatOut) *formatOut = PlistFormat::Binary;
        return true;
    }
    const auto* chars = static_cast<const char*>(bytes);
    // The library's XML reader recurses once per element. A few levels are allowed above the container
    // limit for <plist> and the leaf elements.
    switch (measureXmlNesting(std::string_view(chars, size), detail::kMaxPlistDepth + 4)) {
    case XmlNesting::Within:
        break;
    case XmlNesting::TooDeep:
        setError(errorOut, "property list nested too deeply");
        return false;
    case XmlNesting::Refused:
        setError(errorOut, "not a valid XML property list");
        return false;
    }
    // The XML reader wants text; make sure it ends with a NUL it may look at.
    const std::string text(chars, size);
    // Stays null when parsing fails; the test of root below relies on that instead of the return
    // code.
    plist_t raw = nullptr;
    plist_from_xml(text.c_str(), static_cast<uint32_t>(size), &raw);
    PlistPtr root(raw);
    if (!root) {
        setError(errorOut, "not a valid XML property list");
        return false;
    }
    Value parsed;
    // root still owns the tree while raw is being read, and frees it on either return.
    if (!fromPlist(raw, parsed, 0, errorOut)) return false;
    out = std::move(parsed);
    if (formatOut) *formatOut = PlistFormat::Xml;
    return true;
}

bool readPropertyList(const Data& bytes, Value& out, std::string* errorOut, PlistFormat* formatOut)
{
    return readPropertyList(bytes.data(), bytes.size(), out, errorOut, formatOut);
}

bool readPropertyListFile(const std::string& path, Value& out, std::string* errorOut, PlistFormat* formatOut)
{
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(path, ec);
    // A failed size query is not an error here: the read below then decides and reports. The size
    // is checked again on the bytes actually read, since the file may have changed in between.
    if (!ec && fileSize > kMaxPropertyListBytes) {
        setError(errorOut, path + " is too large for a property list");
        return false;
    }
    Data bytes;
    if (!readFileBytes(path, bytes)) {
        setError(errorOut, "cannot read " + path);
        return false;
    }
    return readPropertyList(bytes, out, errorOut, formatOut);
}

bool writePropertyList(const Value& value, PlistFormat format, Data& out, std::string* errorOut)
{
    // The conversion comes first, so a value that cannot be stored fails before anything is
    // encoded.
    PlistPtr root(toPlist(value, 0, errorOut));
    if (!root) return false;
    char* buf = nullptr;
    uint32_t len = 0;
    if (format == PlistFormat::Xml) {
        plist_to_xml(static_cast<plist_t>(root.get()), &buf, &len);
    } else {
        plist_to_bin(static_cast<plist_t>(root.get()), &buf, &len);
    }
    // The buffer belongs to the library and goes back through the function matching the format
    // that made it. It has to be called on both ways out below.
    auto release = [&] {
        if (buf == nullptr) return;
        if (format == PlistFormat::Xml)
            plist_to_xml_free(buf);
        else
            plist_to_bin_free(buf);
    };
    if (buf == nullptr || len == 0) {
        release();
        setError(errorOut, "cannot encode the property list");
        return false;
    }
    // The bytes are copied out before the buffer is released; until this point out has not been
    // touched.
    out.assign(buf, buf + len);
    release();
    return true;
}

bool writePropertyListFile(const std::string& path, const Value& value, PlistFormat format,
                           std::string* errorOut, unsigned mode)
{
    // Encoded completely in memory first, so a value that cannot be stored never gets as far as
    // the file.
    Data bytes;
    if (!writePropertyList(value, format, bytes, errorOut)) return false;
    return writeFileAtomically(path, bytes.data(), bytes.size(), errorOut, mode);
}

} // namespace foundation
