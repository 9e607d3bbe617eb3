#pragma once
// The document database as the served cloud offers it to terminals: gets, queries, commits with their
// preconditions and receipts, and live listeners grouped in one event stream per terminal, every call
// checked against the caller's reach (access_rules.h). It takes and gives the messages of wire.h and
// knows nothing of HTTP: the routes of /documents (server/document_routes.cpp) parse the requests, call it
// and write its answers.
//
//   DocumentService documents(store, provider, 2000);
//   const access::CallerScope& scope = documents.scopeOf(uid);
//   QByteArray answer = documents.get(scope, message);         // throws cloud::Exception
//
// It lives on the server's thread: every call comes from there, and so do its listeners' callbacks.

#include "cloud/document_backend.h"
#include "cloud/value.h"
#include "localcloud/serve/access_rules.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace localcloud {

class AuthProvider;

class DocumentService {
public:
    // Where the events of one terminal's stream go ("snapshot" and "error", each a wire message).
    class EventSink {
    public:
        virtual ~EventSink() = default;
        virtual void send(const QByteArray& event, const QByteArray& data) = 0;
        // Ends the stream (its terminal connects again).
        virtual void close() = 0;
    };

    DocumentService(std::shared_ptr<cloud::DocumentBackend> store, const AuthProvider& auth, int scopeCacheMillis);
    ~DocumentService();
    DocumentService(const DocumentService&) = delete;
    DocumentService& operator=(const DocumentService&) = delete;

    // The caller's reach, read again from the store once it is older than the cache time.
    const access::CallerScope& scopeOf(const std::string& uid);

    // The requests of wire.h: each takes the request's message and gives the answer's text. Throws
    // cloud::Exception ("invalid-argument", "permission-denied", "aborted", "not-found", ...).
    QByteArray get(const access::CallerScope& scope, const cloud::Map& in);
    QByteArray query(const access::CallerScope& scope, const cloud::Map& in);
    QByteArray commit(const access::CallerScope& scope, const cloud::Map& in);
    QByteArray addListener(const access::CallerScope& scope, const cloud::Map& in);
    QByteArray removeListener(const access::CallerScope& scope, const cloud::Map& in);

    // A terminal's event stream, opened with `idToken`: gives its id (the terminal names it when it adds
    // listeners). The stream lasts while the token is valid (see endRevokedStreams).
    std::string openStream(const std::string& uid, std::string idToken, std::shared_ptr<EventSink> sink);
    // What to call when the stream's connection closed: drops the stream and its listeners, after the
    // calling callback returned. Safe after the service went.
    std::function<void()> closer(const std::string& streamId);
    // A disabled account, a changed password or an expired token ends the streams opened with it.
    void endRevokedStreams();
    void closeAll();

    // Drops the receipts of commits older than an hour: only until then may a terminal send one again.
    void dropOldReceipts();

    int streamCount() const;
    int listenerCount() const;

private:
    struct Listener {
        cloud::ListenerRegistration registration;
    };
    struct Stream {
        std::string uid;
        std::string idToken;  // the token the stream was opened with, checked again while it lasts
        std::shared_ptr<EventSink> sink;
        std::map<std::int64_t, std::unique_ptr<Listener>> listeners;
    };
    struct CachedScope {
        access::CallerScope scope;
        std::chrono::steady_clock::time_point until;
    };

    access::Lookup lookup();
    void sendListenerError(const std::string& streamId, std::int64_t listenerId, const std::string& code,
                           const std::string& message);

    std::shared_ptr<cloud::DocumentBackend> store_;
    const AuthProvider& auth_;
    std::chrono::milliseconds scopeCache_;
    std::map<std::string, std::unique_ptr<Stream>> streams_;
    std::map<std::string, CachedScope> scopes_;
    // Work deferred out of a store's or a socket's callback is posted here; it goes with the service.
    std::unique_ptr<QObject> context_;
};

}  // namespace localcloud
