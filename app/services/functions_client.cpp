#include "services/functions_client.h"

#include "cloud/network_failure.h"
#include "cloud/value_json.h"
#include "platform/installation_settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <memory>

QByteArray FunctionReply::charset() const {
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const int eq = param.indexOf('=');
        if (eq < 0) continue;
        if (param.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

std::optional<QString> FunctionReply::bodyText() const {
    const QByteArray name = charset();
    std::optional<QStringConverter::Encoding> encoding;
    if (!name.isEmpty()) encoding = QStringConverter::encodingForName(name.constData());
    if (!encoding) encoding = QStringConverter::Latin1;
    QStringDecoder decoder(*encoding);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

namespace {
std::optional<cloud::Json> parseJson(const QByteArray& utf8) {
    cloud::Json j = cloud::Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}
}  // namespace

std::optional<cloud::Json> FunctionReply::json() const {
    auto text = bodyText();
    if (!text) return std::nullopt;
    return parseJson(text->toUtf8());
}

std::optional<cloud::Json> FunctionReply::jsonUtf8() const { return parseJson(body); }

QCoro::Task<FunctionReply> FunctionsClient::post(QUrl url, const cloud::Json& body, QString idToken,
                                                 FunctionCallOptions options) {
    co_return co_await post(std::move(url), QByteArray::fromStdString(body.dump()), std::move(idToken),
                            std::move(options));
}

namespace {

// A kept connection is let go after this long unused, well before a server closes it for being idle (a
// minute on ours): it is the client, not the server, that ends an idle connection.
constexpr int kIdleConnectionSeconds = 30;

// The calling thread's network manager, kept for the calls that follow: one HTTP thread and one kept-alive
// connection per server, instead of a new thread and a new TCP connection for every call. It goes with
// its thread (or with the application, on the main thread).
QNetworkAccessManager& threadManager() {
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager();
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            manager->setParent(app);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(), &QObject::deleteLater);
    }
    return *manager;
}

// What one attempt gave, beside its reply.
enum class Attempt {
    Answered,  // a status line arrived
    Refused,   // the server refused it before handling it: no connection, TLS refused, or 503
    Lost,      // it may have reached the server, and the connection ended without an answer
    Silent,    // the attempt's limit passed without an answer
};

// One POST to one address, waiting at most `limit`.
QCoro::Task<std::pair<Attempt, FunctionReply>> postOnce(QUrl url, QByteArray jsonBody, QString idToken,
                                                        FunctionCallOptions options, std::chrono::milliseconds limit) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + idToken.toUtf8());
    for (const auto& [name, value] : options.extraHeaders) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, kIdleConnectionSeconds);
    // The manager is shared by every call of the thread: nothing of one call (cookies) reaches another.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    // The reply is the manager's child: deleted here, unless its manager went first with its thread.
    QPointer<QNetworkReply> reply = threadManager().post(request, jsonBody);
    auto dropReply = qScopeGuard([reply] { delete reply.data(); });
    FunctionReply result;

    const bool finished = co_await qCoro(reply.data()).waitForFinished(limit);
    if (!reply) {
        result.detail = QStringLiteral("the network manager went with its thread");
        co_return std::make_pair(Attempt::Lost, result);
    }
    if (!finished) {
        reply->abort();
        result.outcome = FunctionReply::Outcome::TimedOut;
        result.detail = QStringLiteral("no answer within %1 ms").arg(limit.count());
        co_return std::make_pair(Attempt::Silent, result);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.outcome = FunctionReply::Outcome::Failed;
        result.detail = reply->errorString();
        result.unsent = cloud::failedBeforeSending(reply->error());
        co_return std::make_pair(result.unsent ? Attempt::Refused : Attempt::Lost, result);
    }
    result.outcome = FunctionReply::Outcome::Replied;
    result.status = status.toInt();
    result.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.contentType = reply->rawHeader("Content-Type");
    result.body = reply->readAll();
    // 503: the server (too many connections, its store out of reach) turned the call away unhandled.
    co_return std::make_pair(result.status == 503 ? Attempt::Refused : Attempt::Answered, result);
}

// The cashier's sentence for a call that got no answer.
QString failureSentence(bool unsent, bool timedOut) {
    if (unsent)
        return QStringLiteral(
            "No se pudo conectar con el servidor; la operación no se registró. Revisa la red e "
            "inténtalo de nuevo.");
    if (timedOut)
        return QStringLiteral(
            "El servidor no respondió a tiempo; no se sabe si la operación se registró. Vuelve "
            "a intentarlo para confirmarlo.");
    return QStringLiteral(
        "Se perdió la conexión con el servidor antes de su respuesta; no se sabe si la "
        "operación se registró. Vuelve a intentarlo para confirmarlo.");
}

// The addresses to try for `url`, in order: the url itself, then the same function on every other server
// of the installation's list (none when the url is not on one of them).
std::vector<std::pair<QString, QUrl>> candidates(const QUrl& url) {
    std::vector<std::pair<QString, QUrl>> out;
    const QStringList& bases = corvane::InstallationSettings::current().functionsBaseUrls;
    const QString text = url.toString();
    int at = -1;
    for (int i = 0; i < bases.size(); ++i)
        if (text.startsWith(bases[i] + QLatin1Char('/'))) at = i;
    if (at < 0) return {{QString(), url}};
    const QString rest = text.mid(bases[at].size());
    for (int k = 0; k < bases.size(); ++k) {
        const QString& base = bases[(at + k) % bases.size()];
        out.emplace_back(base, QUrl(base + rest));
    }
    return out;
}

}  // namespace

FunctionLimits& FunctionsClient::limits() {
    static FunctionLimits limits;
    return limits;
}

std::string FunctionsClient::newIdempotencyKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

cloud::Map FunctionsClient::withIdempotencyKey(cloud::Map body) {
    if (!body.get("idempotencyKey").isString()) body.set("idempotencyKey", newIdempotencyKey());
    return body;
}

QCoro::Task<FunctionReply> FunctionsClient::post(QUrl url, QByteArray jsonBody, QString idToken,
                                                 FunctionCallOptions options) {
    const FunctionLimits limits = FunctionsClient::limits();
    const QDeadlineTimer deadline(options.timeout.value_or(limits.call));
    const auto targets = candidates(url);
    const auto pauseCap = limits.retryPause * 4;
    auto pause = limits.retryPause;

    FunctionReply last;
    bool reached = false;  // an attempt may have reached a server
    bool silent = false;   // the last attempt that may have reached a server heard nothing
    int attempts = 0;
    for (std::size_t i = 0;; i = (i + 1) % targets.size()) {
        const auto remaining = std::chrono::milliseconds(deadline.remainingTime());
        // Another attempt needs time to be answered: one started in the deadline's last moments (under half
        // the silent limit) could only end unknown, turning a refusal or a surely failed call into "may have
        // been recorded".
        if (attempts > 0 && remaining < std::max(limits.silentServer / 2, std::chrono::milliseconds(1))) break;
        // A call that cannot go again waits for its one answer as long as the deadline allows.
        const std::chrono::milliseconds limit = std::max(
            options.resendable ? std::min(limits.silentServer, remaining) : remaining, std::chrono::milliseconds(1));
        const QUrl target = targets[i].second;
        std::pair<Attempt, FunctionReply> sent = co_await postOnce(target, jsonBody, idToken, options, limit);
        const Attempt attempt = sent.first;
        ++attempts;
        if (attempt == Attempt::Answered) {
            // The server that answered serves the calls that follow.
            if (i > 0) corvane::InstallationSettings::current().functionsBaseUrl = targets[i].first;
            sent.second.attempts = attempts;
            co_return std::move(sent.second);
        }
        last = std::move(sent.second);
        if (attempt != Attempt::Refused) {
            reached = true;
            silent = attempt == Attempt::Silent;
            // The answer was lost: only a call the function recognises may go again.
            if (!options.resendable) break;
            // It waited out the rest of the deadline: what is left is too little for another attempt.
            if (silent && limit >= remaining) break;
        }
        // Every address was tried: wait a moment before the next round.
        if ((i + 1) % targets.size() == 0 && attempt != Attempt::Silent) {
            const auto wait = std::min(pause, std::chrono::milliseconds(deadline.remainingTime()));
            if (wait.count() > 0) co_await QCoro::sleepFor(wait);
            pause = std::min(pause * 2, pauseCap);
        }
    }
    if (last.replied()) {  // the last refusal (503) is the answer
        last.attempts = attempts;
        co_return last;
    }
    last.unsent = !reached;
    last.attempts = attempts;
    last.outcome = !reached ? FunctionReply::Outcome::Failed
                            : (silent || deadline.hasExpired() ? FunctionReply::Outcome::TimedOut
                                                               : FunctionReply::Outcome::Failed);
    last.errorText = failureSentence(last.unsent, last.outcome == FunctionReply::Outcome::TimedOut);
    co_return last;
}
