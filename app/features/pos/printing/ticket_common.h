#pragma once
// What the three ticket layouts share: text helpers (counted in characters, not bytes), the article count,
// the money text, the 8 % VAT split, the version label of the footers and the console warning for
// characters printed as "?".

#include "features/pos/printing/escpos.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace printing {

// Characters (code points) of UTF-8 text.
std::size_t charCount(std::string_view utf8);
// The first n characters.
std::string leftChars(std::string_view utf8, std::size_t n);
// Without leading and trailing white space.
std::string trimmed(std::string_view utf8);
// Present and not blank after trimming.
bool hasText(const std::optional<std::string>& value);

// n = floor((40 - length) / 2) spaces on each side when n > 0; otherwise the text itself.
std::string centerText(std::string_view text);
// More than max characters: the first max - 3 and "...".
std::string truncate(std::string_view text, std::size_t max);
// A name longer than `longer` characters becomes its first `keep` characters and "...".
std::string cutName(std::string_view name, std::size_t longer, std::size_t keep);

// The sum of the lines' quantities.
template <typename Line>
long long totalArticleCount(const std::vector<Line>& lines) {
    long long n = 0;
    for (const auto& l : lines) n += l.quantity;
    return n;
}

// An amount with exactly two decimals ("-" in front when negative); exact halves of a cent round away
// from zero: 0.125 -> "0.13".
std::string money(double amount);

// Prices include 8 % VAT: subtotal = total / 1.08, VAT = total - subtotal.
struct VatSplit {
    double subtotal;
    double vat;
};
VatSplit vatSplit(double total);

// "v<version> (build <build>)", "v<version>" without a build number, "versión desconocida" when the
// version cannot be read.
std::string clientVersionLabel();

// Where the version comes from: (version, build); throwing or an empty version means unknown. The default
// reads the application's version, "1.0.9+9" giving version 1.0.9 and build 9.
using VersionReader = std::function<std::pair<std::string, std::string>()>;
void setVersionReader(VersionReader reader);  // empty restores the default

class ScopedVersionReader {
public:
    explicit ScopedVersionReader(VersionReader reader) { setVersionReader(std::move(reader)); }
    ~ScopedVersionReader() { setVersionReader({}); }
    ScopedVersionReader(const ScopedVersionReader&) = delete;
    ScopedVersionReader& operator=(const ScopedVersionReader&) = delete;
};

// "YYYY-MM-DD", "HH:MM" and "YYYY-MM-DD HH:MM:SS" of a date and time as it is shown (local unless it is
// a UTC time).
std::string formatDate(const QDateTime& t);
std::string formatHourMinute(const QDateTime& t);
std::string formatDateTimeSeconds(const QDateTime& t);

// A console line when some characters of a ticket had to be printed as "?".
void reportReplacedCharacters(const char* ticket, int count);

}  // namespace printing
