#pragma once
// The reading rules that the entity readers share: missing or null fields fall back to a default, a few
// alternative forms are accepted (flags stored as text, times as cloud timestamps or ISO-8601 text), and a
// value of the wrong kind where a number or (for some fields) a text is expected makes the read fail with
// a cloud::TypeError, which fails the whole list being read.

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace readrules {

// Missing or null: the empty text; otherwise the value's text form (a number becomes its decimal text).
std::string text(const cloud::Map& m, std::string_view key);
// Missing or null: nothing; otherwise the value's text form.
std::optional<std::string> optText(const cloud::Map& m, std::string_view key);
// Must be text when present: missing or null give nothing, another kind fails.
std::optional<std::string> strictOptText(const cloud::Map& m, std::string_view key);
// Must be text: missing, null or another kind fails.
std::string requiredText(const cloud::Map& m, std::string_view key);

// Missing or null: the fallback; an integer or a real: its value; another kind fails.
double number(const cloud::Map& m, std::string_view key, double fallback);
std::optional<double> optNumber(const cloud::Map& m, std::string_view key);
// Must be a number: missing or null fails too.
double requiredNumber(const cloud::Map& m, std::string_view key);

// A stored boolean as it is; any other value: its text form, lower-cased, equals "true".
bool flagOf(const cloud::Value& v);
bool flag(const cloud::Map& m, std::string_view key, bool fallback);
std::optional<bool> optFlag(const cloud::Map& m, std::string_view key);
// Must be a boolean when present; missing or null give the fallback.
bool strictFlag(const cloud::Map& m, std::string_view key, bool fallback);

// Must be an integer when present (a real such as 2.0 fails); missing or null give the fallback.
std::int64_t integer(const cloud::Map& m, std::string_view key, std::int64_t fallback);

// A cloud timestamp: that instant, local; any other non-null value: its text form parsed as ISO-8601
// (FormatError when it does not parse); missing or null: now.
corvane::DateTime timestampOrNow(const cloud::Map& m, std::string_view key);

// The map under key: must be a map (another kind fails).
const cloud::Map& requiredMap(const cloud::Map& m, std::string_view key);

// Missing or null: nothing; otherwise it must be a list whose every element is a map, each read by `read`.
template <typename T, typename Reader>
std::optional<std::vector<T>> optList(const cloud::Map& m, std::string_view key, Reader&& read) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    const cloud::List& list = v.asList();
    std::vector<T> out;
    out.reserve(list.size());
    for (const cloud::Value& e : list) out.push_back(read(e.asMap()));
    return out;
}

// The error's text, as the console lines show a failure.
std::string errorText(const std::exception& e);

}  // namespace readrules
