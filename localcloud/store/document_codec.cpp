/*
 * Turns documents into JSON text and back, using one-key wrappers ("$ts", "$double", "$map") for
 * what plain JSON cannot tell apart. The writer templates append to the caller's string or byte
 * array; Reader walks the text once, and what it rejects ends in corrupt(), which throws
 * data-loss. The two sides mirror each other, so a change to one form needs its counterpart. Texts
 * of 256 bytes or more are decoded through DecodeCache, except by decodeOnce, and appendDocument
 * asks the same cache for a map's original text.
 */
#include "localcloud/store/document_codec.h"

#include "cloud/firestore.h"
#include "localcloud/store/decode_cache.h"
#include "platform/utf8.h"

#include <QByteArray>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace localcloud::store {

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// ---- civil dates (proleptic Gregorian, days since 1970-01-01) ----------------------------------

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day is the last day of its year. 1970-01-01
    // becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0 is y = -1, which gives era -1 and yoe
    // 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based year. Day 0 gives era 4, doe 135080,
// yoe 369, doy 306 and mp 10, hence day 1, month 1 and, after the last line's correction, 1970.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Rounds towards minus infinity where "/" rounds towards zero. One microsecond before 1970 is thus
// day -1 with a rest of 86399999999, which prints as 1969-12-31T23:59:59.999999, not as a negative
// time of day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Writes "yyyy-MM-ddTHH:mm:ss.ffffffZ" into buf (64 bytes), gives its length.
std::size_t formatTimestampTo(char* buf, cloud::Timestamp t) {
    const std::int64_t days = floorDiv(t.micros, 86400LL * 1000000);
    const std::int64_t rest = t.micros - days * 86400LL * 1000000;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const auto secs = rest / 1000000;
    // These years do not fit the four fixed places used below, so snprintf lays them out with
    // whatever width they need.
    if (y < 0 || y > 9999) {  // room for any 64-bit year
        const int n = std::snprintf(buf, 64, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<long long>(y),
                                    m, d, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                                    static_cast<long long>(secs % 60), static_cast<long long>(rest % 1000000));
        return static_cast<std::size_t>(n);
    }
    // Fills n places from the right, padding with zeros: v = 7, n = 2 at 8 puts '7' at 9 and '0'
    // at 8. No terminator is written; callers go by the returned length.
    const auto digits = [&buf](std::size_t at, std::int64_t v, int n) {
        for (int i = n - 1; i >= 0; --i, v /= 10)
            buf[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    };
    digits(0, y, 4);
    buf[4] = '-';
    digits(5, m, 2);
    buf[7] = '-';
    digits(8, d, 2);
    buf[10] = 'T';
    digits(11, secs / 3600, 2);
    buf[13] = ':';
    digits(14, secs / 60 % 60, 2);
    buf[16] = ':';
    digits(17, secs % 60, 2);
    buf[19] = '.';
    digits(20, rest % 1000000, 6);
    buf[26] = 'Z';
    return 27;
}

// ---- writer ----------------------------------------------------------------------------------------
// One writer for both outputs (a std::string, a QByteArray being built into a message): each appends in
// place, and a document is written straight into the text that carries it.

template <class Out>
void put(Out& out, std::string_view s) {
    // The cast follows each output's own size type: unsigned for std::string, signed for
    // QByteArray.
    out.append(s.data(), static_cast<decltype(out.size())>(s.size()));
}

// Takes an unsigned char so that the bytes of multi-byte UTF-8 compare as 0x80 and above and are
// copied as they stand; as signed values they would count as control characters.
bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

template <class Out>
void writeString(Out& out, std::string_view s) {
    out.push_back('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p != end) {
        const char* run = p;
        while (p != end && !needsEscape(static_cast<unsigned char>(*p))) ++p;
        // Text between escapes is appended as one run rather than byte by byte.
        if (p != run) put(out, std::string_view(run, static_cast<std::size_t>(p - run)));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
            case '"': put(out, "\\\""); break;
            case '\\': put(out, "\\\\"); break;
            case '\n': put(out, "\\n"); break;
            case '\r': put(out, "\\r"); break;
            case '\t': put(out, "\\t"); break;
            case '\b': put(out, "\\b"); break;
            case '\f': put(out, "\\f"); break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                put(out, std::string_view(escaped, sizeof escaped));
            }
        }
    }
    out.push_back('"');
}

// cloud::formatDouble's text of a finite real, without its temporary string.
template <class Out>
void writeReal(Out& out, double d) {
    char buf[64];
    // The ".0" keeps the kind: 3.0 is written "3.0", since a bare "3" would be read back as an
    // integer. Below 1e21 there are at most 21 digits, so buf has ample room.
    if (d == std::floor(d) && std::fabs(d) < 1e21) {
        // The integer's exact digits and ".0", as "%.1f" writes them.
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
        put(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
        return;
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    put(out, text);
    // For the same reason, digits with neither point nor exponent get a ".0".
    if (text.find_first_of(".e") == std::string_view::npos) put(out, ".0");
}

template <class Out>
void writeValue(Out& out, const Value& v);

template <class Out>
void writeMapBody(Out& out, const Map& m) {
    out.push_back('{');
    bool first = true;
    for (const auto& [k, e] : m) {
        if (!first) out.push_back(',');
        first = false;
        writeString(out, k);
        out.push_back(':');
        writeValue(out, e);
    }
    out.push_back('}');
}

template <class Out>
void writeMap(Out& out, const Map& m) {
    // The reader takes a nested object whose first key starts with "$" for a wrapper, so a map
    // with such a key is wrapped itself: {"$a":1} becomes {"$map":{"$a":1}}. One such key in
    // whatever position is enough, so the choice does not depend on the order of the keys.
    bool dollarKey = false;
    for (const auto& e : m) dollarKey = dollarKey || (!e.first.empty() && e.first[0] == '$');
    if (dollarKey) {
        put(out, "{\"$map\":");
        writeMapBody(out, m);
        out.push_back('}');
    } else {
        writeMapBody(out, m);
    }
}

template <class Out>
void writeValue(Out& out, const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: put(out, "null"); break;
        case Value::Type::Bool: put(out, v.asBool() ? "true" : "false"); break;
        case Value::Type::Int: {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, v.asInt());
            put(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
            break;
        }
        case Value::Type::Double: {
            const double d = v.asDouble();
            if (std::isfinite(d)) {
                writeReal(out, d);
            } else {
                // JSON has no number for NaN or the infinities.
                put(out, "{\"$double\":\"");
                put(out, std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity"));
                put(out, "\"}");
            }
            break;
        }
        case Value::Type::String: writeString(out, v.asString()); break;
        case Value::Type::Timestamp: {
            put(out, "{\"$ts\":\"");
            char buf[64];
            put(out, std::string_view(buf, formatTimestampTo(buf, v.asTimestamp())));
            put(out, "\"}");
            break;
        }
        case Value::Type::List: {
            out.push_back('[');
            bool first = true;
            for (const auto& e : v.asList()) {
                if (!first) out.push_back(',');
                first = false;
                writeValue(out, e);
            }
            out.push_back(']');
            break;
        }
        case Value::Type::Map: writeMap(out, v.asMap()); break;
    }
}

// ---- reader -------------------------------------------------------------------------------------

[[noreturn]] void corrupt(const char* why) {
    // Being [[noreturn]], it also ends the switch cases in Reader that have no break or return
    // after it.
    throw cloud::Exception("data-loss", std::string("A stored document cannot be read: ") + why);
}

// Holds only pointers into the text, which must outlive it; the maps it returns own their strings.
// p_ moves forward through one document, so each text needs a Reader of its own.
class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    Map document() {
        skipSpace();
        if (p_ == end_ || *p_ != '{') corrupt("not an object");
        Map m = object(0);
        skipSpace();
        // Only white space may follow the closing brace, so a second object after the first is
        // refused.
        if (p_ != end_) corrupt("trailing text");
        return m;
    }

private:
    const char* p_;
    const char* end_;

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Skips white space before c but not after it, so callers that then look at *p_ skip it
    // themselves.
    void expect(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) corrupt("malformed JSON");
        ++p_;
    }
    // The length is checked before the comparison, which keeps memcmp inside the text; p_ moves
    // only on a match.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    std::uint32_t hex4() {
        if (end_ - p_ < 4) corrupt("bad escape");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                corrupt("bad escape");
        }
        return v;
    }

    // The end of the plain run of a text: the next quote or backslash (memchr scans many bytes at a time).
    const char* plainRunEnd(const char* from) const {
        // The backslash is sought only up to the quote found, so a short string in a long text
        // does not cause a scan of the rest. With neither present the result is end_, which
        // string() reports as unterminated.
        const void* quote = std::memchr(from, '"', static_cast<std::size_t>(end_ - from));
        const char* stop = quote ? static_cast<const char*>(quote) : end_;
        const void* slash = std::memchr(from, '\\', static_cast<std::size_t>(stop - from));
        return slash ? static_cast<const char*>(slash) : stop;
    }

    std::string string() {
        expect('"');
        const char* start = p_;
        p_ = plainRunEnd(p_);
        std::string out(start, p_);
        while (true) {
            if (p_ == end_) corrupt("unterminated text");
            if (*p_ == '"') {
                ++p_;
                return out;
            }
            if (*p_ == '\\') {
                ++p_;
                if (p_ == end_) corrupt("bad escape");
                const char e = *p_++;
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        std::uint32_t cp = hex4();
                        if (cp >= 0xD800 && cp < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                            p_ += 2;
                            const std::uint32_t low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) corrupt("bad surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        corvane::appendUtf8(out, cp);
                        break;
                    }
                    default: corrupt("bad escape");
                }
            } else {
                const char* s = p_;
                p_ = plainRunEnd(p_);
                out.append(s, p_);
            }
        }
    }

    // Gathers the characters a number can hold and leaves its syntax to from_chars, which must
    // consume all of them: "12" is an integer, "12.0" a real, and "1-2" fails because parsing
    // stops after the 1. A character that starts no value gives an empty run and fails too.
    Value number() {
        const char* start = p_;
        bool real = false;
        if (p_ != end_ && *p_ == '-') ++p_;
        while (p_ != end_) {
            const char c = *p_;
            if (c >= '0' && c <= '9') {
                ++p_;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                real = true;
                ++p_;
            } else {
                break;
            }
        }
        if (real) {
            double d = 0;
            const auto r = std::from_chars(start, p_, d);
            if (r.ec != std::errc() || r.ptr != p_) corrupt("bad number");
            return Value(d);
        }
        long long i = 0;
        const auto r = std::from_chars(start, p_, i);
        // An integer beyond 64 bits fails here; it is not turned into a real, which could lose
        // digits.
        if (r.ec != std::errc() || r.ptr != p_) corrupt("bad number");
        return Value(i);
    }

    Value value(int depth) {
        // Each list or map adds one level, so the recursion, and with it the stack, stays bounded
        // whatever the text holds.
        if (depth > 64) corrupt("nested too deeply");
        skipSpace();
        if (p_ == end_) corrupt("truncated");
        switch (*p_) {
            case '{': return objectOrWrapper(depth + 1);
            case '[': {
                ++p_;
                List l;
                skipSpace();
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    return Value(std::move(l));
                }
                while (true) {
                    // After a comma a value must follow: in "[1,]" the bracket reaches number()
                    // and is refused.
                    l.push_back(value(depth + 1));
                    skipSpace();
                    if (p_ == end_) corrupt("truncated");
                    if (*p_ == ',') {
                        ++p_;
                        continue;
                    }
                    if (*p_ == ']') {
                        ++p_;
                        return Value(std::move(l));
                    }
                    corrupt("malformed list");
                }
            }
            case '"': return Value(string());
            case 't':
                if (literal("true")) return Value(true);
                corrupt("bad literal");
            case 'f':
                if (literal("false")) return Value(false);
                corrupt("bad literal");
            case 'n':
                if (literal("null")) return Value();
                corrupt("bad literal");
            default: return number();
        }
    }

    // An object: a wrapper (its one key starts with "$") of a kind JSON lacks, or a plain map.
    Value objectOrWrapper(int depth) {
        const char* start = p_;
        ++p_;
        skipSpace();
        // Two bytes decide: a first key starting with "$" means a wrapper. Otherwise p_ goes back
        // to the brace, because object() expects to read it itself; "{}" takes this path too.
        if (end_ - p_ < 2 || p_[0] != '"' || p_[1] != '$') {
            p_ = start;
            return Value(object(depth));
        }
        const std::string key = string();
        expect(':');
        Value result;
        if (key == "$map") {
            skipSpace();
            if (p_ == end_ || *p_ != '{') corrupt("bad map");
            // Read by object(), not value(), so that the "$" keys inside are taken as ordinary
            // keys.
            result = Value(object(depth));
        } else if (key == "$ts") {
            const auto ts = parseTimestamp(string());
            if (!ts) corrupt("bad timestamp");
            result = Value(*ts);
        } else if (key == "$double") {
            const std::string s = string();
            if (s == "NaN")
                result = Value(std::nan(""));
            else if (s == "Infinity")
                result = Value(HUGE_VAL);
            else if (s == "-Infinity")
                result = Value(-HUGE_VAL);
            else
                corrupt("bad real");
        } else {
            corrupt("unknown wrapper");
        }
        // A wrapper holds exactly one member; a second one after "$ts" fails here.
        expect('}');
        return result;
    }

    // Reads an object's members, keys as they stand (the top level and the body of a "$map").
    Map object(int depth) {
        expect('{');
        Map m;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return m;
        }
        while (true) {
            std::string key = string();
            expect(':');
            m.set(std::move(key), value(depth));
            skipSpace();
            if (p_ == end_) corrupt("truncated");
            if (*p_ == ',') {
                ++p_;
                skipSpace();
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return m;
            }
            corrupt("malformed object");
        }
    }
};

// The caller must make sure that pos + n lies within s. On false, out may hold the digits read so
// far.
bool digits(std::string_view s, std::size_t pos, std::size_t n, unsigned& out) {
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

}  // namespace

std::string formatTimestamp(cloud::Timestamp t) {
    char buf[64];
    return std::string(buf, formatTimestampTo(buf, t));
}

// Accepts only the 27-character form; the length is tested first, so the fixed positions below are
// within the text. Signs, spaces and other time zones give nullopt, which the reader reports as a
// bad timestamp.
std::optional<cloud::Timestamp> parseTimestamp(std::string_view s) {
    // yyyy-MM-ddTHH:mm:ss.ffffffZ
    if (s.size() != 27 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.' ||
        s[26] != 'Z')
        return std::nullopt;
    unsigned y, mo, d, h, mi, se, us;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, se) || !digits(s, 20, 6, us))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return std::nullopt;
    const std::int64_t days = daysFromCivil(y, mo, d);
    // Days is 64 bits wide, which carries the whole sum: 1970-01-02T00:00:01.500000Z is
    // 86400000000 + 1000000 + 500000 = 86401500000.
    return cloud::Timestamp{((days * 24 + h) * 60 + mi) * 60 * 1000000LL + se * 1000000LL + us};
}

std::string encodeDocument(const Map& data) {
    std::string out;
    out.reserve(256);
    writeMapBody(out, data);  // the top level is always a plain object
    return out;
}

// The look-up goes by address, so only the very map the cache holds is sent as its original text;
// a copy, such as decodeDocument returns, is encoded anew. The cache keeps its maps alive, so a
// listed address cannot have passed to another map. The callback runs under the cache's lock and
// must not call the cache.
void appendDocument(QByteArray& out, const Map& data) {
    const bool cached = DecodeCache::instance().textOf(
        &data, [&out](std::string_view text) { out.append(text.data(), static_cast<qsizetype>(text.size())); });
    if (!cached) writeMapBody(out, data);
}

namespace {

// Below this size decoding costs about what a look-up does.
constexpr std::size_t kMinCachedText = 256;

// Relaxed order is enough: it is a plain tally that publishes no other data.
std::atomic<std::uint64_t> g_decodes{0};

}  // namespace

// Counts each call, cache hits included. Callers may share the result with the cache and each
// other, which is why it is const.
std::shared_ptr<const Map> decodeShared(std::string_view text) {
    g_decodes.fetch_add(1, std::memory_order_relaxed);
    if (text.size() < kMinCachedText) return std::make_shared<const Map>(Reader(text).document());
    DecodeCache& cache = DecodeCache::instance();
    if (std::shared_ptr<const Map> hit = cache.find(text)) return hit;
    // Decoding runs outside the cache's lock, so two threads may decode the same text at once;
    // insert settles that. A corrupt text throws here and is never cached.
    auto decoded = std::make_shared<const Map>(Reader(text).document());
    cache.insert(text, decoded);
    return decoded;
}

// Returns a map of the caller's own: a long text's is copied from the shared one, so changing it
// leaves the cache alone. Each path counts the call once, the long one inside decodeShared.
Map decodeDocument(std::string_view text) {
    if (text.size() < kMinCachedText) {
        g_decodes.fetch_add(1, std::memory_order_relaxed);
        return Reader(text).document();
    }
    return *decodeShared(text);
}

// Neither asks the cache nor fills it, so the text pushes nothing else out.
Map decodeOnce(std::string_view text) {
    g_decodes.fetch_add(1, std::memory_order_relaxed);
    return Reader(text).document();
}

std::uint64_t decodeCount() { return g_decodes.load(std::memory_order_relaxed); }

// Maps already handed out stay valid, but appendDocument then encodes them anew.
void clearDecodeCache() { DecodeCache::instance().clear(); }

}  // namespace localcloud::store
