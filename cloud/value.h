#pragma once
// Typed values of the document database: null, bool, 64-bit integer, real, text, timestamp, list and map.
// Maps keep insertion order. Readers must tell an integer from a real and a timestamp from text, so the
// kinds never convert silently: asInt() on a real throws, toDouble() accepts both numeric kinds.

// <QtGlobal> first: moc (which reads the headers of QObject classes) trips over <compare> unless the
// standard library's configuration header came before it.
#include <QtGlobal>

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QDateTime;
class QString;

namespace cloud {

class Value;
class Map;
using List = std::vector<Value>;

// Thrown by the strict accessors when a value has another kind than asked for.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A point in time with microsecond precision (the store's timestamp kind).
struct Timestamp {
    std::int64_t micros = 0;

    static Timestamp now();
    static Timestamp fromMillis(std::int64_t ms) { return {ms * 1000}; }
    static Timestamp fromSeconds(std::int64_t s, std::int32_t nanos = 0) { return {s * 1000000 + nanos / 1000}; }
    static Timestamp fromDateTime(const QDateTime& dt);
    std::int64_t toMillis() const { return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000); }
    std::int64_t seconds() const;
    std::int32_t nanoseconds() const;
    QDateTime toDateTime() const;  // local time
    // "2025-03-01T19:45:00.000000Z" (UTC, microseconds).
    std::string toIsoUtc() const;
    static std::optional<Timestamp> fromIsoUtc(std::string_view text);

    auto operator<=>(const Timestamp&) const = default;
};

// A map that keeps the order in which keys were first written.
class Map {
public:
    using Entry = std::pair<std::string, Value>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    Map();
    Map(std::initializer_list<Entry> entries);
    Map(const Map&);
    Map(Map&&) noexcept;
    Map& operator=(const Map&);
    Map& operator=(Map&&) noexcept;
    ~Map();

    bool contains(std::string_view key) const;
    const Value* find(std::string_view key) const;  // nullptr when absent
    Value* find(std::string_view key);
    // The value under key, or null when absent.
    const Value& get(std::string_view key) const;
    const Value& at(std::string_view key) const;  // throws std::out_of_range when absent
    // Replaces in place (keeping the key's position) or appends.
    Map& set(std::string key, Value value);
    Value& operator[](const std::string& key);  // inserts null when absent
    bool erase(std::string_view key);
    std::vector<std::string> keys() const;

    std::size_t size() const;
    bool empty() const;
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    // Maps are equal when they hold the same keys with equal values, whatever the order.
    bool operator==(const Map& other) const;

private:
    std::vector<Entry> entries_;
};

class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Timestamp, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const QString& s);
    Value(Timestamp t) : v_(t) {}
    Value(List l);
    Value(Map m);
    // An optional writes its value, or null when empty.
    template <typename T>
    requires std::is_constructible_v<Value, const T&> Value(const std::optional<T>& o)
        : Value(o ? Value(*o) : Value()) {}
    Value(const Value& other);
    Value(Value&& other) noexcept = default;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept = default;
    ~Value();

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Strict accessors: throw TypeError on another kind.
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const;
    const std::string& asString() const;
    Timestamp asTimestamp() const;
    const List& asList() const;
    List& asList();
    const Map& asMap() const;
    Map& asMap();

    // Numeric value of an integer or a real; TypeError otherwise.
    double toDouble() const;

    // Lenient readers for entity fromJson code: the value when of the kind, else the fallback.
    bool boolOr(bool fallback) const { return isBool() ? asBool() : fallback; }
    std::int64_t intOr(std::int64_t fallback) const { return isInt() ? asInt() : fallback; }
    double numberOr(double fallback) const { return isNumber() ? toDouble() : fallback; }
    std::string stringOr(std::string fallback) const { return isString() ? asString() : std::move(fallback); }
    QString qstringOr(const QString& fallback) const;
    std::optional<std::string> optString() const {
        return isString() ? std::optional<std::string>(asString()) : std::nullopt;
    }

    // Map member access; null when this is not a map or the key is absent.
    const Value& operator[](std::string_view key) const;

    // The value's text the way a plain toString() of the original platform renders it:
    // null -> "null", 5.0 -> "5.0", [a, b] -> "[a, b]", {k: v} -> "{k: v}".
    std::string toDisplayString() const;

    bool operator==(const Value& other) const;

    static const Value& null();

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Timestamp, std::unique_ptr<List>,
                 std::unique_ptr<Map>>
        v_;
};

// The total order of the document database across kinds (null < bool < number < timestamp < text <
// list < map); integers and reals compare by numeric value.
std::strong_ordering compareValues(const Value& a, const Value& b);

// Plain JSON text (wire bodies). Integers stay integers, reals stay reals ("20.0"), key order is kept.
// A timestamp is written as {"_seconds": s, "_nanoseconds": n}; reading never yields a timestamp.
// The JSON document type and its conversions are in cloud/value_json.h.
std::string toJsonText(const Value& v);
std::string toJsonText(const Map& m);
// Throws TypeError on malformed text.
Value parseJsonText(std::string_view text);

// Shortest round-trip text of a real, always with a fraction or exponent: 5 -> "5.0", 0.1 -> "0.1".
std::string formatDouble(double d);

}  // namespace cloud
