#pragma once
// The one set of rules by which entities read and write their documents. Each field keeps its own
// strictness by picking its rule:
//   lenient  text/optText: missing or null give the empty text / nothing, any other kind its text form;
//   strict   strictOptText/requiredText, number/optNumber/requiredNumber, strictFlag/strictOptFlag, integer,
//            requiredMap/optMap: a value of another kind fails the read;
//   loose    looseNumber, looseFlag, isTrue, mapOrEmpty: a value of another kind reads as absent.
// A failed read throws EntityReadError (a cloud::TypeError), which fails the one document and, with it,
// any list being read. Writing: cloud::Value takes a std::optional (nothing writes null), textList and
// mapList write lists.

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EntityReadError : public cloud::TypeError {
public:
    using cloud::TypeError::TypeError;
};

namespace entityjson {

// Fails the read: "type 'int' is not a subtype of type 'String' (field "name")".
[[noreturn]] void wrongKind(const cloud::Value& v, std::string_view key, std::string_view wanted);

// Missing or null: the empty text; otherwise the value's text form (a number becomes its decimal text).
std::string text(const cloud::Map& m, std::string_view key);
// Missing or null: nothing; otherwise the value's text form.
std::optional<std::string> optText(const cloud::Map& m, std::string_view key);
// A stored text: its value; anything else: nothing.
std::optional<std::string> looseText(const cloud::Map& m, std::string_view key);
// Must be text when present: missing or null give nothing, another kind fails.
std::optional<std::string> strictOptText(const cloud::Map& m, std::string_view key);
// Must be text: missing, null or another kind fails.
std::string requiredText(const cloud::Map& m, std::string_view key);

// Missing or null: the fallback; an integer or a real: its value; another kind fails.
double number(const cloud::Map& m, std::string_view key, double fallback);
std::optional<double> optNumber(const cloud::Map& m, std::string_view key);
// Must be a number: missing or null fails too.
double requiredNumber(const cloud::Map& m, std::string_view key);
// A number: its value; anything else: nothing.
std::optional<double> looseNumber(const cloud::Map& m, std::string_view key);

// A stored boolean as it is; any other value: its text form, lower-cased, equals "true".
bool flagOf(const cloud::Value& v);
bool flag(const cloud::Map& m, std::string_view key, bool fallback);
std::optional<bool> optFlag(const cloud::Map& m, std::string_view key);
// Must be a boolean when present; missing or null give the fallback (or nothing).
bool strictFlag(const cloud::Map& m, std::string_view key, bool fallback);
std::optional<bool> strictOptFlag(const cloud::Map& m, std::string_view key);
// Only a stored true is true; anything else (text "true" included) is false.
bool isTrue(const cloud::Map& m, std::string_view key);
// A stored boolean: its value; anything else: nothing.
std::optional<bool> looseFlag(const cloud::Map& m, std::string_view key);

// Must be an integer when present (a real such as 2.0 fails); missing or null give the fallback.
std::int64_t integer(const cloud::Map& m, std::string_view key, std::int64_t fallback);

// A cloud timestamp: that instant, local; any other non-null value: its text form parsed as ISO-8601
// (FormatError when it does not parse); missing or null: now.
corvane::DateTime timestampOrNow(const cloud::Map& m, std::string_view key);
// A cloud timestamp or ISO-8601 text; missing, null or another kind fails (FormatError when unparsable).
corvane::DateTime requiredDateTime(const cloud::Map& m, std::string_view key);

// A cloud timestamp (local), ISO-8601 text or an integer of milliseconds since the epoch (local): that time;
// anything else (unparsable text, a fractional number) gives nothing.
std::optional<corvane::DateTime> looseDateTime(const cloud::Map& m, std::string_view key);

// The map under key: must be a map (another kind fails).
const cloud::Map& requiredMap(const cloud::Map& m, std::string_view key);
// Missing or null: nothing; otherwise it must be a map.
const cloud::Map* optMap(const cloud::Map& m, std::string_view key);
// The map under key, or an empty map when it is anything else.
const cloud::Map& mapOrEmpty(const cloud::Map& m, std::string_view key);

// Missing or null: an empty list; otherwise it must be a list; null elements are skipped, the others give
// their text form (empty texts dropped when dropEmpty).
std::vector<std::string> textList(const cloud::Map& m, std::string_view key, bool dropEmpty = false);

// Missing or null: nothing; otherwise it must be a list whose every element is a map, each read by `read`.
template <typename T, typename Reader>
std::optional<std::vector<T>> optList(const cloud::Map& m, std::string_view key, Reader&& read) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isList()) wrongKind(v, key, "List<dynamic>?");
    std::vector<T> out;
    out.reserve(v.asList().size());
    for (const cloud::Value& e : v.asList()) {
        if (!e.isMap()) wrongKind(e, key, "Map<String, dynamic>");
        out.push_back(read(e.asMap()));
    }
    return out;
}

// Writing.
cloud::List textList(const std::vector<std::string>& items);
// Each item's toJson().
template <typename T>
cloud::List mapList(const std::vector<T>& items) {
    cloud::List out;
    out.reserve(items.size());
    for (const auto& i : items) out.emplace_back(i.toJson());
    return out;
}
template <typename T>
cloud::Value mapList(const std::optional<std::vector<T>>& items) {
    return items ? cloud::Value(mapList(*items)) : cloud::Value();
}

// The error's text, as the console lines show a failure.
std::string errorText(const std::exception& e);

}  // namespace entityjson
