/*
 * Reads single fields out of a stored map, with a strict or a lenient rule for each kind of value.
 * A reader looks the key up, settles null first, and then either checks the kind or converts
 * through the display text. Kind mismatches end in wrongKind, whose exception names the field and
 * aborts the entity being read. No state is kept between calls.
 */
#include "features/catalog/domain/entities/read_rules.h"

#include <QString>

namespace readrules {

// Serves only the message of wrongKind. A new value type needs a case here, or it is reported as
// "?".
static const char* kindName(const cloud::Value& v) {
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

// Never returns, so the readers can use the value as the right kind straight after the check. A
// text under "price" read by number gives: type 'String' is not a subtype of type 'num?' (field
// "price"). The "?" in `want` marks the readers that accept null.
[[noreturn]] static void wrongKind(const cloud::Value& v, std::string_view key, const char* want) {
    throw cloud::TypeError(std::string("type '") + kindName(v) + "' is not a subtype of type '" + want +
                           "' (field \"" + std::string(key) + "\")");
}

std::string text(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return {};
    if (v.isString()) return v.asString();
    return v.toDisplayString();
}

// Unlike text, this keeps a stored empty text apart from a missing field: the first is present,
// the second is not.
std::optional<std::string> optText(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (v.isString()) return v.asString();
    return v.toDisplayString();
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
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isNumber()) wrongKind(v, key, "num?");
    return v.toDouble();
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

// Text is compared whole after lower-casing: "TRUE" gives true, while "yes" and the number 1 give
// false. The callers below settle null before they come here.
bool flagOf(const cloud::Value& v) {
    if (v.isBool()) return v.asBool();
    return QString::fromStdString(v.toDisplayString()).toLower() == QLatin1String("true");
}

// The fallback covers null only; a stored "no" gives false even when the fallback is true.
bool flag(const cloud::Map& m, std::string_view key, bool fallback) {
    const cloud::Value& v = m.get(key);
    return v.isNull() ? fallback : flagOf(v);
}

std::optional<bool> optFlag(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    return flagOf(v);
}

bool strictFlag(const cloud::Map& m, std::string_view key, bool fallback) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isBool()) wrongKind(v, key, "bool?");
    return v.asBool();
}

std::int64_t integer(const cloud::Map& m, std::string_view key, std::int64_t fallback) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isInt()) wrongKind(v, key, "int?");
    return v.asInt();
}

// With the field missing, two reads of the same map give different times, so the resulting
// entities can compare unequal.
corvane::DateTime timestampOrNow(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return corvane::DateTime::now();
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    return corvane::parseIsoDateTimeOrThrow(v.isString() ? v.asString() : v.toDisplayString());
}

// Hands out a reference, not a copy, so the caller must keep the outer map alive and unchanged
// while using it.
const cloud::Map& requiredMap(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (!v.isMap()) wrongKind(v, key, "Map<String, dynamic>");
    return v.asMap();
}

std::string errorText(const std::exception& e) { return e.what(); }

}  // namespace readrules
