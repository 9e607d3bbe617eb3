#include "services/functions_client.h"

#include "cloud/value_json.h"
#include "platform/installation_settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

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

// One POST to one address.
QCoro::Task<FunctionReply> postOnce(QUrl url, QByteArray jsonBody, QString idToken, FunctionCallOptions options) {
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

    const auto limit = options.timeout.value_or(std::chrono::milliseconds(-1));
    const bool finished = co_await qCoro(reply.data()).waitForFinished(limit);
    if (!finished) {
        reply->abort();
        result.outcome = FunctionReply::Outcome::TimedOut;
        result.errorText = QStringLiteral("TimeoutException after %1 ms: Future not completed").arg(limit.count());
        co_return result;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.outcome = FunctionReply::Outcome::Failed;
        result.errorText = reply->errorString();
        switch (reply->error()) {
            case QNetworkReply::ConnectionRefusedError:
            case QNetworkReply::HostNotFoundError:
            case QNetworkReply::SslHandshakeFailedError: result.unsent = true; break;
            default: break;
        }
        co_return result;
    }
    result.outcome = FunctionReply::Outcome::Replied;
    result.status = status.toInt();
    result.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.contentType = reply->rawHeader("Content-Type");
    result.body = reply->readAll();
    co_return result;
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

cloud::Map FunctionsClient::withIdempotencyKey(cloud::Map body) {
    body.set("idempotencyKey", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    return body;
}

QCoro::Task<FunctionReply> FunctionsClient::post(QUrl url, QByteArray jsonBody, QString idToken,
                                                 FunctionCallOptions options) {
    const auto targets = candidates(url);
    FunctionReply result;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        result = co_await postOnce(targets[i].second, jsonBody, idToken, options);
        if (result.replied()) {
            // The server that answered serves the calls that follow.
            if (i > 0) corvane::InstallationSettings::current().functionsBaseUrl = targets[i].first;
            co_return result;
        }
        // The answer was lost: the next server may get the call only when that cannot record it twice.
        if (!result.unsent && !options.resendable) co_return result;
    }
    co_return result;
}
