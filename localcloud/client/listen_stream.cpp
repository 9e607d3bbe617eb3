/*
 * Keeps document and query listeners fed from one event stream that is reopened whenever it is
 * lost. Registering a listener queues a job to the link's thread, which opens the stream if needed
 * and parks the listener until the server's "ready" event gives a stream id; each listener is then
 * announced with a separate POST. Bytes from the stream are cut into events in onReadable, matched
 * to a listener by id in onEvent, and handed through its Sink to the thread that registered it.
 * The stream's state and listeners_ are touched on the link's thread, so they need no lock.
 */
#include "localcloud/client/listen_stream.h"

#include "cloud/connection_events.h"
#include "cloud/document_rules.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/query_events.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/wire.h"
#include "platform/log.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>

namespace localcloud {

using cloud::Map;
using cloud::Value;

// A listener's callbacks, on the thread that registered it. `removed` is set there by remove() (and by
// an error), and checked there before every callback.
struct ListenStream::Sink {
    QObject* home = nullptr;  // lives on the registering thread: deliveries are queued to it
    // Atomic because it is written from more than one thread: close() sets it on the link's
    // thread, while remove() sets it on its caller's.
    std::atomic<bool> removed{false};
    cloud::DocumentListener onDoc;
    cloud::QueryListener onQuery;
    cloud::ErrorListener onError;

    // The last reference may be dropped on another thread than the one home lives on, so home is
    // left for its own event loop to delete.
    ~Sink() { home->deleteLater(); }

    static void deliver(const std::shared_ptr<Sink>& sink, std::function<void(Sink&)> call) {
        QMetaObject::invokeMethod(
            sink->home,
            [sink, call = std::move(call)] {
                // Tested when the queued call runs and not when it is queued, so a delivery
                // already waiting is dropped once the listener is removed. The captured shared_ptr
                // keeps the sink alive until then.
                if (!sink->removed) call(*sink);
            },
            Qt::QueuedConnection);
    }
};

// What the link's thread keeps of a listener.
struct ListenStream::Listener {
    std::shared_ptr<Sink> sink;
    // Also the key in listeners_. It is negative while the listener waits for a stream and
    // positive once it is registered on one.
    std::int64_t id = 0;  // this registration's id on the current stream
    bool isQuery = false;
    std::string path;
    cloud::QuerySpec querySpec;
    // Needed beside lastDoc, whose empty value also stands for a missing document: without this
    // flag a first snapshot saying "does not exist" would look like a repeat and never be
    // delivered.
    bool delivered = false;  // a document listener's last delivery
    std::optional<Map> lastDoc;
    QueryResult result;  // a query listener's last delivery
};

namespace {

// Runs `then` on the link's thread with a current ID token; a token that must be refreshed first is
// fetched on the thread pool (the refresh is a blocking call, which the link's thread never makes).
void withToken(const std::shared_ptr<CloudLink>& link, const std::shared_ptr<TokenCache>& tokens,
               std::function<void(std::string)> then) {
    // With a fresh token `then` runs inside this call; otherwise it runs later as a queued job.
    // The stream may have changed by that time, so callbacks must check its state again.
    if (auto token = tokens->freshIdToken()) {
        then(std::move(*token));
        return;
    }
    // Weak references, so that a job still waiting in the pool does not keep the link or the token
    // cache alive.
    std::weak_ptr<CloudLink> weakLink = link;
    std::weak_ptr<TokenCache> weakTokens = tokens;
    QThreadPool::globalInstance()->start([weakLink, weakTokens, then = std::move(then)]() mutable {
        std::string token;
        {
            auto l = weakLink.lock();
            auto t = weakTokens.lock();
            if (!l || !t) return;
            // A failed refresh leaves the token empty and `then` still runs. The request goes out
            // without an Authorization header, and the server's answer decides what happens next.
            try {
                token = t->idToken(*l);
            } catch (const cloud::Exception&) {}
            l->post([then = std::move(then), token]() mutable { then(std::move(token)); });
        }
    });
}

}  // namespace

ListenStream::ListenStream(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens)
    : link_(std::move(link)), tokens_(std::move(tokens)) {}

ListenStream::~ListenStream() { close(); }

// The job uses a bare `this`, which holds because the caller waits for it to finish. On the link's
// own thread it is run directly, as a blocking queued call to the current thread would deadlock.
void ListenStream::close() {
    auto job = [this] {
        for (auto& [id, l] : listeners_) l->sink->removed = true;
        listeners_.clear();
        // Has to come before the context is deleted: the reply is a child of the context, and
        // closeReply still uses both.
        closeReply();
        delete context_;
        context_ = nullptr;
        // Both timers were children of the context and are already gone, so just the pointers are
        // cleared.
        reconnectTimer_ = silenceTimer_ = nullptr;
    };
    if (link_->isCurrent())
        job();
    else
        QMetaObject::invokeMethod(link_->context(), job, Qt::BlockingQueuedConnection);
}

cloud::ListenerRegistration ListenStream::listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                                         cloud::ErrorListener onError) {
    auto l = std::make_shared<Listener>();
    l->path = path;
    l->sink = std::make_shared<Sink>();
    l->sink->onDoc = std::move(onNext);
    l->sink->onError = std::move(onError);
    return add(std::move(l));
}

cloud::ListenerRegistration ListenStream::listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                      cloud::ErrorListener onError) {
    auto l = std::make_shared<Listener>();
    l->isQuery = true;
    l->querySpec = querySpec;
    l->sink = std::make_shared<Sink>();
    l->sink->onQuery = std::move(onNext);
    l->sink->onError = std::move(onError);
    return add(std::move(l));
}

cloud::ListenerRegistration ListenStream::add(std::shared_ptr<Listener> l) {
    // Callbacks are queued to this object, so the registering thread needs a running event loop to
    // receive them.
    l->sink->home = new QObject();  // on the registering thread
    std::weak_ptr<ListenStream> weak = weak_from_this();
    link_->post([weak, l] {
        if (auto self = weak.lock()) {
            self->ensureStream();
            self->registerOnStream(l);
        }
    });
    // The registration holds the Listener weakly but the sink strongly, so remove() can still
    // silence the callbacks after the stream has let go of the listener.
    std::weak_ptr<Listener> wl = l;
    std::shared_ptr<Sink> sink = l->sink;
    return cloud::ListenerRegistration([weak, wl, sink] {
        // No callback runs after remove(), even for a snapshot already on its way (the callbacks themselves
        // stay: remove() may be called from inside one).
        sink->removed = true;
        auto self = weak.lock();
        if (!self) return;
        self->link_->post([weak, wl] {
            auto s = weak.lock();
            auto listener = wl.lock();
            if (s && listener) s->unregister(listener);
        });
    });
}

// ---- the event stream (on the link's thread) ------------------------------------------------------------

void ListenStream::ensureStream() {
    // A non-null context means the stream is already set up, so later listeners share it.
    if (context_) return;
    context_ = new QObject();
    std::weak_ptr<ListenStream> weak = weak_from_this();
    reconnectTimer_ = new QTimer(context_);
    reconnectTimer_->setSingleShot(true);
    QObject::connect(reconnectTimer_, &QTimer::timeout, context_, [weak] {
        if (auto self = weak.lock()) self->openStream();
    });
    silenceTimer_ = new QTimer(context_);
    silenceTimer_->setSingleShot(true);
    // After a last message at 0 s, those due at 15 s and 30 s have both failed to come when this
    // fires at 40 s. One late message does not end the stream.
    silenceTimer_->setInterval(40000);  // the server sends something every 15 s
    QObject::connect(silenceTimer_, &QTimer::timeout, context_, [weak] {
        if (auto self = weak.lock()) self->streamLost();
    });
    openStream();
}

void ListenStream::openStream() {
    closeReply();
    streamOrigin_ = link_->servers().current();
    std::weak_ptr<ListenStream> weak = weak_from_this();
    // Started before the token is asked for, so that a token fetch that hangs also ends in
    // streamLost and a new attempt.
    silenceTimer_->start();
    // Two fetches can overlap when a slow one is overtaken by a reconnect. The first to come back
    // opens the stream, and the other finds reply_ set and does nothing.
    withToken(link_, tokens_, [weak](std::string token) {
        if (auto self = weak.lock())
            if (self->context_ && !self->reply_) self->openStreamWith(token);
    });
}

void ListenStream::openStreamWith(const std::string& token) {
    reply_ = link_->openStream(streamOrigin_, QStringLiteral("/documents/listen"), token);
    reply_->setParent(context_);
    std::weak_ptr<ListenStream> weak = weak_from_this();
    QNetworkReply* reply = reply_;
    QObject::connect(reply, &QNetworkReply::readyRead, context_, [weak, reply] {
        if (auto self = weak.lock())
            if (self->reply_ == reply) self->onReadable();
    });
    QObject::connect(reply, &QNetworkReply::finished, context_, [weak, reply] {
        if (auto self = weak.lock())
            if (self->reply_ == reply) self->streamLost();
    });
    silenceTimer_->start();
}

void ListenStream::closeReply() {
    if (reply_) {
        QNetworkReply* r = reply_;
        // Cleared and disconnected before abort(), which emits finished synchronously: the handler
        // would otherwise take this deliberate close for a lost stream and schedule a reconnect.
        reply_ = nullptr;
        QObject::disconnect(r, nullptr, context_, nullptr);
        r->abort();
        r->deleteLater();
    }
    buffer_.clear();
    headChecked_ = false;
    streamId_.clear();
    ready_ = false;
}

void ListenStream::streamLost() {
    if (!context_) return;
    // Read before closeReply() clears the id. An id means the server had said "ready", so the loss
    // is not held against that server.
    const bool hadStream = !streamId_.empty();
    closeReply();
    if (!hadStream) {
        ++failures_;
        link_->servers().failed(streamOrigin_);
    } else {
        failures_ = 0;
    }
    // The registrations belonged to that stream; the next stream's "ready" makes them again.
    const int delay = std::min(2000, 100 * (1 << std::min(failures_, 5)));
    // The wait doubles with each attempt in a row that never became ready: 200 ms after the first,
    // 400 after the second, 1600 after the fourth, and 2000 from the fifth on, where 3200 is
    // capped. Losing a working stream resets the count and waits 100 ms.
    reconnectTimer_->start(delay);
}

void ListenStream::onReadable() {
    // The status is looked at once per stream, when its first bytes arrive; closeReply resets the
    // flag for the next one.
    if (!headChecked_) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            corvane::log::record("LocalCloud.client", "event stream refused: " + std::to_string(status),
                                 corvane::log::kWarning);
            if (status == 401) tokens_->markStale();  // the next stream asks for a new token first
            streamLost();
            return;
        }
        headChecked_ = true;
    }
    // A network chunk may end in the middle of an event, so the rest stays in buffer_ until its
    // closing blank line arrives. One chunk may also hold several events, hence the loop.
    buffer_ += reply_->readAll();
    silenceTimer_->start();
    for (;;) {
        const int end = buffer_.indexOf("\n\n");
        if (end < 0) return;
        const QByteArray block = buffer_.left(end);
        buffer_.remove(0, end + 2);
        QByteArray event, data;
        for (const QByteArray& line : block.split('\n')) {
            if (line.startsWith("event: "))
                event = line.mid(7);
            else if (line.startsWith("data: "))
                data = line.mid(6);
        }
        if (event.isEmpty()) continue;  // a heartbeat
        // An event that cannot be decoded or applied is logged and skipped, and the stream goes on
        // with the next one.
        try {
            onEvent(event, wire::decode(data));
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.client", "bad event", corvane::log::kWarning, e.what());
        }
        // If handling the event closed the reply, buffer_ was cleared with it and nothing is left
        // to parse.
        if (!reply_) return;
    }
}

void ListenStream::onEvent(const QByteArray& event, const Map& m) {
    if (event == "ready") {
        // Set before the listeners are registered again below, since registerOnStream parks them
        // for as long as this id is empty.
        streamId_ = m.get("stream").stringOr("");
        // Back after a loss (or after failing to connect at first): what screens loaded meanwhile failed,
        // and is loaded again.
        if (hadStream_ || failures_ > 0) cloud::ConnectionEvents::announceRestored();
        hadStream_ = true;
        failures_ = 0;
        ready_ = true;
        // Every listener registers again on this stream, under a new id.
        auto all = std::move(listeners_);
        // registerOnStream inserts into listeners_, so the loop walks the moved-out map and the
        // member starts empty.
        listeners_.clear();
        for (auto& [old, l] : all) registerOnStream(l);
        return;
    }
    const Value& idv = m.get("id");
    if (!idv.isInt()) return;
    // Ids are not reused, because nextId_ just counts up. A late event for a removed listener or
    // an earlier registration therefore finds nothing and is ignored.
    auto it = listeners_.find(idv.asInt());
    if (it == listeners_.end()) return;
    // A reference of its own, because the erase below drops the one held by the map.
    std::shared_ptr<Listener> l = it->second;
    if (event == "error") {
        listeners_.erase(it);
        const cloud::Exception e(m.get("code").stringOr("internal"), m.get("message").stringOr(""));
        Sink::deliver(l->sink, [e](Sink& s) {
            s.removed = true;  // nothing more after an error
            if (s.onError) s.onError(e);
        });
        return;
    }
    if (event != "snapshot") return;
    if (!l->isQuery) {
        std::optional<Map> data;
        if (m.get("exists").isBool() && m.get("exists").asBool() && m.get("data").isMap()) data = m.get("data").asMap();
        // Registering again after a reconnect can bring a document that has not changed. If {a: 1}
        // was delivered before and {a: 1} comes again, the listener is not called.
        if (l->delivered && l->lastDoc == data) return;
        l->delivered = true;
        l->lastDoc = data;
        cloud::DocumentSnapshot snap(l->path, std::move(data));
        Sink::deliver(l->sink, [snap = std::move(snap)](Sink& s) { s.onDoc(snap); });
        return;
    }
    // An empty result means this event gives the listener nothing to show yet, so nothing is
    // queued.
    if (auto snap = applyQueryEvent(*l, m))
        Sink::deliver(l->sink, [snap = std::move(*snap)](Sink& s) { s.onQuery(snap); });
}

std::optional<cloud::QuerySnapshot> ListenStream::applyQueryEvent(Listener& l, const Map& m) {
    // Qualified because the member function of the same name hides the free one.
    return localcloud::applyQueryEvent(l.querySpec, l.result, m);
}

void ListenStream::registerOnStream(const std::shared_ptr<Listener>& l) {
    if (streamId_.empty()) {
        // Registered when the stream is ready.
        l->id = -(nextId_++);
        listeners_[l->id] = l;
        return;
    }
    l->id = nextId_++;
    // Entered before the request is sent, so that a snapshot arriving on the stream ahead of the
    // POST's own answer already finds its listener.
    listeners_[l->id] = l;
    l->result.restart();
    Map msg{{"stream", streamId_}, {"id", l->id}};
    if (l->isQuery) {
        msg.set("query", wire::querySpecToMap(l->querySpec));
        // The server sends only what changed; the result is ordered here (see wire.h).
        msg.set("deltas", true);
    } else {
        msg.set("path", l->path);
    }
    const QByteArray body = wire::encode(msg);
    std::weak_ptr<ListenStream> weak = weak_from_this();
    // Copied so that the callback can tell whether the stream it was meant for is still the
    // current one after a token fetch.
    const std::string stream = streamId_;
    withToken(link_, tokens_, [weak, l, body, stream](std::string token) {
        auto self = weak.lock();
        if (!self || self->streamId_ != stream) return;  // a new stream registers it again
        // Sent to the server that opened the stream and not to the list's current one, since the
        // stream id was issued there.
        self->link_->start(self->streamOrigin_, QStringLiteral("/documents/listen/add"), body, wire::kContentType,
                           token, [weak, l](CloudLink::Outcome o) {
                               auto s = weak.lock();
                               if (!s || o.status == 200) return;
                               // No answer: the stream is probably going; the next "ready" registers it again.
                               if (o.status == 0) return;
                               auto e = wire::errorFromBody(o.body);
                               // These three codes end the listener and reach its error callback.
                               // Other failures leave it in listeners_, to be registered again on
                               // the next stream.
                               if (!e || (e->code() != "permission-denied" && e->code() != "invalid-argument" &&
                                          e->code() != "unauthenticated"))
                                   return;
                               auto it = s->listeners_.find(l->id);
                               // The listener may have been removed while the request was under
                               // way, and then there is nothing to report.
                               if (it == s->listeners_.end() || it->second != l) return;
                               s->listeners_.erase(it);
                               const cloud::Exception ex = *e;
                               Sink::deliver(l->sink, [ex](Sink& sink) {
                                   sink.removed = true;
                                   if (sink.onError) sink.onError(ex);
                               });
                           });
    });
}

void ListenStream::unregister(const std::shared_ptr<Listener>& l) {
    // Searched by pointer and not by id, because the id changes each time a stream becomes ready.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->second != l) continue;
        const std::int64_t id = it->first;
        listeners_.erase(it);
        // A parked listener, or one whose stream is gone, is unknown to the server, so dropping it
        // from the map is enough.
        if (id > 0 && !streamId_.empty() && reply_) {
            const QByteArray body = wire::encode(Map{{"stream", streamId_}, {"id", id}});
            // No refresh is started just for a removal. Without a fresh token the server is not
            // told, and onEvent ignores what still arrives for that id.
            if (auto token = tokens_->freshIdToken())
                link_->start(streamOrigin_, QStringLiteral("/documents/listen/remove"), body, wire::kContentType,
                             *token, [](CloudLink::Outcome) {});
        }
        return;
    }
}

}  // namespace localcloud
