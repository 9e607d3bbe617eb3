// The servers a terminal uses, the tokens it sends, and the auth backend over the network.
#include "localcloud/client/remote_cloud.h"

#include "localcloud/net/http_client.h"
#include "platform/clock.h"

#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <nlohmann/json.hpp>

namespace localcloud {

// ---- ServerList -------------------------------------------------------------------------------------

QStringList ServerList::split(const QString& setting) {
    QStringList out;
    for (const QString& part : setting.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}

ServerList::ServerList(const QStringList& addresses) {
    for (const QString& a : addresses) {
        QUrl url(a.trimmed());
        QString why;
        if (!net::isAllowedCloudAddress(url, &why))
            throw cloud::Exception("invalid-argument", "Dirección de la nube rechazada (" + a.toStdString() + "): " + why.toStdString());
        // Only the origin counts.
        QUrl origin;
        origin.setScheme(url.scheme().toLower());
        origin.setHost(url.host());
        if (url.port() > 0) origin.setPort(url.port());
        servers_.push_back(origin);
    }
    if (servers_.empty()) throw cloud::Exception("invalid-argument", "No hay dirección de la nube.");
}

QUrl ServerList::current() const {
    std::lock_guard lock(mutex_);
    return servers_[index_];
}

void ServerList::failed(const QUrl& failed) {
    std::lock_guard lock(mutex_);
    if (servers_[index_] == failed) index_ = (index_ + 1) % servers_.size();
}

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// One JSON POST to the current server, moving on to the next one while they fail to answer.
net::HttpResponse postJson(ServerList& servers, const QString& path, const nlohmann::json& body) {
    const QByteArray bytes = QByteArray::fromStdString(body.dump());
    std::string lastError;
    for (int i = 0; i < servers.size(); ++i) {
        const QUrl origin = servers.current();
        try {
            net::BlockingHttpClient http(origin, std::chrono::seconds(30));
            return http.post(path, bytes, kJson);
        } catch (const cloud::Exception& e) {
            if (e.code() != "unavailable") throw;
            lastError = e.message();
            servers.failed(origin);
        }
    }
    throw cloud::Exception("unavailable", lastError);
}

cloud::TokenReply tokenReplyFrom(const net::HttpResponse& r) {
    const auto j = nlohmann::json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
    if (r.status != 200 || !j.is_object()) {
        std::string code = "unknown", message = "Error interno.";
        if (j.is_object() && j.contains("error") && j["error"].is_object()) {
            code = j["error"].value("code", code);
            message = j["error"].value("message", message);
        }
        throw cloud::AuthException(code, message);
    }
    cloud::TokenReply out;
    out.uid = j.value("uid", std::string());
    out.email = j.value("email", std::string());
    out.idToken = j.value("idToken", std::string());
    out.refreshToken = j.value("refreshToken", std::string());
    out.expiresIn = j.value("expiresIn", static_cast<std::int64_t>(3600));
    return out;
}

struct Outcome {
    std::optional<cloud::TokenReply> reply;
    std::exception_ptr error;
};

// The blocking calls of sign-in run off the caller's thread, so that its loop keeps turning.
QFuture<Outcome> offThread(std::function<cloud::TokenReply()> fn) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn = std::move(fn)] {
        Outcome o;
        try {
            o.reply = fn();
        } catch (const cloud::AuthException&) {
            o.error = std::current_exception();
        } catch (const cloud::Exception& e) {
            o.error = std::make_exception_ptr(cloud::AuthException("network-request-failed", e.message()));
        } catch (...) {
            o.error = std::current_exception();
        }
        promise->addResult(std::move(o));
        promise->finish();
    });
    return future;
}

QCoro::Task<cloud::TokenReply> awaitOutcome(QFuture<Outcome> future, std::shared_ptr<TokenCache> tokens) {
    const Outcome o = co_await future;
    if (o.error) std::rethrow_exception(o.error);
    tokens->store(*o.reply);
    co_return *o.reply;
}

}  // namespace

// ---- TokenCache ---------------------------------------------------------------------------------------

void TokenCache::store(const cloud::TokenReply& reply) {
    std::lock_guard lock(mutex_);
    idToken_ = reply.idToken;
    if (!reply.refreshToken.empty()) refreshToken_ = reply.refreshToken;
    expiresAtMs_ = corvane::Clock::nowMillis() + reply.expiresIn * 1000;
}

void TokenCache::clear() {
    std::lock_guard lock(mutex_);
    idToken_.clear();
    refreshToken_.clear();
    expiresAtMs_ = 0;
}

std::string TokenCache::idToken(ServerList& servers) {
    {
        std::lock_guard lock(mutex_);
        if (refreshToken_.empty() || (!idToken_.empty() && expiresAtMs_ - corvane::Clock::nowMillis() > 60000)) return idToken_;
    }
    return refreshNow(servers);
}

std::string TokenCache::refreshNow(ServerList& servers) {
    std::string refresh;
    {
        std::lock_guard lock(mutex_);
        refresh = refreshToken_;
    }
    if (refresh.empty()) return {};
    try {
        const cloud::TokenReply r =
            tokenReplyFrom(postJson(servers, QStringLiteral("/auth/token"), {{"grant_type", "refresh_token"}, {"refresh_token", refresh}}));
        store(r);
        return r.idToken;
    } catch (const cloud::AuthException&) {
        return {};  // the auth client signs the user out on its next refresh
    }
}

// ---- RemoteAuthBackend ----------------------------------------------------------------------------------

RemoteAuthBackend::RemoteAuthBackend(std::shared_ptr<ServerList> servers, std::shared_ptr<TokenCache> tokens)
    : servers_(std::move(servers)), tokens_(std::move(tokens)) {}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signUp(std::string email, std::string password) {
    auto s = servers_;
    return awaitOutcome(offThread([s, email = std::move(email), password = std::move(password)] {
                            return tokenReplyFrom(postJson(*s, QStringLiteral("/auth/signUp"), {{"email", email}, {"password", password}}));
                        }),
                        tokens_);
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signInWithPassword(std::string email, std::string password) {
    auto s = servers_;
    return awaitOutcome(offThread([s, email = std::move(email), password = std::move(password)] {
                            return tokenReplyFrom(
                                postJson(*s, QStringLiteral("/auth/signInWithPassword"), {{"email", email}, {"password", password}}));
                        }),
                        tokens_);
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signInWithCredential(cloud::OAuthCredential) {
    throw cloud::AuthException("operation-not-allowed", "El inicio de sesión con Google no está disponible en esta nube.");
    co_return cloud::TokenReply{};
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::refreshIdToken(std::string refreshToken) {
    auto s = servers_;
    return awaitOutcome(offThread([s, refreshToken = std::move(refreshToken)] {
                            return tokenReplyFrom(postJson(*s, QStringLiteral("/auth/token"),
                                                           {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}));
                        }),
                        tokens_);
}

QCoro::Task<void> RemoteAuthBackend::signOut(std::string refreshToken) {
    tokens_->clear();
    auto s = servers_;
    QFuture<Outcome> f = offThread([s, refreshToken = std::move(refreshToken)] {
        const auto r = postJson(*s, QStringLiteral("/auth/signOut"), {{"refresh_token", refreshToken}});
        if (r.status != 200) tokenReplyFrom(r);
        return cloud::TokenReply{};
    });
    const Outcome o = co_await f;
    if (o.error) std::rethrow_exception(o.error);
}

}  // namespace localcloud
