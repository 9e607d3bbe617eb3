/*
 * Helpers for text, amounts, dates and the version label on tickets. The text helpers walk UTF-8
 * by its continuation bytes, so lengths are counted in characters and cuts fall between them. The
 * version comes through a replaceable reader, the only state kept here, which a mutex guards.
 */
#include "features/pos/printing/ticket_common.h"

#include "common/money.h"
#include "platform/app_version.h"
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace printing {
namespace {

// Continuation bytes have the form 10xxxxxx; any other byte is taken as the start of a character.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Byte length of the white space at s[i] (ASCII white space, no-break space, byte-order mark), or 0.
std::size_t spaceAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) return 2;
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB &&
        static_cast<unsigned char>(s[i + 2]) == 0xBF)
        return 3;
    return 0;
}

// Guards g_versionReader, which is empty while the default reader applies.
std::mutex g_versionMutex;
VersionReader g_versionReader;

std::pair<std::string, std::string> defaultVersion() {
    corvane::AppVersion v = corvane::appVersion();
    return {std::move(v.version), std::move(v.build)};
}

std::string two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char b : s) n += isContinuation(b) ? 0 : 1;
    return n;
}

// Stops at the first byte of the character after the n-th, so the last one kept has all its bytes:
// 2 characters of "año" are the 3 bytes of "añ".
std::string leftChars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    std::size_t seen = 0;
    while (i < s.size()) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            if (seen == n) break;
            ++seen;
        }
        ++i;
    }
    return std::string(s.substr(0, i));
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        const std::size_t n = spaceAt(s, b);
        if (!n) break;
        b += n;
    }
    std::size_t e = s.size();
    while (e > b) {
        // Step back over one character and test it.
        std::size_t start = e - 1;
        while (start > b && isContinuation(static_cast<unsigned char>(s[start]))) --start;
        // The white space must reach exactly to e; a space followed by stray continuation bytes is
        // therefore kept.
        const std::size_t n = spaceAt(s, start);
        if (!n || start + n != e) break;
        e = start;
    }
    return std::string(s.substr(b, e - b));
}

bool hasText(const std::optional<std::string>& value) { return value && !trimmed(*value).empty(); }

std::string centerText(std::string_view text) {
    // Signed, because 40 minus a longer unsigned length would wrap to a huge padding. An odd
    // remainder is dropped: 29 characters get 5 spaces on each side, 39 in all.
    const long long n = (40 - static_cast<long long>(charCount(text))) / 2;
    // floor for a negative difference too; only n > 0 matters
    if (n <= 0) return std::string(text);
    std::string out(std::size_t(n), ' ');
    out += text;
    out.append(std::size_t(n), ' ');
    return out;
}

std::string truncate(std::string_view text, std::size_t max) {
    if (charCount(text) <= max) return std::string(text);
    // With max 30, a text of 31 characters becomes 27 plus "...". The test on max keeps the
    // unsigned subtraction from wrapping below 3.
    return leftChars(text, max >= 3 ? max - 3 : 0) + "...";
}

// The result stays within longer only if keep is at most longer - 3, which is up to the caller.
std::string cutName(std::string_view name, std::size_t longer, std::size_t keep) {
    if (charCount(name) <= longer) return std::string(name);
    return leftChars(name, keep) + "...";
}

std::string money(double amount) { return corvane::money::twoDecimals(amount); }

VatSplit vatSplit(double total) {
    // VAT is the remainder, not a second multiplication, so both parts add up to the total: 54
    // gives 50 and 4.
    const double subtotal = total / 1.08;
    return {subtotal, total - subtotal};
}

void setVersionReader(VersionReader reader) {
    std::lock_guard lock(g_versionMutex);
    g_versionReader = std::move(reader);
}

std::string clientVersionLabel() {
    VersionReader reader;
    {
        // The reader is copied under the lock and called after its release, so a slow reader
        // blocks nobody and one that calls setVersionReader does not deadlock.
        std::lock_guard lock(g_versionMutex);
        reader = g_versionReader;
    }
    try {
        auto [version, build] = reader ? reader() : defaultVersion();
        version = trimmed(version);
        build = trimmed(build);
        if (version.empty()) return "versión desconocida";
        return build.empty() ? "v" + version : "v" + version + " (build " + build + ")";
    } catch (...) {
        return "versión desconocida";
    }
}

std::string formatDate(const QDateTime& t) {
    // An invalid date has year, month and day 0 in Qt and prints as "0000-00-00".
    const QDate d = t.date();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return buf;
}

std::string formatHourMinute(const QDateTime& t) {
    const QTime tm = t.time();
    return two(tm.hour()) + ":" + two(tm.minute());
}

std::string formatDateTimeSeconds(const QDateTime& t) {
    return formatDate(t) + " " + formatHourMinute(t) + ":" + two(t.time().second());
}

void reportReplacedCharacters(const char* ticket, int count) {
    if (count <= 0) return;
    corvane::log::console(std::string("⚠️ ") + ticket + ": " + std::to_string(count) +
                          " caracter(es) sin equivalente en Latin-1 impresos como \"?\"");
}

}  // namespace printing
