// The servers a terminal uses, the tokens it sends, and the auth backend over the network.
#include "localcloud/auth/off_thread.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/http_client.h"
#include "platform/clock.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace localcloud {

// ---- ServerList -------------------------------------------------------------------------------------

QStringList ServerList::split(const QString& setting) {
    QStringList out;
    // Runs of commas and whitespace count as one separator, so "a ,, b" gives two entries. A blank
    // setting gives an empty list, which the constructor refuses.
    for (const QString& part : setting.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

// All or nothing: one refused address throws, even when the others are good. servers_ is filled
// only here, so size() and all() read it without the lock; the mutex guards index_.
ServerList::ServerList(const QStringList& addresses) {
    for (const QString& a : addresses) {
        QUrl url(a.trimmed());
        QString why;
        if (!net::isAllowedCloudAddress(url, &why))
            throw cloud::Exception("invalid-argument",
                                   "Dirección de la nube rechazada (" + a.toStdString() + "): " + why.toStdString());
        // Only the origin counts.
        QUrl origin;
        // A path, query or user name in the setting is dropped, because callers append paths such
        // as "/functions" straight to the origin.
        origin.setScheme(url.scheme().toLower());
        origin.setHost(url.host());
        // QUrl::port() is -1 when the address names no port; the scheme's default then applies.
        if (url.port() > 0) origin.setPort(url.port());
        servers_.push_back(origin);
    }
    // current() indexes this list and failed() divides by its size, so it must hold at least one
    // entry.
    if (servers_.empty()) throw cloud::Exception("invalid-argument", "No hay dirección de la nube.");
}

QUrl ServerList::current() const {
    std::lock_guard lock(mutex_);
    return servers_[index_];
}

void ServerList::failed(const QUrl& failed) {
    std::lock_guard lock(mutex_);
    // With three servers, two callers may both fail on server 0: the first moves index_ to 1, and
    // the second no longer matches and skips nothing. After server 2 it wraps to 0; a single
    // server stays current.
    if (servers_[index_] == failed) index_ = (index_ + 1) % servers_.size();
}

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// One JSON POST to the current server, moving on to the next one while they fail to answer (the
// request goes again only where `resend` allows).
LinkReply postJson(CloudLink& link, const QString& path, const nlohmann::json& body, Resend resend = Resend::Safe) {
    return link.post(path, QByteArray::fromStdString(body.dump()), kJson, {}, resend);
}

cloud::TokenReply tokenReplyFrom(const LinkReply& r) {
    // Parsing without exceptions: a body that isn't JSON becomes a discarded value, is_object() is
    // false for it, and it ends as the "unknown" error below.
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
    // Seconds; a reply that leaves it out counts as one hour.
    out.expiresIn = j.value("expiresIn", static_cast<std::int64_t>(3600));
    return out;
}

// A failure to reach the served cloud reads as the auth client's network failure.
std::function<cloud::TokenReply()> withNetworkFailures(std::function<cloud::TokenReply()> call) {
    return [call = std::move(call)] {
        try {
            return call();
        } catch (const cloud::AuthException&) {
            // A refusal by the server keeps its own code; only the other cloud exceptions become
            // network failures.
            throw;
        } catch (const cloud::Exception& e) {
            throw cloud::AuthException("network-request-failed", e.message());
        }
    };
}

// The sign-in's call off the caller's thread; its tokens are kept for the document calls.
QCoro::Task<cloud::TokenReply> signInOffThread(std::function<cloud::TokenReply()> call,
                                               std::shared_ptr<TokenCache> tokens) {
    QCoro::Task<cloud::TokenReply> task = tokenReplyOffThread(withNetworkFailures(std::move(call)));
    cloud::TokenReply reply = co_await std::move(task);
    // Reached only on success: a failed call throws from the co_await and leaves the cached tokens
    // as they were.
    tokens->store(reply);
    co_return reply;
}

}  // namespace

// ---- TokenCache ---------------------------------------------------------------------------------------

void TokenCache::store(const cloud::TokenReply& reply) {
    std::lock_guard lock(mutex_);
    idToken_ = reply.idToken;
    // A reply without a refresh token keeps the one already held, so later refreshes still work.
    if (!reply.refreshToken.empty()) refreshToken_ = reply.refreshToken;
    expiresAtMs_ = corvane::Clock::nowMillis() + reply.expiresIn * 1000;
}

void TokenCache::clear() {
    std::lock_guard lock(mutex_);
    idToken_.clear();
    refreshToken_.clear();
    expiresAtMs_ = 0;
}

std::optional<std::string> TokenCache::freshIdToken() {
    std::lock_guard lock(mutex_);
    // Without a refresh token there is nothing to refresh with, so the ID token is returned as it
    // is, empty after clear(). Otherwise 61 s left returns the token, while exactly 60 s returns
    // nothing and idToken() refreshes.
    if (refreshToken_.empty() || (!idToken_.empty() && expiresAtMs_ - corvane::Clock::nowMillis() > 60000))
        return idToken_;
    return std::nullopt;
}

void TokenCache::setOnSessionRefused(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onSessionRefused_ = std::move(callback);
}

void TokenCache::markStale() {
    std::lock_guard lock(mutex_);
    // An expiry of 0 fails the 60 s test in freshIdToken(); the refresh token stays for the
    // refresh itself.
    expiresAtMs_ = 0;
}

std::string TokenCache::idToken(CloudLink& link) {
    if (auto token = freshIdToken()) return *token;
    return refreshNow(link);
}

std::string TokenCache::refreshNow(CloudLink& link) {
    std::string refresh;
    {
        // Copied out so that the lock isn't held during the blocking request; store() below takes
        // the same non-recursive mutex and would deadlock.
        std::lock_guard lock(mutex_);
        refresh = refreshToken_;
    }
    if (refresh.empty()) return {};
    try {
        const cloud::TokenReply r = tokenReplyFrom(postJson(
            link, QStringLiteral("/auth/token"), {{"grant_type", "refresh_token"}, {"refresh_token", refresh}}));
        store(r);
        return r.idToken;
    } catch (const cloud::AuthException& e) {
        // Only these two codes end the session. Other refusals just give an empty token and leave
        // the cache alone, and exceptions other than AuthException pass to the caller.
        if (e.code() == "invalid-refresh-token" || e.code() == "user-disabled") {
            std::function<void()> refused;
            {
                // The callback runs outside the lock, so it may call back into this cache.
                std::lock_guard lock(mutex_);
                refused = onSessionRefused_;
            }
            if (refused) refused();  // the auth client ends the session
        }
        return {};
    }
}

// ---- RemoteAuthBackend ----------------------------------------------------------------------------------

RemoteAuthBackend::RemoteAuthBackend(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens)
    : link_(std::move(link)), tokens_(std::move(tokens)) {}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signUp(std::string email, std::string password) {
    // The lambda holds the link itself rather than this backend, so the link lives as long as the
    // call.
    auto s = link_;
    return signInOffThread(
        [s, email = std::move(email), password = std::move(password)] {
            // Not repeated once it may have arrived: a second copy could find the account already
            // created by the first.
            return tokenReplyFrom(postJson(*s, QStringLiteral("/auth/signUp"),
                                           {{"email", email}, {"password", password}}, Resend::OnlyUnsent));
        },
        tokens_);
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signInWithPassword(std::string email, std::string password) {
    auto s = link_;
    return signInOffThread(
        [s, email = std::move(email), password = std::move(password)] {
            return tokenReplyFrom(
                postJson(*s, QStringLiteral("/auth/signInWithPassword"), {{"email", email}, {"password", password}}));
        },
        tokens_);
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::signInWithCredential(cloud::OAuthCredential) {
    throw cloud::AuthException("operation-not-allowed",
                               "El inicio de sesión con Google no está disponible en esta nube.");
    // Never reached, but it makes this function a coroutine, so the exception is delivered through
    // the task when it is awaited.
    co_return cloud::TokenReply{};
}

QCoro::Task<cloud::TokenReply> RemoteAuthBackend::refreshIdToken(std::string refreshToken) {
    auto s = link_;
    // Goes through the sign-in helper so that the renewed tokens also reach the document calls.
    return signInOffThread(
        [s, refreshToken = std::move(refreshToken)] {
            return tokenReplyFrom(postJson(*s, QStringLiteral("/auth/token"),
                                           {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}));
        },
        tokens_);
}

QCoro::Task<void> RemoteAuthBackend::signOut(std::string refreshToken) {
    // Cleared before the request, so document calls stop sending the tokens even if the server
    // can't be reached. The request uses the caller's copy of the refresh token.
    tokens_->clear();
    auto s = link_;
    QCoro::Task<cloud::TokenReply> call =
        tokenReplyOffThread(withNetworkFailures([s, refreshToken = std::move(refreshToken)] {
            const auto r =
                postJson(*s, QStringLiteral("/auth/signOut"), {{"refresh_token", refreshToken}}, Resend::OnlyUnsent);
            // Called for its exception: any status but 200 throws there. The empty reply below
            // only satisfies the task's type and is not stored, which is why signInOffThread isn't
            // used.
            if (r.status != 200) tokenReplyFrom(r);
            return cloud::TokenReply{};
        }));
    co_await std::move(call);
}

}  // namespace localcloud
