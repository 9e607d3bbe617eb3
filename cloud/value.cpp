/*
 * Implements the dynamic value the document database stores in its fields: scalars, microsecond
 * timestamps, lists and maps that nest freely. A Value owns its list or map on the heap, so
 * copying one copies the whole tree, and the recursive functions here (display, ordering, JSON)
 * walk that tree. Typed access is strict and throws TypeError on a mismatch, while lookups of
 * absent keys fall back to one shared null. Equality and ordering are separate relations: equality
 * needs the same type, whereas ordering places any two values, comparing integers and doubles by
 * number. JSON input is converted under a nesting limit, which bounds the recursion.
 */
#include "cloud/value.h"

#include "cloud/value_json.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace cloud {

// ---- Timestamp ------------------------------------------------------------------------------

Timestamp Timestamp::now() {
    using namespace std::chrono;
    return {duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

// Precision is milliseconds here and in toDateTime; a round trip through QDateTime drops the last
// three digits of micros.
Timestamp Timestamp::fromDateTime(const QDateTime& dt) { return fromMillis(dt.toMSecsSinceEpoch()); }

// Rounds down rather than toward zero, so that nanoseconds() is not negative for times before
// 1970. For micros = -1, plain division would give 0; this gives -((1 + 999999) / 1000000) = -1.
std::int64_t Timestamp::seconds() const { return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000); }

// What is left after the rounded-down seconds, so it depends on seconds() rounding that way. For
// micros = -1: (-1 + 1000000) * 1000 = 999999000.
std::int32_t Timestamp::nanoseconds() const { return static_cast<std::int32_t>((micros - seconds() * 1000000) * 1000); }

QDateTime Timestamp::toDateTime() const { return QDateTime::fromMSecsSinceEpoch(toMillis()); }

// Writes six fraction digits even when they are zero. Seconds and fraction come from the same
// rounded-down split, so micros = -1 gives 1969-12-31T23:59:59.999999Z.
std::string Timestamp::toIsoUtc() const {
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds(), QTimeZone::utc());
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%06d", nanoseconds() / 1000);
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + frac + "Z";
}

std::optional<Timestamp> Timestamp::fromIsoUtc(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss[.ffffff]Z
    if (text.size() < 20 || text.back() != 'Z') return std::nullopt;
    // The first 19 characters are the date and time up to whole seconds; what stands between them
    // and the final Z is the optional fraction.
    const std::string_view head = text.substr(0, 19);
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(head.data(), int(head.size())),
                                               QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid()) return std::nullopt;
    // The parsed text carries no zone and is read as local time. Taking its date and time fields
    // over as UTC keeps the digits as written instead of shifting them by the machine's offset.
    QDateTime utc(dt.date(), dt.time(), QTimeZone::utc());
    std::int64_t micros = utc.toSecsSinceEpoch() * 1000000;
    std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        // A fraction needs its dot and one to nine digits; a lone dot is refused.
        if (rest.front() != '.' || rest.size() < 2 || rest.size() > 10) return std::nullopt;
        std::string digits(rest.substr(1));
        for (char c : digits)
            if (c < '0' || c > '9') return std::nullopt;
        while (digits.size() < 6) digits += '0';
        // Padding on the right makes ".5" become 500000 microseconds. Digits past the sixth are
        // cut off, not rounded. Adding is right before 1970 too, because the fraction counts
        // forward from the whole second.
        micros += std::stoll(digits.substr(0, 6));
    }
    return Timestamp{micros};
}

// ---- Map ------------------------------------------------------------------------------------

Map::Map() = default;
// Goes through set(), so a key listed twice keeps its first position and takes its last value.
Map::Map(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}
Map::Map(const Map&) = default;
Map::Map(Map&&) noexcept = default;
Map& Map::operator=(const Map&) = default;
Map& Map::operator=(Map&&) noexcept = default;
Map::~Map() = default;

// A linear scan, so lookups cost time in proportion to the number of entries. The pointer leads
// into this map's own storage.
const Value* Map::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}
Value* Map::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}
bool Map::contains(std::string_view key) const { return find(key) != nullptr; }
// An absent key and a key holding null look the same here; use find() or contains() to tell them
// apart.
const Value& Map::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value::null();
}
const Value& Map::at(std::string_view key) const {
    const Value* v = find(key);
    if (!v) throw std::out_of_range("no key " + std::string(key));
    return *v;
}
// Replaces in place when the key exists, which keeps keys unique and leaves the entry's position
// alone. New keys go to the end, so iteration follows insertion order.
Map& Map::set(std::string key, Value value) {
    if (Value* v = find(key))
        *v = std::move(value);
    else
        entries_.emplace_back(std::move(key), std::move(value));
    return *this;
}
// Reading an absent key through this adds it with a null value; get() looks without changing the
// map.
Value& Map::operator[](const std::string& key) {
    if (Value* v = find(key)) return *v;
    entries_.emplace_back(key, Value());
    return entries_.back().second;
}
// Stopping at the first match is enough because keys are unique, and leaving at once means the
// invalidated iterator is not used again.
bool Map::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    return false;
}
std::vector<std::string> Map::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}
std::size_t Map::size() const { return entries_.size(); }
bool Map::empty() const { return entries_.empty(); }
Map::iterator Map::begin() { return entries_.begin(); }
Map::iterator Map::end() { return entries_.end(); }
Map::const_iterator Map::begin() const { return entries_.begin(); }
Map::const_iterator Map::end() const { return entries_.end(); }
// Entry order does not matter. With equal sizes and unique keys, finding each of this map's
// entries in the other proves that the other has no extra ones.
bool Map::operator==(const Map& other) const {
    if (size() != other.size()) return false;
    for (const auto& e : entries_) {
        const Value* o = other.find(e.first);
        if (!o || !(*o == e.second)) return false;
    }
    return true;
}

// ---- Value ----------------------------------------------------------------------------------

Value::Value(const QString& s) : v_(s.toStdString()) {}
Value::Value(List l) : v_(std::make_unique<List>(std::move(l))) {}
Value::Value(Map m) : v_(std::make_unique<Map>(std::move(m))) {}
Value::~Value() = default;

// Leaves v_ at its default and lets the assignment do the deep copy, so the copying rules stand in
// one place.
Value::Value(const Value& other) { *this = other; }

// Written by hand because the variant holds lists and maps through unique_ptr, which cannot be
// copied. Those two cases allocate a new container from the other's contents, so changing one copy
// leaves the other as it was. A new Type needs its own case here.
Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    switch (other.type()) {
        case Type::List: v_ = std::make_unique<List>(*std::get<std::unique_ptr<List>>(other.v_)); break;
        case Type::Map: v_ = std::make_unique<Map>(*std::get<std::unique_ptr<Map>>(other.v_)); break;
        case Type::Null: v_ = std::monostate{}; break;
        case Type::Bool: v_ = std::get<bool>(other.v_); break;
        case Type::Int: v_ = std::get<std::int64_t>(other.v_); break;
        case Type::Double: v_ = std::get<double>(other.v_); break;
        case Type::String: v_ = std::get<std::string>(other.v_); break;
        case Type::Timestamp: v_ = std::get<Timestamp>(other.v_); break;
    }
    return *this;
}

// One object that lives as long as the program, so lookups returning a reference have something to
// refer to when nothing is found. Compare its contents rather than its address: a stored null is a
// different object.
const Value& Value::null() {
    static const Value n;
    return n;
}

static const char* typeName(Value::Type t) {
    switch (t) {
        case Value::Type::Null: return "null";
        case Value::Type::Bool: return "bool";
        case Value::Type::Int: return "int";
        case Value::Type::Double: return "double";
        case Value::Type::String: return "String";
        case Value::Type::Timestamp: return "Timestamp";
        case Value::Type::List: return "List";
        case Value::Type::Map: return "Map";
    }
    return "?";
}

[[noreturn]] static void wrongType(Value::Type have, const char* want) {
    throw TypeError(std::string("type '") + typeName(have) + "' is not a subtype of type '" + want + "'");
}

bool Value::asBool() const {
    if (!isBool()) wrongType(type(), "bool");
    return std::get<bool>(v_);
}
// No conversion from Double, even for a whole number such as 3.0.
std::int64_t Value::asInt() const {
    if (!isInt()) wrongType(type(), "int");
    return std::get<std::int64_t>(v_);
}
double Value::asDouble() const {
    if (!isDouble()) wrongType(type(), "double");
    return std::get<double>(v_);
}
// Accepts both number types, unlike asDouble(). Integers beyond 2^53 may be rounded to the nearest
// double.
double Value::toDouble() const {
    if (isInt()) return static_cast<double>(std::get<std::int64_t>(v_));
    if (isDouble()) return std::get<double>(v_);
    wrongType(type(), "num");
}
const std::string& Value::asString() const {
    if (!isString()) wrongType(type(), "String");
    return std::get<std::string>(v_);
}
Timestamp Value::asTimestamp() const {
    if (!isTimestamp()) wrongType(type(), "Timestamp");
    return std::get<Timestamp>(v_);
}
// The reference points into the list this Value owns, so it must not be used after the Value is
// destroyed or assigned to.
const List& Value::asList() const {
    if (!isList()) wrongType(type(), "List");
    return *std::get<std::unique_ptr<List>>(v_);
}
List& Value::asList() {
    if (!isList()) wrongType(type(), "List");
    return *std::get<std::unique_ptr<List>>(v_);
}
const Map& Value::asMap() const {
    if (!isMap()) wrongType(type(), "Map");
    return *std::get<std::unique_ptr<Map>>(v_);
}
Map& Value::asMap() {
    if (!isMap()) wrongType(type(), "Map");
    return *std::get<std::unique_ptr<Map>>(v_);
}
// Does not throw: null, numbers and other non-strings all give the fallback.
QString Value::qstringOr(const QString& fallback) const {
    return isString() ? QString::fromStdString(asString()) : fallback;
}
// Null for anything that is not a map, so chained lookups such as v["a"]["b"] need no check when
// "a" is absent or a scalar.
const Value& Value::operator[](std::string_view key) const {
    if (!isMap()) return null();
    return asMap().get(key);
}

std::string formatDouble(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Whole numbers below 1e21 are written out in full with one decimal, so 3 becomes "3.0" and
    // stays distinct from the integer 3. The bound also keeps the text well inside the buffer.
    if (d == std::floor(d) && std::fabs(d) < 1e21) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", d);
        return buf;
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.1 stays "0.1".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // A large whole number can come out as bare digits; the suffix keeps it recognisable as a
    // double. Text with a dot or an exponent is left alone.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Text for people, not for parsing: strings are neither quoted nor escaped, even inside
// containers. A map with a = 1 and b = ["x", 2.0] gives {a: 1, b: [x, 2.0]}.
std::string Value::toDisplayString() const {
    switch (type()) {
        case Type::Null: return "null";
        case Type::Bool: return asBool() ? "true" : "false";
        case Type::Int: return std::to_string(asInt());
        case Type::Double: return formatDouble(asDouble());
        case Type::String: return asString();
        case Type::Timestamp: {
            const Timestamp t = asTimestamp();
            return "Timestamp(seconds=" + std::to_string(t.seconds()) +
                   ", nanoseconds=" + std::to_string(t.nanoseconds()) + ")";
        }
        case Type::List: {
            std::string s = "[";
            bool first = true;
            for (const auto& v : asList()) {
                if (!first) s += ", ";
                first = false;
                s += v.toDisplayString();
            }
            return s + "]";
        }
        case Type::Map: {
            std::string s = "{";
            bool first = true;
            for (const auto& [k, v] : asMap()) {
                if (!first) s += ", ";
                first = false;
                s += k + ": " + v.toDisplayString();
            }
            return s + "}";
        }
    }
    return {};
}

// Stricter than compareValues: Int 1 and Double 1.0 differ here but rank as equal there. NaN is
// not equal to itself here, so a list or map holding one differs from its own copy.
bool Value::operator==(const Value& other) const {
    if (type() != other.type()) return false;
    switch (type()) {
        case Type::Null: return true;
        case Type::Bool: return asBool() == other.asBool();
        case Type::Int: return asInt() == other.asInt();
        case Type::Double: return asDouble() == other.asDouble();
        case Type::String: return asString() == other.asString();
        case Type::Timestamp: return asTimestamp() == other.asTimestamp();
        case Type::List: return asList() == other.asList();
        case Type::Map: return asMap() == other.asMap();
    }
    return false;
}

// ---- ordering -------------------------------------------------------------------------------

static int rank(Value::Type t) {
    // The order between types. Int and Double share a rank so that they sort together by number;
    // the other types sort as separate blocks.
    switch (t) {
        case Value::Type::Null: return 0;
        case Value::Type::Bool: return 1;
        case Value::Type::Int:
        case Value::Type::Double: return 2;
        case Value::Type::Timestamp: return 3;
        case Value::Type::String: return 4;
        case Value::Type::List: return 5;
        case Value::Type::Map: return 6;
    }
    return 7;
}

static std::strong_ordering compareNumbers(const Value& a, const Value& b) {
    // Two integers are compared exactly. As doubles, 9007199254740992 and 9007199254740993 would
    // come out equal.
    if (a.isInt() && b.isInt()) return a.asInt() <=> b.asInt();
    const double x = a.toDouble(), y = b.toDouble();
    // NaN sorts before every other number.
    if (std::isnan(x) || std::isnan(y)) {
        // Must be settled before the comparisons below: both are false for NaN, which would then
        // count as equal to every number.
        if (std::isnan(x) && std::isnan(y)) return std::strong_ordering::equal;
        return std::isnan(x) ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (x < y) return std::strong_ordering::less;
    if (x > y) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Type rank decides first, so the switch can rely on both sides having the same type, or both
// being numbers.
std::strong_ordering compareValues(const Value& a, const Value& b) {
    const int ra = rank(a.type()), rb = rank(b.type());
    if (ra != rb) return ra <=> rb;
    switch (a.type()) {
        case Value::Type::Null: return std::strong_ordering::equal;
        case Value::Type::Bool: return a.asBool() <=> b.asBool();
        case Value::Type::Int:
        case Value::Type::Double: return compareNumbers(a, b);
        case Value::Type::Timestamp: return a.asTimestamp() <=> b.asTimestamp();
        // Compares bytes, with no locale or case folding. The comparison with 0 turns compare()'s
        // int into an ordering.
        case Value::Type::String: return a.asString().compare(b.asString()) <=> 0;
        case Value::Type::List: {
            const auto& la = a.asList();
            const auto& lb = b.asList();
            // The first differing element decides; if one list is the start of the other, the
            // shorter sorts first. [1, 2] comes before [1, 2, 0], and [1, 3] after both.
            for (std::size_t i = 0; i < la.size() && i < lb.size(); ++i) {
                auto c = compareValues(la[i], lb[i]);
                if (c != 0) return c;
            }
            return la.size() <=> lb.size();
        }
        case Value::Type::Map: {
            // Maps compare key by key in sorted key order, then by size.
            auto ka = a.asMap().keys(), kb = b.asMap().keys();
            // Sorting makes the result independent of insertion order. Each comparison copies and
            // sorts both key lists, which is worth knowing before using large maps as sort keys.
            std::sort(ka.begin(), ka.end());
            std::sort(kb.begin(), kb.end());
            for (std::size_t i = 0; i < ka.size() && i < kb.size(); ++i) {
                // At each position the key decides before the value, and size counts only when all
                // shared positions match. So {a: 1} is before {a: 1, b: 0}, but {a: 2} is after
                // {a: 1, b: 0}.
                if (auto c = ka[i].compare(kb[i]) <=> 0; c != 0) return c;
                if (auto c = compareValues(a.asMap().get(ka[i]), b.asMap().get(kb[i])); c != 0) return c;
            }
            return ka.size() <=> kb.size();
        }
    }
    return std::strong_ordering::equal;
}

// ---- JSON -----------------------------------------------------------------------------------

Json toJson(const Map& m) {
    Json j = Json::object();
    for (const auto& [k, v] : m) j[k] = toJson(v);
    return j;
}

Json toJson(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return v.asBool();
        case Value::Type::Int: return v.asInt();
        case Value::Type::Double: return v.asDouble();
        case Value::Type::String: return v.asString();
        // JSON has no time type, so a timestamp becomes an object with two numbers. fromJson() has
        // no special case for this shape and reads it back as a plain Map.
        case Value::Type::Timestamp: {
            Json j = Json::object();
            j["_seconds"] = v.asTimestamp().seconds();
            j["_nanoseconds"] = v.asTimestamp().nanoseconds();
            return j;
        }
        case Value::Type::List: {
            Json j = Json::array();
            for (const auto& e : v.asList()) j.push_back(toJson(e));
            return j;
        }
        case Value::Type::Map: return toJson(v.asMap());
    }
    return nullptr;
}

namespace {

// Declared ahead because the two functions call each other.
Map mapFromJsonAt(const Json& j, int depth);

// depth is the number of lists and maps around j, 0 at the root. Containers are refused once it
// reaches kMaxJsonDepth, scalars are not: with a limit of 2, [[1]] would pass and [[[1]]] would
// throw.
Value fromJsonAt(const Json& j, int depth) {
    switch (j.type()) {
        case Json::value_t::null: return Value();
        case Json::value_t::boolean: return Value(j.get<bool>());
        case Json::value_t::number_integer: return Value(static_cast<long long>(j.get<std::int64_t>()));
        case Json::value_t::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            // Values above the signed 64-bit range become doubles and may lose low digits, since a
            // cast would turn them negative. 9223372036854775807 stays an Int; one more becomes a
            // Double.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<long long>(u));
        }
        case Json::value_t::number_float: return Value(j.get<double>());
        case Json::value_t::string: return Value(j.get<std::string>());
        case Json::value_t::array: {
            if (depth >= kMaxJsonDepth) throw TypeError("JSON nested too deeply");
            List l;
            l.reserve(j.size());
            for (const auto& e : j) l.push_back(fromJsonAt(e, depth + 1));
            return Value(std::move(l));
        }
        // Passes depth unchanged, because mapFromJsonAt does the limit check and adds the level
        // for its members itself.
        case Json::value_t::object: return Value(mapFromJsonAt(j, depth));
        default: return Value();
    }
}

Map mapFromJsonAt(const Json& j, int depth) {
    // Matters for mapFromJson(), where the root may be any JSON value; calls from fromJsonAt have
    // already established an object.
    if (!j.is_object()) throw TypeError("JSON value is not an object");
    if (depth >= kMaxJsonDepth) throw TypeError("JSON nested too deeply");
    Map m;
    for (auto it = j.begin(); it != j.end(); ++it) m.set(it.key(), fromJsonAt(it.value(), depth + 1));
    return m;
}

}  // namespace

Value fromJson(const Json& j) { return fromJsonAt(j, 0); }

Map mapFromJson(const Json& j) { return mapFromJsonAt(j, 0); }

// Compact text without line breaks. dump() writes NaN and infinities as null and throws on strings
// that are not valid UTF-8.
std::string toJsonText(const Value& v) { return toJson(v).dump(); }
std::string toJsonText(const Map& m) { return toJson(m).dump(); }

// Rethrows the JSON library's own errors as TypeError, the type the depth check also throws, so
// callers can handle bad syntax and excessive nesting in one place.
Value parseJsonText(std::string_view text) {
    try {
        return fromJson(Json::parse(text));
    } catch (const Json::exception& e) {
        throw TypeError(std::string("malformed JSON: ") + e.what());
    }
}

}  // namespace cloud
