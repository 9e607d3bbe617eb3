#pragma once
// The terminal's side of a served cloud (`corvane-cloud serve` on another computer): the document
// database and the auth client over the network, behind the same cloud::DocumentBackend and
// cloud::AuthBackend as the embedded store, so nothing above them changes.
//
//   [localcloud] serverUrl = https://cloud.example:8443, https://cloud2.example:8443
//   [localcloud] caFile = /etc/corvane/ca.pem        (optional: a private authority or the server's own
//                                                    certificate, trusted besides the system's)
//
// names the servers (one or more, sharing one store); the first answers until it fails, then the next.
// Plain http is accepted only for the loopback. The functions base address becomes
// "<server>/functions" and the release manifest "<server>/corvane-releases/windows/latest.json", unless
// the settings name others.
//
// Nothing of the network runs on the UI thread: every request goes through the client's CloudLink (one
// thread, one QNetworkAccessManager, kept-alive connections). Document calls block their caller — the
// database client makes them on its worker and resumes the awaiting code on the UI thread — and live
// listeners share one event stream per terminal (ListenStream), delivering on the registering thread.
// Transactions read with versions and commit with those versions as preconditions; a conflict fails
// "aborted" and the attempt loop runs the body again.

#include "cloud/auth.h"
#include "cloud/auth_backend.h"
#include "cloud/document_backend.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace localcloud {

class CloudLink;
class ListenStream;

// The servers a terminal may use, and which one it uses now.
class ServerList {
public:
    // Throws cloud::Exception("invalid-argument") for an empty list or an address that is neither https
    // nor on the loopback.
    explicit ServerList(const QStringList& addresses);
    static QStringList split(const QString& setting);  // "a, b" -> {"a", "b"}

    QUrl current() const;
    // Moves on after `failed` stopped answering (nothing happens when another caller already moved on).
    void failed(const QUrl& failed);
    int size() const { return static_cast<int>(servers_.size()); }
    const std::vector<QUrl>& all() const { return servers_; }

private:
    std::vector<QUrl> servers_;
    mutable std::mutex mutex_;
    std::size_t index_ = 0;
};

// The signed-in user's tokens as the network backends last saw them: the auth backend writes them, the
// document backend sends the ID token and refreshes it itself when it runs out.
class TokenCache {
public:
    void store(const cloud::TokenReply& reply);
    void clear();
    // A current ID token (refreshing through `link` when fewer than 60 s remain: a blocking call); empty
    // when nobody is signed in.
    std::string idToken(CloudLink& link);
    std::string refreshNow(CloudLink& link);
    // The ID token when it needs no refresh; none when it does.
    std::optional<std::string> freshIdToken();
    // The server refused the token: the next idToken() refreshes it.
    void markStale();
    // Called (on the refreshing thread) when the server refuses the session itself: the refresh token is
    // no longer valid or the account is disabled.
    void setOnSessionRefused(std::function<void()> callback);

private:
    std::mutex mutex_;
    std::string idToken_;
    std::string refreshToken_;
    std::int64_t expiresAtMs_ = 0;
    std::function<void()> onSessionRefused_;
};

class RemoteAuthBackend : public cloud::AuthBackend {
public:
    RemoteAuthBackend(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens);

    QCoro::Task<cloud::TokenReply> signUp(std::string email, std::string password) override;
    QCoro::Task<cloud::TokenReply> signInWithPassword(std::string email, std::string password) override;
    QCoro::Task<cloud::TokenReply> signInWithCredential(cloud::OAuthCredential credential) override;
    QCoro::Task<cloud::TokenReply> refreshIdToken(std::string refreshToken) override;
    QCoro::Task<void> signOut(std::string refreshToken) override;

private:
    std::shared_ptr<CloudLink> link_;
    std::shared_ptr<TokenCache> tokens_;
};

class RemoteDocumentBackend : public cloud::DocumentBackend {
public:
    RemoteDocumentBackend(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens);
    ~RemoteDocumentBackend() override;

    bool waitsOnNetwork() const override { return true; }

    std::optional<cloud::Map> get(const std::string& path) override;
    std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) override;
    void commit(const std::vector<cloud::DocumentWrite>& writes) override;
    void runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                        const cloud::TransactionOptions& options) override;
    cloud::ListenerRegistration listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                               cloud::ErrorListener onError) override;
    cloud::ListenerRegistration listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                            cloud::ErrorListener onError) override;

    // Whether the event stream is connected (tests).
    bool streaming() const;

    // Sends the request to the current server (moving on while servers fail to answer), with the ID
    // token; refreshes the token once on 401. Blocking: never on the UI thread.
    std::pair<int, QByteArray> call(const QString& path, const QByteArray& body);

    // A document as stored now, with its version (a transaction's precondition).
    std::pair<std::optional<cloud::Map>, std::string> getVersioned(const std::string& path);
    // Commits `writes` provided that every document read still has the version it was read at (a list of
    // {path, version}); "aborted" when one changed. Sent again as it is when the answer gets lost: it
    // carries an id the server keeps a receipt of.
    void commitIfUnchanged(const std::vector<cloud::DocumentWrite>& writes, cloud::List reads);

private:
    std::shared_ptr<CloudLink> link_;
    std::shared_ptr<TokenCache> tokens_;
    std::shared_ptr<ListenStream> stream_;
};

struct RemoteCloudOptions {
    QStringList servers;
    // PEM certificates to trust besides the system's (a server's own or its private authority).
    QString caFile;
    QString sessionFile;           // the auth client's session; empty: <data folder>/auth-session.json
    bool installInstances = true;  // make this the process's Firestore and Auth instances
};

class RemoteCloud : public QObject {
public:
    // Connects the clients (restoring a saved session's tokens). Throws cloud::Exception for a refused
    // address.
    static QCoro::Task<std::unique_ptr<RemoteCloud>> connect(RemoteCloudOptions options);
    // The terminal's start-up when the settings name a server: installs the instances and fills in the
    // functions and release manifest addresses. Idempotent.
    static QCoro::Task<RemoteCloud*> initializeDefaultApp();

    ~RemoteCloud() override;

    cloud::Firestore& firestore() { return *firestore_; }
    cloud::Auth& auth() { return *auth_; }
    RemoteDocumentBackend& documents() { return *documents_; }
    CloudLink& link() { return *link_; }
    QString functionsBaseUrl() const;
    QString releaseManifestUrl() const;

private:
    RemoteCloud() = default;
    std::shared_ptr<ServerList> servers_;
    std::shared_ptr<TokenCache> tokens_;
    std::shared_ptr<CloudLink> link_;
    std::shared_ptr<RemoteDocumentBackend> documents_;
    std::unique_ptr<cloud::Firestore> firestore_;
    std::unique_ptr<cloud::Auth> auth_;
    bool installed_ = false;
};

}  // namespace localcloud
