#pragma once
// The terminal's connection to a served cloud: one thread of its own running one QNetworkAccessManager
// (its kept-alive connections, TLS sessions and the event stream), so that nothing of the network runs on
// the UI thread. Blocking callers — the document backend's calls, made on the database client's worker,
// and sign-in work on the thread pool — hand a request to that thread and wait for its outcome there;
// code running on the link's own thread (the event stream) starts requests and gets a callback.
//
//   CloudLink link(servers);
//   LinkReply r = link.post("/documents/get", body, wire::kContentType, token, Resend::Safe);   // not on the UI thread
//
// A request that fails without an answer moves on to the next server. It is sent there again only when
// it is known not to have reached the server it was meant for (refused, no such host, TLS refused), or
// when the caller says it is safe to repeat (reads; writes the server recognises when they come again).
// Such a request leaves a server that says nothing for a few seconds (a hung one) when another server is
// listed, instead of waiting out the whole time-out on it.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QThread;

namespace localcloud {

class ServerList;

struct LinkReply {
    int status = 0;
    QByteArray body;
};

// Whether a request may be sent to the next server after its answer was lost.
enum class Resend {
    Safe,        // a read, or a write the server recognises when it comes again
    OnlyUnsent,  // only when it is known not to have reached the server
};

class CloudLink {
public:
    // What one exchange with one server gave.
    struct Outcome {
        int status = 0;  // 0: no answer
        QByteArray body;
        bool unsent = false;  // no answer, and the request is known not to have reached the server
        std::string error;    // why there is no answer
    };

    explicit CloudLink(std::shared_ptr<ServerList> servers);
    ~CloudLink();
    CloudLink(const CloudLink&) = delete;
    CloudLink& operator=(const CloudLink&) = delete;

    // POSTs to the current server and waits for the answer, moving on to the next servers as `resend`
    // allows. Throws cloud::Exception("unavailable") when no server answered. Never call it on the UI
    // thread (asserted in debug builds, counted in uiThreadCalls) nor on the link's thread.
    LinkReply post(const QString& path, const QByteArray& body, const QByteArray& contentType,
                   const std::string& bearer, Resend resend);
    // The same to one server, without moving on.
    LinkReply postTo(const QUrl& origin, const QString& path, const QByteArray& body, const QByteArray& contentType,
                     const std::string& bearer);

    // On the link's thread only: starts one POST to `origin`; `done` runs on the link's thread. It waits
    // at most `limit` (none: the link's time-out).
    void start(const QUrl& origin, const QString& path, const QByteArray& body, const QByteArray& contentType,
               const std::string& bearer, std::function<void(Outcome)> done,
               std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // On the link's thread only: opens a GET whose answer streams (the caller owns the reply).
    QNetworkReply* openStream(const QUrl& origin, const QString& path, const std::string& bearer);

    // Runs `job` on the link's thread (queued; dropped when the link is going).
    void post(std::function<void()> job);
    // A QObject living on the link's thread, for timers and connections made there.
    QObject* context() const { return context_; }
    bool isCurrent() const;
    ServerList& servers() { return *servers_; }

    // How long one exchange may wait for its answer (30 s).
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // How long a request that may go to the next server waits for a silent one first (5 s).
    void setSilentServerLimit(std::chrono::milliseconds limit) { silentServer_ = limit; }

    // Checks that a remote call does not run on the UI thread: asserted in debug builds; in every build
    // a call made there is logged and counted.
    static void requireOffUiThread(const char* what);
    static int uiThreadCalls();

private:
    Outcome exchange(const QUrl& origin, const QString& path, const QByteArray& body, const QByteArray& contentType,
                     const std::string& bearer, std::chrono::milliseconds limit);

    std::shared_ptr<ServerList> servers_;
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;                // lives on thread_
    QNetworkAccessManager* manager_ = nullptr;  // a child of context_
    std::chrono::milliseconds timeout_{30000};
    std::chrono::milliseconds silentServer_{5000};
};

}  // namespace localcloud
