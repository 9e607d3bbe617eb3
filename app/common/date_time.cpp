/*
 * Converts between a count of microseconds since the epoch, Qt date-times and ISO-8601 text. Qt
 * works in milliseconds, so the last three digits travel apart: toIsoString prints them after Qt's
 * text, and parseIsoDateTime adds them once Qt has worked out the instant. The utc flag chooses
 * how an instant is shown and does not change the count.
 */
#include "common/date_time.h"

#include "platform/clock.h"

#include <QTimeZone>

#include <cstdio>
#include <regex>

namespace corvane {

// Rounds down where C++ division rounds toward zero, so times before 1970 keep a remainder of 0 to
// 999: -1 microsecond gives millisecond -1 and 999 left over, where plain division would give 0
// and -1.
static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

DateTime DateTime::now() { return fromQDateTime(Clock::now()); }

DateTime DateTime::fromQDateTime(const QDateTime& dt) {
    // A date-time with a fixed offset keeps its instant but is marked as local.
    return {dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC};
}

std::int64_t DateTime::toMillis() const { return floorDiv(micros, 1000); }

QDateTime DateTime::toQDateTime() const {
    return utc ? QDateTime::fromMSecsSinceEpoch(toMillis(), QTimeZone::utc())
               : QDateTime::fromMSecsSinceEpoch(toMillis());
}

std::string toIsoString(const DateTime& t) {
    const QDateTime dt = t.toQDateTime();
    std::string out = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    const std::int64_t extraMicros = t.micros - t.toMillis() * 1000;
    if (extraMicros != 0) {
        char buf[8];
        // Padded to three digits, so 45 extra microseconds after .123 read .123045 and not .12345.
        std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(extraMicros));
        out += buf;
    }
    if (t.utc) out += 'Z';
    return out;
}

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
    static const std::regex pattern(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?(\s?(?:[zZ]|([+-])(\d\d)(?::?(\d\d))?))?)?$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, pattern)) return std::nullopt;
    auto num = [&](int i, int fallback) { return m[i].matched ? std::stoi(m[i].str()) : fallback; };
    const int year = std::stoi(m[1].str());
    const int month = num(2, 1), day = num(3, 1);
    const int hour = num(4, 0), minute = num(5, 0), second = num(6, 0);
    std::int64_t fracMicros = 0;
    if (m[7].matched) {
        // Cut at six digits, not rounded, then padded: .5 gives 500000 and .1234567 gives 123456.
        std::string digits = m[7].str().substr(0, 6);
        while (digits.size() < 6) digits += '0';
        fracMicros = std::stoll(digits);
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const QTime time(hour, minute, second, static_cast<int>(fracMicros / 1000));
    const std::int64_t subMillis = fracMicros % 1000;
    if (m[8].matched) {
        // A zone designator: the fields are at that offset from UTC, and the time stays in UTC.
        std::int64_t offsetMinutes = 0;
        if (m[9].matched) {
            offsetMinutes = std::stoi(m[10].str()) * 60 + (m[11].matched ? std::stoi(m[11].str()) : 0);
            if (m[9].str() == "-") offsetMinutes = -offsetMinutes;
        }
        const QDateTime asUtc(date, time, QTimeZone::utc());
        // The offset is subtracted: 10:00+05:00 is 05:00 UTC, and 10:00-05:00 is 15:00 UTC.
        const std::int64_t ms = asUtc.toMSecsSinceEpoch() - offsetMinutes * 60 * 1000;
        return DateTime{ms * 1000 + subMillis, true};
    }
    const QDateTime local(date, time);
    if (!local.isValid()) return std::nullopt;
    return DateTime{local.toMSecsSinceEpoch() * 1000 + subMillis, false};
}

DateTime parseIsoDateTimeOrThrow(std::string_view text) {
    if (auto t = parseIsoDateTime(text)) return *t;
    throw FormatError("Invalid date format\n" + std::string(text));
}

}  // namespace corvane
