#include "services/functions_client.h"

#include "cloud/value_json.h"
#include "platform/installation_settings.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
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

// One POST to one address.
QCoro::Task<FunctionReply> postOnce(QUrl url, QByteArray jsonBody, QString idToken, FunctionCallOptions options) {
    // A manager per call: every call gets its own connection, and nothing is shared between callers.
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + idToken.toUtf8());
    for (const auto& [name, value] : options.extraHeaders) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = manager->post(request, jsonBody);
    std::unique_ptr<QNetworkReply> owner(reply);
    FunctionReply result;

    const auto limit = options.timeout.value_or(std::chrono::milliseconds(-1));
    const bool finished = co_await qCoro(reply).waitForFinished(limit);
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
