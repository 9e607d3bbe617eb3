#pragma once
// The live listeners of one terminal on a served cloud: one event stream (GET /documents/listen) on the
// cloud link's thread, listeners added and removed with small POSTs naming the stream. Everything of the
// stream runs on the link's thread; each listener's callbacks run on the thread that registered it,
// queued, and never after its registration was removed. After the stream reconnects every listener is
// registered again, and a snapshot is delivered only when it differs from the last one delivered.

#include "cloud/firestore.h"

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNetworkReply;
class QObject;
class QTimer;

namespace localcloud {

class CloudLink;
class TokenCache;

class ListenStream : public std::enable_shared_from_this<ListenStream> {
public:
    ListenStream(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens);
    ~ListenStream();

    // From any thread; the callbacks run on the caller's thread.
    cloud::ListenerRegistration listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                               cloud::ErrorListener onError);
    cloud::ListenerRegistration listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                            cloud::ErrorListener onError);

    // Whether the event stream is connected.
    bool streaming() const { return ready_.load(); }
    // Ends the stream (waits for the link's thread). The listeners get nothing more.
    void close();

    struct Sink;
    struct Listener;

private:
    cloud::ListenerRegistration add(std::shared_ptr<Listener> l);

    // ---- on the link's thread ----
    void ensureStream();
    void openStream();
    void openStreamWith(const std::string& token);
    void closeReply();
    void streamLost();
    void onReadable();
    void onEvent(const QByteArray& event, const cloud::Map& m);
    // What a "snapshot" event gives a query listener: its result after the event's changes, or nothing
    // when it is the same as the last one delivered.
    static std::optional<cloud::QuerySnapshot> applyQueryEvent(Listener& l, const cloud::Map& m);
    void registerOnStream(const std::shared_ptr<Listener>& l);
    void unregister(const std::shared_ptr<Listener>& l);

    std::shared_ptr<CloudLink> link_;
    std::shared_ptr<TokenCache> tokens_;
    std::atomic<bool> ready_{false};

    QObject* context_ = nullptr;  // owns the reply and the timers; lives on the link's thread
    QNetworkReply* reply_ = nullptr;
    QTimer* reconnectTimer_ = nullptr;
    QTimer* silenceTimer_ = nullptr;
    QByteArray buffer_;
    bool headChecked_ = false;
    std::string streamId_;
    QUrl streamOrigin_;
    int failures_ = 0;
    bool hadStream_ = false;  // a stream was ready before: the next "ready" is a return
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, std::shared_ptr<Listener>> listeners_;  // by registration id on this stream
};

}  // namespace localcloud
