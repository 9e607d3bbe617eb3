#pragma once
// A point in time with microsecond precision, as the entities keep it: a cloud timestamp or a time
// defaulted to "now" is a local time; a time read from ISO-8601 text that carried a zone designator stays
// in UTC. Its ISO text is "2025-03-01T13:45:00.000" (local, no zone) or "2025-03-01T19:45:00.000Z" (UTC),
// always with milliseconds and with three more digits when the microseconds are not zero.
//
//   corvane::DateTime t = corvane::DateTime::now();
//   std::string text = corvane::toIsoString(t);
//   corvane::DateTime back = corvane::parseIsoDateTimeOrThrow(text);

#include "cloud/value.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// Raised by readers for date text that does not parse.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DateTime {
    std::int64_t micros = 0;  // since the epoch
    bool utc = false;         // shown in UTC (read from text with a zone designator)

    static DateTime now();  // the program's clock, local
    static DateTime fromTimestamp(cloud::Timestamp t) { return {t.micros, false}; }
    static DateTime fromQDateTime(const QDateTime& dt);
    cloud::Timestamp toTimestamp() const { return {micros}; }
    std::int64_t toMillis() const;
    // Local or UTC as the flag says; milliseconds precision.
    QDateTime toQDateTime() const;

    bool operator==(const DateTime&) const = default;
};

std::string toIsoString(const DateTime& t);

// ISO-8601 text: a date alone ("2025-03-01", "20250301"), a date and a time ("T" or a blank between them;
// minutes, seconds and a fraction of a second optional), with or without a zone designator ("Z", "+05:00",
// "-0500", "+05"). Without a zone the fields are local time. Nothing when the text does not parse.
std::optional<DateTime> parseIsoDateTime(std::string_view text);
// The same, raising FormatError("Invalid date format\n<text>") when it does not parse.
DateTime parseIsoDateTimeOrThrow(std::string_view text);

}  // namespace corvane
