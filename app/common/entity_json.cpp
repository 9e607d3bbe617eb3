/*
 * Reads typed fields from a cloud map by key and settles what a null or a value of another kind
 * means. The required readers raise an error for both; the optional number and strict readers
 * accept null but raise on a wrong kind; the loose ones give nothing for either. Wrong kinds are
 * reported through wrongKind, while date text that does not parse can raise the FormatError of the
 * ISO parser instead.
 */
#include "common/entity_json.h"

#include "cloud/value_text.h"

#include <QString>

namespace entityjson {

namespace {

// There is no default label, so a compiler can warn when a new kind is left out of the switch.
const char* kindName(const cloud::Value& v) {
    switch (v.type()) {
        case cloud::Value::Type::Null: return "Null";
        case cloud::Value::Type::Bool: return "bool";
        case cloud::Value::Type::Int: return "int";
        case cloud::Value::Type::Double: return "double";
        case cloud::Value::Type::String: return "String";
        case cloud::Value::Type::Timestamp: return "Timestamp";
        case cloud::Value::Type::List: return "List<dynamic>";
        case cloud::Value::Type::Map: return "Map<String, dynamic>";
    }
    return "?";
}

}  // namespace

void wrongKind(const cloud::Value& v, std::string_view key, std::string_view wanted) {
    throw EntityReadError(std::string("type '") + kindName(v) + "' is not a subtype of type '" + std::string(wanted) +
                          "' (field \"" + std::string(key) + "\")");
}

std::string text(const cloud::Map& m, std::string_view key) { return optText(m, key).value_or(std::string()); }

std::optional<std::string> optText(const cloud::Map& m, std::string_view key) { return cloud::asText(m.get(key)); }

std::optional<std::string> looseText(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isString()) return std::nullopt;
    return v.asString();
}

std::optional<std::string> strictOptText(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isString()) wrongKind(v, key, "String?");
    return v.asString();
}

std::string requiredText(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isString()) wrongKind(v, key, "String");
    return v.asString();
}

double number(const cloud::Map& m, std::string_view key, double fallback) {
    return optNumber(m, key).value_or(fallback);
}

std::optional<double> optNumber(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isNumber()) wrongKind(v, key, "num?");
    return v.toDouble();
}

double requiredNumber(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isNumber()) wrongKind(v, key, "num");
    return v.toDouble();
}

std::optional<double> looseNumber(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

bool flagOf(const cloud::Value& v) {
    if (v.isBool()) return v.asBool();
    // A value that is not a bool is judged by its display text, ignoring case: "TRUE" counts as
    // true, while "yes" and "1" count as false without an error.
    return QString::fromStdString(v.toDisplayString()).toLower() == QLatin1String("true");
}

bool flag(const cloud::Map& m, std::string_view key, bool fallback) {
    const cloud::Value& v = m.get(key);
    return v.isNull() ? fallback : flagOf(v);
}

std::optional<bool> optFlag(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    return flagOf(v);
}

// Unlike flag, this raises on the text "true"; the fallback serves null alone.
bool strictFlag(const cloud::Map& m, std::string_view key, bool fallback) {
    return strictOptFlag(m, key).value_or(fallback);
}

std::optional<bool> strictOptFlag(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isBool()) wrongKind(v, key, "bool?");
    return v.asBool();
}

// Null, the text "true" and other kinds all give false here, without an error.
bool isTrue(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    return v.isBool() && v.asBool();
}

std::optional<bool> looseFlag(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isBool()) return std::nullopt;
    return v.asBool();
}

std::int64_t integer(const cloud::Map& m, std::string_view key, std::int64_t fallback) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isInt()) wrongKind(v, key, "int?");
    return v.asInt();
}

corvane::DateTime timestampOrNow(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    // The clock is read on each call, so reading the same null field twice can give two different
    // times.
    if (v.isNull()) return corvane::DateTime::now();
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    // Other kinds are parsed by their display text, so an unsuitable one fails with FormatError
    // and not with EntityReadError.
    return corvane::parseIsoDateTimeOrThrow(v.toDisplayString());
}

corvane::DateTime requiredDateTime(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    // requiredText turns away null and other kinds with EntityReadError first; only text that is
    // not a valid date reaches FormatError.
    return corvane::parseIsoDateTimeOrThrow(requiredText(m, key));
}

std::optional<corvane::DateTime> looseDateTime(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    if (v.isString()) return corvane::parseIsoDateTime(v.asString());
    // An integer is taken as milliseconds since the epoch: 1500 becomes 1500000 microseconds, a
    // second and a half after it.
    if (v.isInt()) return corvane::DateTime{v.asInt() * 1000, false};
    return std::nullopt;
}

const cloud::Map& requiredMap(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isMap()) wrongKind(v, key, "Map<String, dynamic>");
    // The result refers into m and is not a copy, so m must outlive it; the same holds for the
    // pointer optMap returns.
    return v.asMap();
}

const cloud::Map* optMap(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return nullptr;
    return &requiredMap(m, key);
}

const cloud::Map& mapOrEmpty(const cloud::Map& m, std::string_view key) {
    // Static, so the reference returned for a missing map stays valid after the call.
    static const cloud::Map empty;
    const cloud::Value& v = m.get(key);
    return v.isMap() ? v.asMap() : empty;
}

std::vector<std::string> textList(const cloud::Map& m, std::string_view key, bool dropEmpty) {
    const cloud::Value& v = m.get(key);
    std::vector<std::string> out;
    if (v.isNull()) return out;
    if (!v.isList()) wrongKind(v, key, "List<dynamic>?");
    for (const cloud::Value& e : v.asList()) {
        // Null elements are dropped whatever dropEmpty says, so positions may shift: "a", null,
        // "", "b" gives three texts, or two with dropEmpty.
        if (e.isNull()) continue;
        std::string s = e.toDisplayString();
        if (dropEmpty && s.empty()) continue;
        out.push_back(std::move(s));
    }
    return out;
}

cloud::List textList(const std::vector<std::string>& items) { return cloud::List(items.begin(), items.end()); }

std::string errorText(const std::exception& e) { return e.what(); }

}  // namespace entityjson
