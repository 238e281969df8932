#pragma once
// Key-value values as property lists and user defaults hold them: null, bool, integer, double, string,
// data, date, array and dictionary, with value semantics (copies are deep) and equality.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace foundation {

class Value;
class Dictionary;

// Raw bytes.
using Data = std::vector<std::uint8_t>;
// An ordered list of values.
using Array = std::vector<Value>;

// A moment in time as seconds since 2001-01-01 00:00:00 UTC (the reference date of property lists).
struct Date
{
    double secondsSinceReferenceDate = 0.0;
    auto operator<=>(const Date&) const = default;
};

namespace detail {
// Owns one T on the heap and copies it deeply; lets Value hold a Dictionary before it is complete.
template <typename T> class Box
{
public:
    Box();
    Box(T v);
    Box(const Box& o);
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o);
    Box& operator=(Box&&) noexcept = default;
    ~Box();
    T& get() { return *m_ptr; }
    const T& get() const { return *m_ptr; }
    bool operator==(const Box& o) const { return *m_ptr == *o.m_ptr; }

private:
    std::unique_ptr<T> m_ptr;
};
} // namespace detail

// One value of any property-list type, or null (the absence of a value).
class Value
{
public:
    // Bytes holds Data and List holds Array (the type names themselves would shadow those aliases).
    enum class Type { Null, Bool, Integer, Double, String, Bytes, Date, List, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(std::int64_t{i}) {}
    Value(long i) : m_v(std::int64_t{i}) {}
    Value(long long i) : m_v(std::int64_t{i}) {}
    Value(unsigned i) : m_v(std::int64_t{i}) {}
    Value(unsigned long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) // nullptr gives null
    {
        if (s != nullptr) m_v = std::string(s);
    }
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(Data d) : m_v(std::move(d)) {}
    Value(Date d) : m_v(d) {}
    Value(Array a) : m_v(std::move(a)) {}
    Value(Dictionary d);

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    // True for Bool, Integer and Double.
    bool isNumber() const
    {
        return type() == Type::Bool || type() == Type::Integer || type() == Type::Double;
    }

    // Exact-type access: nullptr when the value holds another type.
    const bool* getBool() const { return std::get_if<bool>(&m_v); }
    const std::int64_t* getInteger() const { return std::get_if<std::int64_t>(&m_v); }
    const double* getDouble() const { return std::get_if<double>(&m_v); }
    const std::string* getString() const { return std::get_if<std::string>(&m_v); }
    const Data* getData() const { return std::get_if<Data>(&m_v); }
    const Date* getDate() const { return std::get_if<Date>(&m_v); }
    const Array* getArray() const { return std::get_if<Array>(&m_v); }
    Array* getArray() { return std::get_if<Array>(&m_v); }
    const Dictionary* getDictionary() const;
    Dictionary* getDictionary();

    // Number access across Bool/Integer/Double (a number object answers any of them); nullopt otherwise.
    // Doubles convert to integers by truncation toward zero (saturating); any non-zero number is true.
    std::optional<bool> toBool() const;
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toDouble() const;

    // Typed reads with a fallback for a missing or mistyped value.
    bool boolOr(bool fallback) const { return toBool().value_or(fallback); }
    std::int64_t integerOr(std::int64_t fallback) const { return toInteger().value_or(fallback); }
    double doubleOr(double fallback) const { return toDouble().value_or(fallback); }
    std::string stringOr(std::string_view fallback) const;

    // Deep equality; Integer 1 and Double 1.0 are different values (types must match).
    bool operator==(const Value& o) const;

    // A one-line, JSON-like text of the value for logs and test failures.
    std::string debugDescription() const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array,
                 detail::Box<Dictionary>>
        m_v;
};

// String-keyed map of values; iterates in key order, so files written from it are stable.
class Dictionary
{
public:
    using Map = std::map<std::string, Value, std::less<>>;
    using const_iterator = Map::const_iterator;
    using iterator = Map::iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<const std::string, Value>> items) : m_map(items) {}

    // nullptr when the key is absent.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // A null Value for a missing key.
    const Value& get(std::string_view key) const;
    // Inserts or replaces.
    void set(std::string key, Value v) { m_map.insert_or_assign(std::move(key), std::move(v)); }
    // Inserts a null value when missing.
    Value& operator[](std::string_view key);
    bool erase(std::string_view key);
    void clear() { m_map.clear(); }

    std::size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const Map& map() const { return m_map; }

    // Typed shortcuts: nullptr / nullopt when absent or of another type.
    const std::string* getString(std::string_view key) const;
    const Dictionary* getDictionary(std::string_view key) const;
    const Array* getArray(std::string_view key) const;
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInteger(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;

    bool operator==(const Dictionary& o) const { return m_map == o.m_map; }

private:
    Map m_map;
};

inline Value::Value(Dictionary d) : m_v(detail::Box<Dictionary>(std::move(d))) {}

namespace detail {
template <typename T> Box<T>::Box() : m_ptr(std::make_unique<T>()) {}
template <typename T> Box<T>::Box(T v) : m_ptr(std::make_unique<T>(std::move(v))) {}
template <typename T> Box<T>::Box(const Box& o) : m_ptr(std::make_unique<T>(*o.m_ptr)) {}
template <typename T> Box<T>& Box<T>::operator=(const Box& o)
{
    if (this != &o) m_ptr = std::make_unique<T>(*o.m_ptr);
    return *this;
}
template <typename T> Box<T>::~Box() = default;
} // namespace detail

// Lets test frameworks print values.
void PrintTo(const Value& v, std::ostream* os);
void PrintTo(const Dictionary& d, std::ostream* os);

} // namespace foundation
