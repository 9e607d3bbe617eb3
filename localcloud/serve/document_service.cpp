/*
 * Answers gets, queries and commits against the document store and keeps live listeners, checking
 * each against the caller's reach. Requests arrive as decoded maps and leave as encoded wire
 * messages, with failures thrown as cloud::Exception. A listener needs a stream opened first for
 * the same user; its snapshots then go to that stream's sink, with the reach looked up again
 * through a short-lived cache. Streams own their listeners, and a removal that starts inside a
 * callback is posted to a context object so that it runs later.
 */
#include "localcloud/serve/document_service.h"

#include "cloud/document_rules.h"
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/net/wire.h"
#include "localcloud/store/document_codec.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// Draws each character from the system's random source, which can't be predicted from earlier ids.
// The bound 62 is the alphabet's length (26 + 26 + 10) and must change with it.
std::string randomId(int n) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(static_cast<std::size_t>(n), 'x');
    auto* rng = QRandomGenerator::system();
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return id;
}

// The reference points into `m`, so the map must outlive its use. A missing key and a value of
// another type fail alike; an empty string passes.
const std::string& textOf(const Map& m, const char* key) {
    const Value* v = m.find(key);
    if (!v || !v->isString()) throw cloud::Exception("invalid-argument", std::string("Falta ") + key + ".");
    return v->asString();
}

// Without `why` the text is constant, so it doesn't tell the caller what was hit. Being noreturn,
// it can end a switch case without a break.
[[noreturn]] void refuse(const std::string& why = {}) {
    throw cloud::Exception("permission-denied",
                           "Missing or insufficient permissions." + (why.empty() ? std::string() : " (" + why + ")"));
}

// The document at `path` as the caller may see it: itself, or nothing (missing, or out of reach and read
// as missing); refused when the caller may not even know that.
std::optional<Map> seen(const access::CallerScope& scope, const std::string& path, std::optional<Map> stored) {
    switch (access::sightOf(scope, path, stored)) {
        case access::Sight::Refused: refuse();
        case access::Sight::Missing: return std::nullopt;
        case access::Sight::Seen: break;
    }
    // Only the Seen case gets here, so the caller gets either the whole stored document or
    // nothing.
    return stored;
}

// Encoded once and shared by the calls that have nothing to tell beyond success.
const QByteArray& emptyAnswer() {
    static const QByteArray empty = wire::encode(Map{});
    return empty;
}

}  // namespace

DocumentService::DocumentService(std::shared_ptr<cloud::DocumentBackend> store, const AuthProvider& auth,
                                 int scopeCacheMillis)
    : store_(std::move(store)), auth_(auth), scopeCache_(scopeCacheMillis), context_(std::make_unique<QObject>()) {}

DocumentService::~DocumentService() { closeAll(); }

// The reference points into scopes_, so it must not be kept across a later call, which may reload
// the entry or clear the map. With a cache time of 2000 ms, a scope read at 0 still serves at 1999
// and is read again at 2000.
const access::CallerScope& DocumentService::scopeOf(const std::string& uid) {
    const auto now = std::chrono::steady_clock::now();
    auto it = scopes_.find(uid);
    if (it != scopes_.end() && it->second.until > now) return it->second.scope;
    // Bounds the memory by dropping the whole cache; the cost is one new read for each user who
    // comes back.
    if (scopes_.size() > 10000) scopes_.clear();
    CachedScope& c = scopes_[uid];
    // If this read throws, `until` keeps its past value, so the next call reads again instead of
    // using a half-filled entry.
    c.scope = access::loadScope(*store_, uid);
    c.until = now + scopeCache_;
    return c.scope;
}

access::Lookup DocumentService::lookup() {
    // Captures the shared store pointer and not `this`, so the function stays usable on its own.
    return [store = store_](const std::string& path) { return store->get(path); };
}

// ---- requests -------------------------------------------------------------------------------------

QByteArray DocumentService::get(const access::CallerScope& scope, const Map& in) {
    const std::string& path = textOf(in, "path");
    cloud::validatePath(path, true);
    auto data = store_->get(path);
    // The same refusal whether or not the document exists; a document out of reach may read as missing.
    const access::Sight sight = access::sightOf(scope, path, data);
    if (sight == access::Sight::Refused) refuse();
    // Reset before the answer is built, so that a hidden document gives the same `exists`,
    // `version` and null `data` as one that isn't there.
    if (sight == access::Sight::Missing) data.reset();
    // The version must be taken here, before the next statement moves the content out of `data`.
    Map out{{"exists", data.has_value()}, {"version", wire::versionOf(data)}};
    out.set("data", data ? Value(std::move(*data)) : Value());
    return wire::encode(out);
}

QByteArray DocumentService::query(const access::CallerScope& scope, const Map& in) {
    const Value* q = in.find("query");
    if (!q || !q->isMap()) throw cloud::Exception("invalid-argument", "Falta query.");
    cloud::QuerySpec querySpec = wire::querySpecFromMap(q->asMap());
    cloud::validateQuery(querySpec);
    // The query is first narrowed to the caller's reach and then judged in that narrowed form;
    // both must come before the store runs it.
    access::confineToReach(scope, querySpec);
    if (auto why = access::queryRefusal(scope, querySpec, lookup())) refuse(*why);
    // Written piece by piece straight into the answer: a document read from the store goes out as the
    // text it was read from (store::appendDocument), without a message map or a copy per document.
    const std::vector<cloud::DocumentSnapshot> docs = store_->query(querySpec);
    QByteArray out;
    // A first guess of 512 bytes per document, so 10 documents reserve 5184 bytes; a larger answer
    // just grows the buffer.
    out.reserve(static_cast<qsizetype>(64 + docs.size() * 512));
    out += "{\"docs\":[";
    bool first = true;
    for (const auto& d : docs) {
        out += first ? "{\"path\":" : ",{\"path\":";
        first = false;
        wire::appendText(out, d.path());
        out += ",\"data\":";
        store::appendDocument(out, d.data());
        out += '}';
    }
    out += "]}";
    return out;
}

// Parses and validates everything first, then decides and applies it in one store transaction.
// `writes` or `reads` that are absent or not lists count as empty, so a commit may consist of
// preconditions alone.
QByteArray DocumentService::commit(const access::CallerScope& scope, const Map& in) {
    std::vector<cloud::DocumentWrite> writes;
    if (const Value* w = in.find("writes"); w && w->isList()) {
        for (const Value& e : w->asList()) {
            if (!e.isMap()) throw cloud::Exception("invalid-argument", "Escritura inválida.");
            writes.push_back(wire::writeFromMap(e.asMap()));
            cloud::validateDocumentData(writes.back().data);
        }
    }
    std::vector<std::pair<std::string, std::string>> reads;
    if (const Value* r = in.find("reads"); r && r->isList()) {
        for (const Value& e : r->asList()) {
            if (!e.isMap()) throw cloud::Exception("invalid-argument", "Lectura inválida.");
            const std::string& path = textOf(e.asMap(), "path");
            cloud::validatePath(path, true);
            reads.emplace_back(path, textOf(e.asMap(), "version"));
        }
    }
    // Counts only the caller's own writes: the receipt added below may make it 501.
    if (writes.size() > 500) throw cloud::Exception("invalid-argument", "Demasiadas escrituras en una operación.");
    std::string receipt;
    if (const Value* id = in.find("commitId"); id && id->isString()) {
        // The id becomes the last segment of the receipt's path, so a slash must not get in.
        static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]{16,64}$"));
        if (!safe.match(QString::fromStdString(id->asString())).hasMatch())
            throw cloud::Exception("invalid-argument", "commitId inválido.");
        receipt = std::string(wire::kReceipts) + "/" + id->asString();
    }
    cloud::TransactionOptions options;
    options.maxAttempts = 10;
    options.timeout = std::chrono::milliseconds(10000);
    store_->runTransaction(
        [&](cloud::TransactionReader& reader) -> std::vector<cloud::DocumentWrite> {
            // The same commit again (its answer was lost): done already.
            if (!receipt.empty() && reader.get(receipt)) return {};
            // Every document is what a get would show the caller: a precondition on a document out of
            // reach is refused, or holds only as "missing", exactly as on a document that is not there.
            for (const auto& [path, version] : reads) {
                // The version compared is that of the document as seen. If a terminal read a
                // hidden document as missing, its precondition still holds here, because both
                // sides are the version of "missing".
                if (wire::versionOf(seen(scope, path, reader.get(path))) != version)
                    throw cloud::Exception("aborted", "El documento " + path + " cambió; se reintenta la transacción.");
            }
            // Each write is weighed against the document as the caller sees it when the write applies, and
            // decided before anything of it is applied: an update or delete of a document out of reach
            // answers as on a missing one.
            std::map<std::string, std::optional<Map>> current;
            // `current` holds each path's state after the writes weighed so far: for a Set
            // followed by a Delete of one path, the Delete is judged against the Set's result, not
            // the stored document.
            for (const auto& w : writes) {
                auto it = current.find(w.path);
                if (it == current.end()) it = current.emplace(w.path, reader.get(w.path)).first;
                const std::optional<Map> before = seen(scope, w.path, it->second);
                std::optional<Map> after = cloud::applyWrite(before, w);
                // Rules get both the state before and the state after, so they can judge what the
                // write changes as well as where it goes.
                if (auto why = access::writeRefusal(scope, w.path, before, after)) refuse(*why);
                // A document out of reach is never written, whatever the rules allow where none is.
                if (it->second && !before) refuse();
                it->second = std::move(after);
            }
            if (receipt.empty()) return writes;
            // A copy, since the callback may run again for another attempt and needs `writes`
            // intact.
            std::vector<cloud::DocumentWrite> all = writes;
            // The receipt is written in the same transaction as the writes, so it exists exactly
            // when they were applied.
            all.push_back(cloud::DocumentWrite{cloud::DocumentWrite::Kind::Set, receipt,
                                               Map{{"createdAt", cloud::Timestamp::now()}}});
            return all;
        },
        options);
    return emptyAnswer();
}

// Deletes at most 5000 receipts per call; older ones beyond that stay until a later call. The
// cut-off is 3600 × 1000000 microseconds, one hour, before now.
void DocumentService::dropOldReceipts() {
    cloud::QuerySpec q;
    q.collectionPath = wire::kReceipts;
    q.filters.push_back(
        cloud::Filter{"createdAt", cloud::Op::Lt, cloud::Timestamp{cloud::Timestamp::now().micros - 3600LL * 1000000}});
    q.limit = 5000;
    std::vector<cloud::DocumentWrite> gone;
    for (const auto& d : store_->query(q))
        gone.push_back(cloud::DocumentWrite{cloud::DocumentWrite::Kind::Delete, d.path(), {}});
    if (!gone.empty()) store_->commit(gone);
}

// ---- live listeners -------------------------------------------------------------------------------

std::string DocumentService::openStream(const std::string& uid, std::string idToken, std::shared_ptr<EventSink> sink) {
    const std::string id = randomId(24);
    auto s = std::make_unique<Stream>();
    s->uid = uid;
    s->idToken = std::move(idToken);
    s->sink = std::move(sink);
    // Held by pointer, so the Stream keeps its address while the map changes; listener callbacks
    // rely on that.
    streams_[id] = std::move(s);
    return id;
}

std::function<void()> DocumentService::closer(const std::string& streamId) {
    return [this, alive = QPointer<QObject>(context_.get()), streamId] {
        // `context_` goes with the service, so a null here means `this` must not be touched.
        if (!alive) return;
        // Deferred: the registrations must not go from inside the store's or the socket's callback.
        QMetaObject::invokeMethod(
            alive.data(), [this, streamId] { streams_.erase(streamId); }, Qt::QueuedConnection);
    };
}

void DocumentService::sendListenerError(const std::string& streamId, std::int64_t listenerId, const std::string& code,
                                        const std::string& message) {
    auto it = streams_.find(streamId);
    if (it == streams_.end()) return;
    // Sent at once, while the listener is still registered; only its removal waits.
    it->second->sink->send("error", wire::encode(Map{{"id", listenerId}, {"code", code}, {"message", message}}));
    // Dropped after this callback returns.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, streamId, listenerId] {
            // Looked up again by id, because the stream may have gone before this posted call
            // runs.
            auto s = streams_.find(streamId);
            if (s != streams_.end()) s->second->listeners.erase(listenerId);
        },
        Qt::QueuedConnection);
}

void DocumentService::endRevokedStreams() {
    std::vector<std::shared_ptr<EventSink>> ended;
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (auth_.verifyIdToken(it->second->idToken)) {
            ++it;
            continue;
        }
        ended.push_back(it->second->sink);
        it = streams_.erase(it);
    }
    // The sinks are closed only after the loop, so nothing that close() sets off can disturb the
    // iteration. The shared pointers keep them alive although their streams are already erased.
    for (const auto& sink : ended) sink->close();
}

void DocumentService::closeAll() { streams_.clear(); }

// Checks the stream, the listener id and the caller's reach before registering with the store. If
// both `path` and `query` are given, `path` wins.
QByteArray DocumentService::addListener(const access::CallerScope& scopeNow, const Map& in) {
    const std::string streamId = textOf(in, "stream");
    const std::string uid = scopeNow.uid;
    auto it = streams_.find(streamId);
    // Another user's stream answers like one that doesn't exist, so knowing a stream id isn't
    // enough to use it.
    if (it == streams_.end() || it->second->uid != uid)
        throw cloud::Exception("not-found", "El canal de escucha ya no existe.");
    const Value* n = in.find("id");
    if (!n || !n->isInt()) throw cloud::Exception("invalid-argument", "Falta id.");
    const std::int64_t listenerId = n->asInt();
    if (it->second->listeners.size() >= 1000) throw cloud::Exception("resource-exhausted", "Demasiados oyentes.");
    auto listener = std::make_unique<Listener>();
    Listener* raw = listener.get();
    Stream* stream = it->second.get();

    auto onError = [this, streamId, listenerId](const cloud::Exception& e) {
        sendListenerError(streamId, listenerId, e.code(), e.message());
    };
    if (const Value* p = in.find("path"); p && p->isString()) {
        const std::string path = p->asString();
        cloud::validatePath(path, true);
        // Decided now, as a get would be; a document that later leaves the caller's reach ends the listener
        // (or, where a document out of reach reads as missing, shows as missing).
        if (access::sightOf(scopeNow, path, store_->get(path)) == access::Sight::Refused) refuse();
        raw->registration = store_->listenDocument(
            path,
            [this, streamId, listenerId, uid, stream](const cloud::DocumentSnapshot& snap) {
                // The reach is looked up for each snapshot of an existing document, so a lost
                // membership shows once the cached scope has expired. A deleted document needs no
                // check and is sent as missing.
                const access::Sight sight =
                    snap.exists() ? access::sightOf(scopeOf(uid), snap.path(), snap.data()) : access::Sight::Missing;
                if (sight == access::Sight::Refused)
                    return sendListenerError(streamId, listenerId, "permission-denied",
                                             "Missing or insufficient permissions.");
                const bool exists = sight == access::Sight::Seen;
                Map out{{"id", listenerId}, {"exists", exists}};
                out.set("data", exists ? Value(snap.data()) : Value());
                stream->sink->send("snapshot", wire::encode(out));
            },
            onError);
    } else if (const Value* q = in.find("query"); q && q->isMap()) {
        cloud::QuerySpec querySpec = wire::querySpecFromMap(q->asMap());
        cloud::validateQuery(querySpec);
        access::confineToReach(scopeNow, querySpec);
        if (auto why = access::queryRefusal(scopeNow, querySpec, lookup())) refuse(*why);
        // A terminal that orders the result itself gets only the changes (see wire.h).
        const bool deltas = in.get("deltas").boolOr(false);
        // The callback keeps the narrowed query and tests it against the user's present reach
        // before it sends a snapshot.
        raw->registration = store_->listenQuery(
            querySpec,
            [this, streamId, listenerId, uid, stream, querySpec, deltas](const cloud::QuerySnapshot& snap) {
                // Memberships may have changed since the listener was added.
                if (access::queryRefusal(scopeOf(uid), querySpec, lookup()))
                    return sendListenerError(streamId, listenerId, "permission-denied",
                                             "Missing or insufficient permissions.");
                Map out{{"id", listenerId}};
                List order;
                if (!deltas)
                    for (const auto& d : snap.docs()) order.emplace_back(d.path());
                List changes;
                for (const auto& c : snap.docChanges()) {
                    Map ch{{"type", c.type == cloud::ChangeType::Added      ? "added"
                                    : c.type == cloud::ChangeType::Modified ? "modified"
                                                                            : "removed"},
                           {"path", c.doc.path()}};
                    // A removed document is named by path only; its content isn't sent.
                    if (c.type != cloud::ChangeType::Removed) ch.set("data", c.doc.data());
                    changes.emplace_back(std::move(ch));
                }
                // With 3 documents in the result and one modified, both forms carry one change;
                // `deltas` adds only size 3, the other form the 3 paths in order.
                if (deltas)
                    out.set("size", static_cast<std::int64_t>(snap.size()));
                else
                    out.set("order", std::move(order));
                out.set("changes", std::move(changes));
                stream->sink->send("snapshot", wire::encode(out));
            },
            onError);
    } else {
        throw cloud::Exception("invalid-argument", "Falta path o query.");
    }
    // An id already in use has its old listener replaced here, after the new one is registered.
    stream->listeners[listenerId] = std::move(listener);
    return emptyAnswer();
}

// An unknown stream, another user's stream or a bad id changes nothing and still answers success,
// so a removal can be repeated. Only a missing `stream` throws.
QByteArray DocumentService::removeListener(const access::CallerScope& scope, const Map& in) {
    const std::string& id = textOf(in, "stream");
    auto it = streams_.find(id);
    const Value* n = in.find("id");
    if (it != streams_.end() && it->second->uid == scope.uid && n && n->isInt())
        it->second->listeners.erase(n->asInt());
    return emptyAnswer();
}

int DocumentService::streamCount() const { return static_cast<int>(streams_.size()); }

// A listener that has failed still counts until its posted removal runs.
int DocumentService::listenerCount() const {
    int n = 0;
    for (const auto& [id, s] : streams_) n += static_cast<int>(s->listeners.size());
    return n;
}

}  // namespace localcloud
