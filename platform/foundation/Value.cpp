/*
 * Implements the parts of Value and Dictionary that are not inline in the header: number
 * conversions, text output and keyed lookup. Value wraps a variant, and the conversions probe it
 * with the exact-type getters in turn. Dictionary's typed shortcuts find the key first and then
 * pass the question to the Value, so a missing key and a wrong type give the same empty answer.
 * Text output recurses through nested lists and dictionaries into a single string.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

namespace foundation {

namespace {
// Shared by every failed Dictionary::get, which returns a reference and so needs an object that
// outlives the call.
const Value kNullValue;

// Casting a double outside the int64 range is undefined, so the limits are tested first. The kMax
// literal rounds to 2^63, one above the largest integer, which is why >= is needed. Thus 2.9 gives
// 2, -2.9 gives -2, 1e300 gives the maximum and NaN gives 0.
std::int64_t saturatingTruncate(double d)
{
    if (std::isnan(d)) return 0;
    constexpr double kMax = 9223372036854775807.0;
    if (d >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (d <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}
} // namespace

const Dictionary* Value::getDictionary() const
{
    // A dictionary sits in a Box inside the variant, so the pointer returned is to the boxed
    // object. It belongs to this Value and ends with it.
    const auto* box = std::get_if<detail::Box<Dictionary>>(&m_v);
    return box ? &box->get() : nullptr;
}

Dictionary* Value::getDictionary()
{
    auto* box = std::get_if<detail::Box<Dictionary>>(&m_v);
    return box ? &box->get() : nullptr;
}

std::optional<bool> Value::toBool() const
{
    if (const bool* b = getBool()) return *b;
    if (const std::int64_t* i = getInteger()) return *i != 0;
    // Compared as a double, not truncated: 0.5 is true here although toInteger() gives 0 for it.
    if (const double* d = getDouble()) return *d != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> Value::toInteger() const
{
    if (const bool* b = getBool()) return *b ? 1 : 0;
    if (const std::int64_t* i = getInteger()) return *i;
    if (const double* d = getDouble()) return saturatingTruncate(*d);
    return std::nullopt;
}

std::optional<double> Value::toDouble() const
{
    if (const bool* b = getBool()) return *b ? 1.0 : 0.0;
    // Integers beyond 2^53 in size may be rounded, since a double has 53 bits of precision.
    if (const std::int64_t* i = getInteger()) return static_cast<double>(*i);
    if (const double* d = getDouble()) return *d;
    return std::nullopt;
}

std::string Value::stringOr(std::string_view fallback) const
{
    if (const std::string* s = getString()) return *s;
    return std::string(fallback);
}

bool Value::operator==(const Value& o) const
{
    // The variant compares the held type first and then the content. A NaN double is therefore
    // unequal even to itself.
    return m_v == o.m_v;
}

namespace {
void describe(const Value& v, std::string& out)
{
    char buf[64];
    // type() is the variant's index cast to Type, so the enum and the variant must list their
    // types in the same order. That match is what makes the unchecked dereferences below valid.
    switch (v.type()) {
    case Value::Type::Null:
        out += "null";
        return;
    case Value::Type::Bool:
        out += *v.getBool() ? "true" : "false";
        return;
    case Value::Type::Integer:
        out += std::to_string(*v.getInteger());
        return;
    case Value::Type::Double:
        // 17 significant digits tell any two doubles apart: 0.1 prints as 0.10000000000000001. A
        // whole number such as 1.0 prints as 1, just like an Integer.
        std::snprintf(buf, sizeof buf, "%.17g", *v.getDouble());
        out += buf;
        return;
    case Value::Type::String:
        out.append(1, '"').append(*v.getString()).append(1, '"');
        return;
    case Value::Type::Bytes:
        out.append("<").append(std::to_string(v.getData()->size())).append(" bytes>");
        return;
    case Value::Type::Date:
        std::snprintf(buf, sizeof buf, "date(%.6f)", v.getDate()->secondsSinceReferenceDate);
        out += buf;
        return;
    case Value::Type::List: {
        out += '[';
        bool first = true;
        for (const Value& item : *v.getArray()) {
            if (!first) out += ", ";
            first = false;
            describe(item, out);
        }
        out += ']';
        return;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : *v.getDictionary()) {
            if (!first) out += ", ";
            first = false;
            out.append(1, '"').append(key).append("\": ");
            describe(item, out);
        }
        out += '}';
        return;
    }
    }
}
} // namespace

std::string Value::debugDescription() const
{
    std::string out;
    describe(*this, out);
    return out;
}

void PrintTo(const Value& v, std::ostream* os)
{
    *os << v.debugDescription();
}

void PrintTo(const Dictionary& d, std::ostream* os)
{
    *os << Value(d).debugDescription();
}

const Value* Dictionary::find(std::string_view key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

Value* Dictionary::find(std::string_view key)
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

const Value& Dictionary::get(std::string_view key) const
{
    const Value* v = find(key);
    return v ? *v : kNullValue;
}

Value& Dictionary::operator[](std::string_view key)
{
    auto it = m_map.find(key);
    if (it == m_map.end()) it = m_map.emplace(std::string(key), Value{}).first;
    return it->second;
}

bool Dictionary::erase(std::string_view key)
{
    auto it = m_map.find(key);
    if (it == m_map.end()) return false;
    m_map.erase(it);
    return true;
}

const std::string* Dictionary::getString(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->getString() : nullptr;
}

const Dictionary* Dictionary::getDictionary(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->getDictionary() : nullptr;
}

const Array* Dictionary::getArray(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->getArray() : nullptr;
}

std::optional<bool> Dictionary::getBool(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->toBool() : std::nullopt;
}

std::optional<std::int64_t> Dictionary::getInteger(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->toInteger() : std::nullopt;
}

std::optional<double> Dictionary::getDouble(std::string_view key) const
{
    const Value* v = find(key);
    return v ? v->toDouble() : std::nullopt;
}

} // namespace foundation
