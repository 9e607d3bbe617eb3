/*
 * Turns queries, writes, document lists and errors into the JSON text exchanged with a served
 * cloud, and back. Whole messages go through the store's document encoding, so outgoing data is
 * first built as a Map and incoming text is decoded to one before its fields are checked. Lists of
 * documents have a quicker path that scans the exact layout expected and falls back to the general
 * decoder for another layout. Malformed input surfaces as a cloud::Exception with the code
 * invalid-argument, except in the text check and the error reader, which return an optional. The
 * functions share no state, so their order matters only where a caller checks raw text before
 * decoding it.
 */
#include "localcloud/net/wire.h"

#include "localcloud/store/document_codec.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace localcloud::wire {

using cloud::List;
using cloud::Map;
using cloud::Value;

QByteArray encode(const Map& message) { return QByteArray::fromStdString(store::encodeDocument(message)); }

// Gives the same bytes that versionOf hashes for the same fields, because both call the store's
// encoder.
std::string encodeFields(const Map& fields) { return store::encodeDocument(fields); }

// Appends one quoted JSON string to a message that is being built by hand. Text that needs no
// escaping is copied directly, and an empty text counts as such and gives two quotes.
void appendText(QByteArray& out, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up also leave the quick path, since only the JSON library checks here
        // that they form valid UTF-8.
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        out += '"';
        return;
    }
    // Escapes, and text that is not UTF-8 (its bad bytes become U+FFFD).
    out += QByteArray::fromStdString(
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Map decode(const QByteArray& text) {
    try {
        return store::decodeOnce(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const cloud::Exception&) {
        // The decoder's own code and message are replaced, so callers see one kind of failure for
        // any text the store refuses.
        throw cloud::Exception("invalid-argument", "Mensaje inválido.");
    }
}

namespace {

// Whether any byte of the word is c.
bool hasByte(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    // The XOR turns each byte equal to c into zero. Subtracting one from a zero byte sets its high
    // bit while ~x has that bit set too, so the result is nonzero exactly when some byte matched.
    // With c = '"' (0x22), a byte 0x22 becomes 0x00, then 0xFF after the subtraction, and 0x80
    // survives the mask.
    const std::uint64_t x = word ^ (kOnes * c);
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

// After the closing quote of the text whose opening quote precedes p; nullptr when it never closes.
// Texts are mostly short: a plain loop, eight bytes at a time through long runs.
const char* skipText(const char* p, const char* end) {
    while (true) {
        while (end - p >= 8) {
            std::uint64_t word;
            // A copy rather than a pointer cast, because p may have any alignment.
            std::memcpy(&word, p, sizeof word);
            // The word only tells that a quote or backslash is among the eight bytes; the plain
            // loop below finds which comes first.
            if (hasByte(word, '"') || hasByte(word, '\\')) break;
            p += 8;
        }
        while (p < end && *p != '"' && *p != '\\') ++p;
        // An escape at the very end moves p one past end, so this test must be >= and must come
        // before p is read.
        if (p >= end) return nullptr;
        if (*p == '"') return p + 1;
        p += 2;  // an escape: its next character is never the closing quote
    }
}

// After the object or list that starts at p; nullptr when it never closes. Only its brackets are
// matched: what is inside is judged by the decoder.
const char* skipComposite(const char* p, const char* end) {
    int depth = 0;
    while (p < end) {
        switch (*p++) {
            case '"':
                p = skipText(p, end);
                if (!p) return nullptr;
                break;
            case '{':
            case '[': ++depth; break;
            case '}':
            case ']':
                if (--depth == 0) return p;
                break;
            default: break;
        }
    }
    return nullptr;
}

// Moves p past word only on a match and leaves it in place otherwise, so a caller can try one word
// and then another. The length is compared first, which keeps memcmp inside the text.
bool take(const char*& p, const char* end, std::string_view word) {
    if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    return true;
}

// The answer as the served cloud writes it: {"docs":[{"path":"<plain text>","data":{...}},...]} with no
// blanks. Nothing when it is written otherwise (the general reader takes it then).
std::optional<std::vector<cloud::DocumentSnapshot>> readDocsAsWritten(std::string_view answer) {
    const char* p = answer.data();
    const char* end = p + answer.size();
    std::vector<cloud::DocumentSnapshot> docs;
    if (!take(p, end, "{\"docs\":[")) return std::nullopt;
    // The empty list is handled here because the loop expects an object each time round. Bytes
    // after the closing brackets also send the answer to the general reader.
    if (take(p, end, "]}")) return p == end ? std::optional(std::move(docs)) : std::nullopt;
    while (true) {
        if (!take(p, end, "{\"path\":\"")) return std::nullopt;
        const char* path = p;
        const char* pathEnd = p;
        while (pathEnd < end && *pathEnd != '"' && *pathEnd != '\\') ++pathEnd;
        if (pathEnd == end || *pathEnd != '"') return std::nullopt;  // an escaped path: the general reader
        p = pathEnd + 1;
        if (!take(p, end, ",\"data\":") || p == end || *p != '{') return std::nullopt;
        const char* data = p;
        p = skipComposite(p, end);
        if (!p) return std::nullopt;
        if (!take(p, end, "}")) return std::nullopt;
        // By now p is past the brace that closes the entry, so the data ends at p - 1. In
        // {"path":"a/b","data":{"n":1}} the slice is {"n":1}, without the last brace.
        docs.emplace_back(std::string(path, pathEnd),
                          store::decodeShared(std::string_view(data, static_cast<std::size_t>(p - 1 - data))));
        if (take(p, end, "]}")) return p == end ? std::optional(std::move(docs)) : std::nullopt;
        if (!take(p, end, ",")) return std::nullopt;
    }
}

}  // namespace

std::vector<cloud::DocumentSnapshot> decodeDocs(const QByteArray& answer) {
    const std::string_view text(answer.constData(), static_cast<std::size_t>(answer.size()));
    try {
        // Documents gathered before the layout turned out different are dropped, and the general
        // reader starts again from the first byte. An exception is not a change of layout: it ends
        // the call.
        if (auto docs = readDocsAsWritten(text)) return std::move(*docs);
    } catch (const cloud::Exception&) {
        throw cloud::Exception("invalid-argument", "Mensaje inválido.");
    }
    Map message = decode(answer);
    std::vector<cloud::DocumentSnapshot> out;
    // A message without a docs list gives an empty result. Entries that are not objects are
    // skipped, a missing path becomes an empty text, and missing data becomes an empty map, not an
    // absent document.
    if (Value* docs = message.find("docs"); docs && docs->isList()) {
        out.reserve(docs->asList().size());
        for (Value& d : docs->asList()) {
            if (!d.isMap()) continue;
            Value* data = d.asMap().find("data");
            // Moved, not copied: the message is dropped right after.
            out.emplace_back(d.asMap().get("path").stringOr(""),
                             data && data->isMap() ? std::optional<Map>(std::move(data->asMap())) : Map{});
        }
    }
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a \uXXXX escape starting at text[i] (the backslash); -1 when it is not one.
int escapedUnit(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int d = hexDigit(text[k]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629), 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    // Reading past the end gives 0, which no continuation range accepts, so a sequence cut short
    // at the end of the text is refused without separate length checks.
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned b0 = byte(i);
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(k) >= lo && byte(k) <= hi; };
    if (b0 < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so the range begins at 0xC2; they
    // fall through to the final 0, as do stray continuation bytes and 0xF5 and above.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (b0 == 0xE0) return cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;        // no overlong forms
    if (b0 == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;  // no surrogates
    if (b0 >= 0xE1 && b0 <= 0xEF) return cont(i + 1) && cont(i + 2) ? 3 : 0;
    if (b0 == 0xF0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (b0 >= 0xF1 && b0 <= 0xF3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (b0 == 0xF4) return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;  // up to U+10FFFF
    return 0;
}

}  // namespace

std::optional<std::string> textRefusal(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\') {
            const int unit = escapedUnit(text, i);
            if (unit < 0) {
                i += 2;  // another escape (or a malformed one, which the parser refuses)
                continue;
            }
            if (unit == 0) return "El texto contiene \\u0000.";
            // A low surrogate seen here has no high one before it, since a proper pair is consumed
            // whole below.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return "El texto contiene un sustituto UTF-16 suelto.";
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int low = text.size() > i + 6 && text[i + 6] == '\\' ? escapedUnit(text, i + 6) : -1;
                if (low < 0xDC00 || low > 0xDFFF) return "El texto contiene un sustituto UTF-16 suelto.";
                i += 12;
                continue;
            }
            i += 6;
            continue;
        }
        if (text[i] == '\0') return "El texto contiene \\u0000.";
        const std::size_t n = utf8Length(text, i);
        if (n == 0) return "El texto no es UTF-8 válido.";
        i += n;
    }
    return std::nullopt;
}

namespace {

const char* opName(cloud::Op op) {
    switch (op) {
        case cloud::Op::Eq: return "==";
        case cloud::Op::In: return "in";
        case cloud::Op::Lt: return "<";
        case cloud::Op::Le: return "<=";
        case cloud::Op::Gt: return ">";
        case cloud::Op::Ge: return ">=";
    }
    return "==";
}

// The inverse of opName: an operator added to one must be added to the other, or queries using it
// cannot make the round trip.
cloud::Op opFromName(const std::string& s) {
    if (s == "==") return cloud::Op::Eq;
    if (s == "in") return cloud::Op::In;
    if (s == "<") return cloud::Op::Lt;
    if (s == "<=") return cloud::Op::Le;
    if (s == ">") return cloud::Op::Gt;
    if (s == ">=") return cloud::Op::Ge;
    throw cloud::Exception("invalid-argument", "Operador de consulta inválido.");
}

const char* kindName(cloud::DocumentWrite::Kind k) {
    switch (k) {
        case cloud::DocumentWrite::Kind::Set: return "set";
        case cloud::DocumentWrite::Kind::Merge: return "merge";
        case cloud::DocumentWrite::Kind::Update: return "update";
        case cloud::DocumentWrite::Kind::Delete: return "delete";
    }
    return "set";
}

// The reference points into m, so it is valid only while m lives and that entry is unchanged.
const std::string& text(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || !v->isString()) throw cloud::Exception("invalid-argument", std::string("Falta el texto ") + key + ".");
    return v->asString();
}

}  // namespace

Map querySpecToMap(const cloud::QuerySpec& q) {
    List filters;
    for (const auto& f : q.filters)
        filters.emplace_back(Map{{"field", f.field}, {"op", opName(f.op)}, {"value", f.value}});
    List order;
    for (const auto& o : q.orderBy) order.emplace_back(Map{{"field", o.field}, {"desc", o.descending}});
    Map m{{"collection", q.collectionPath},
          {"group", q.collectionGroup},
          {"filters", std::move(filters)},
          {"orderBy", std::move(order)}};
    // No limit is written as a null, which querySpecFromMap does not see as an integer and so
    // reads back as no limit.
    m.set("limit", q.limit ? Value(static_cast<std::int64_t>(*q.limit)) : Value());
    return m;
}

// Rebuilds a query from a received message. The collection and each filter's field and operator
// are required, while a missing filter value becomes a null and a missing or non-boolean flag
// becomes false.
cloud::QuerySpec querySpecFromMap(const Map& m) {
    cloud::QuerySpec q;
    q.collectionPath = text(m, "collection");
    const Value* group = m.find("group");
    q.collectionGroup = group && group->isBool() && group->asBool();
    if (const Value* f = m.find("filters"); f && f->isList()) {
        for (const Value& e : f->asList()) {
            if (!e.isMap()) throw cloud::Exception("invalid-argument", "Filtro inválido.");
            const Map& fm = e.asMap();
            const Value* v = fm.find("value");
            q.filters.push_back(cloud::Filter{text(fm, "field"), opFromName(text(fm, "op")), v ? *v : Value()});
        }
    }
    if (const Value* o = m.find("orderBy"); o && o->isList()) {
        for (const Value& e : o->asList()) {
            if (!e.isMap()) throw cloud::Exception("invalid-argument", "Orden inválido.");
            const Value* d = e.asMap().find("desc");
            q.orderBy.push_back(cloud::OrderBy{text(e.asMap(), "field"), d && d->isBool() && d->asBool()});
        }
    }
    if (const Value* l = m.find("limit"); l && l->isInt()) {
        // Checked while still 64 bits wide, so the cast to int below cannot change the number. 1
        // and 1000000 are both accepted.
        if (l->asInt() <= 0 || l->asInt() > 1000000) throw cloud::Exception("invalid-argument", "Límite inválido.");
        q.limit = static_cast<int>(l->asInt());
    }
    // A collection group is named without a parent document, so two segments are put before it for
    // the check only: orders is checked as x/y/orders, and q keeps orders.
    cloud::validatePath(q.collectionGroup ? std::string("x/y/") + q.collectionPath : q.collectionPath, false);
    return q;
}

Map writeToMap(const cloud::DocumentWrite& w) {
    return Map{{"kind", kindName(w.kind)}, {"path", w.path}, {"data", w.data}};
}

// Takes the form writeToMap produces. An unknown kind, a missing path or a path the check refuses
// throws; data that is absent or not a map leaves the write's data at its default.
cloud::DocumentWrite writeFromMap(const Map& m) {
    cloud::DocumentWrite w;
    const std::string& kind = text(m, "kind");
    if (kind == "set")
        w.kind = cloud::DocumentWrite::Kind::Set;
    else if (kind == "merge")
        w.kind = cloud::DocumentWrite::Kind::Merge;
    else if (kind == "update")
        w.kind = cloud::DocumentWrite::Kind::Update;
    else if (kind == "delete")
        w.kind = cloud::DocumentWrite::Kind::Delete;
    else
        throw cloud::Exception("invalid-argument", "Escritura inválida.");
    w.path = text(m, "path");
    cloud::validatePath(w.path, true);
    if (const Value* d = m.find("data"); d && d->isMap()) w.data = d->asMap();
    return w;
}

// A fingerprint of a document's content: 64 hex digits for a document, even an empty one, and an
// empty text for an absent one, so the two cannot be confused. It depends on the encoder's exact
// bytes, and a change in how the store writes a document changes its version.
std::string versionOf(const std::optional<Map>& data) {
    if (!data) return {};
    const std::string encoded = store::encodeDocument(*data);
    return QCryptographicHash::hash(QByteArray::fromStdString(encoded), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

QByteArray errorBody(const std::string& code, const std::string& message) {
    const nlohmann::json j = {{"error", {{"code", code}, {"message", message}}}};
    // With the replace handler, bad UTF-8 in a message becomes U+FFFD; the default handler would
    // throw while an error is being reported.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<cloud::Exception> errorFromBody(const QByteArray& body) {
    // The last argument turns off parse exceptions: text that is not JSON gives a discarded value,
    // which fails is_object and returns nothing.
    const auto j = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    // The key must be known to exist before j["error"] is read, since j is const and indexing
    // cannot add it.
    if (!j.is_object() || !j.contains("error") || !j["error"].is_object()) return std::nullopt;
    const auto& e = j["error"];
    const std::string code = e.value("code", std::string("unknown"));
    const std::string message = e.value("message", std::string());
    return cloud::Exception(code, message);
}

// Several codes share a status, for example aborted and already-exists on 409, so the exact code
// can be recovered only from the body errorBody writes. A code not listed gives 500.
int statusForCode(const std::string& code) {
    if (code == "invalid-argument" || code == "failed-precondition") return 400;
    if (code == "unauthenticated") return 401;
    if (code == "permission-denied") return 403;
    if (code == "not-found") return 404;
    if (code == "aborted" || code == "already-exists") return 409;
    if (code == "resource-exhausted") return 429;
    if (code == "unavailable") return 503;
    if (code == "deadline-exceeded") return 504;
    return 500;
}

}  // namespace localcloud::wire
